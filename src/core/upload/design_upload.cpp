/*
 * Builds a design upload from a Document: an upper-cased upload name and its folder, an XML
 * summary of each bar's yarn, colour, chain and threading with production figures, and two 320 x
 * 240 JPEG pictures. writeUploadFiles checks the name, builds the summary through
 * buildUploadSummary, creates the folder, and then writes the summary, the chart picture and the
 * simulation picture. uploadFormParts reads those three files back as form parts, so it needs a
 * successful writeUploadFiles first. Colour names come from an optional callback, which
 * currentBookNearestName makes from the first colour book that loads. The XML is assembled by a
 * small writer that indents by nesting depth and escapes every attribute value.
 */
#include "core/upload/design_upload.h"

#include "core/settings/program_directory.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/colour/colour_difference.h"
#include "core/colour/dtp_color_book.h"
#include "core/document/document.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/io/codepage.h"
#include "core/io/file_io.h"
#include "core/production/cost_sheet.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "core/settings/number_format.h"

namespace kentra {

namespace {

// Size of every upload picture; makeUploadPicture always creates a 24-bit picture of exactly this
// size, whatever the source.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
// encodeJpeg counts loss: 27 is the encoder's own default quality of 75.
constexpr int kDefaultJpegLoss = 27;

// Converts a design string to UTF-8 for the XML and for the form's file names.
std::string utf8Text(const std::string& bytes) {
    return designTextUtf8(bytes);
}

// Letters of the yarn table; indexes past the printable range show "?" rather than raw bytes.
std::string yarnLetter(int32_t index) {
    // The accepted range is 0 to '~' - 'A' (61), giving 'A' through '~'; for example, index 2
    // gives "C" and -1 gives "?".
    if (index < 0 || index > '~' - 'A') return "?";
    return std::string(1, char('A' + index));
}

// Attribute text of valid XML 1.0: markup characters escaped, line breaks and tabs kept as
// references, other control characters (not allowed in XML) dropped.
std::string attr(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // Bytes 0x80 and above pass through, so UTF-8 multibyte sequences stay whole; only
            // single-byte controls and DEL are dropped.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        }
    }
    return out;
}

// Writes indented XML into one string that starts with the UTF-8 declaration. Each open needs a
// matching close in reverse order, because depth is only counted and tag names are not checked.
class XmlOut {
public:
    void open(const char* tag, const std::string& attrs = {}) {
        indent();
        text_ += '<';
        text_ += tag;
        // attrs is appended as is, so callers pass it with a leading space and already escaped
        // with attr.
        text_ += attrs;
        text_ += ">\n";
        ++depth_;
    }
    void close(const char* tag) {
        --depth_;
        indent();
        text_ += "</";
        text_ += tag;
        text_ += ">\n";
    }
    void leaf(const char* tag, const std::string& utf8Value) {
        indent();
        text_ += '<';
        text_ += tag;
        // Leaf values are escaped here, so callers pass raw UTF-8.
        text_ += " value=\"" + attr(utf8Value) + "\"/>\n";
    }
    // Returns the buffer itself so that the finished text can be moved out instead of copied.
    std::string& text() { return text_; }

private:
    void indent() { text_.append(size_t(depth_) * 2, ' '); }
    std::string text_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    int depth_ = 0;
};

// A finite weight gets three decimals with grouping; an infinity or NaN, such as one from dividing
// by a zero width count, goes to numberText with no decimals.
std::string weightText(double value) {
    return std::isfinite(value) ? groupedNumberText(value, 3) : numberText(value, 0);
}

} // namespace

std::string uploadName(const std::string& fileName) {
    // Both separators are searched, so Windows and POSIX paths both yield the bare file name.
    const size_t slash = fileName.find_last_of("/\\");
    std::string part = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // The last four bytes are cut whatever the extension is: C:\work\ab12.dsn gives ab12.dsn, then
    // ab12, then AB12. A name of four bytes or fewer becomes empty, which uploadNameUsable
    // rejects.
    part.resize(part.size() > 4 ? part.size() - 4 : 0);
    // Text that is not valid UTF-8 is taken as double-byte Korean code-page text, whose lead bytes
    // run from 0x81 to 0xFE.
    const bool korean = !isValidUtf8(part);
    for (size_t i = 0; i < part.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(part[i]);
        if (korean && c >= 0x81 && c <= 0xFE) {
            ++i; // the trail byte may look like an ASCII letter
            continue;
        }
        if (c >= 'a' && c <= 'z') part[i] = char(c - 'a' + 'A');
    }
    return part;
}

bool uploadNameUsable(const std::string& name) {
    // These checks keep the name at one folder level below the upload folder when uploadPaths
    // joins it.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

UploadPaths uploadPaths(const std::string& programDir, const std::string& name) {
    // The name is used as given, both as the folder and inside each file name, so it should pass
    // uploadNameUsable first.
    const std::filesystem::path folder = std::filesystem::path(programDir) / kUploadFolderName / name;
    UploadPaths p;
    p.folder = folder.string();
    p.summary = (folder / (name + ".xml")).string();
    p.chart = (folder / (name + "_design.jpg")).string();
    p.simulation = (folder / (name + "_simulation.jpg")).string();
    return p;
}

LabColor labOfColor(int32_t color) {
    float L, a, b;
    // Colours are 0x00BBGGRR; the conversion runs in float, and lround rounds each component to
    // the nearest integer, with halves going away from zero.
    labOfColour<float>(static_cast<uint32_t>(color), L, a, b);
    LabColor lab;
    lab.L = int(std::lround(L));
    lab.a = int(std::lround(a));
    lab.b = int(std::lround(b));
    return lab;
}

std::string chainText(const Vel& bar, int courseCount) {
    const auto& laps = bar.laps;
    size_t written = laps.size();
    // Shortening applies only to an even count of at least four laps in which each lap equals lap
    // 0 or lap 1 by index parity. With 16 courses, (1,0),(1,2),(1,0),(1,2) gives "1,0 / 1,2 /  =
    // 16 COS", while (1,0),(1,2),(1,0) keeps all three laps.
    if (laps.size() >= 4 && laps.size() % 2 == 0) {
        bool alternating = true;
        for (size_t i = 2; i < laps.size() && alternating; ++i) {
            const CourseLap& ref = laps[i % 2];
            alternating = laps[i].first == ref.first && laps[i].second == ref.second;
        }
        if (alternating) written = 2;
    }
    std::string out;
    for (size_t i = 0; i < written; ++i)
        out += std::to_string(laps[i].first) + "," + std::to_string(laps[i].second) + " / ";
    return out + " =   " + std::to_string(courseCount) + " COS";
}

std::string threadingText(const Vel& bar, const CodePageText& description) {
    // A non-empty description replaces the generated text entirely, including the START part.
    if (!description.empty()) return description.utf8();
    std::string out;
    // A bar with no runs or a single run is written as fully threaded.
    if (bar.threading.size() <= 1) {
        out = "FULL";
    } else {
        // Each run is its needle count followed by its yarn letter, or by X when it is empty: a
        // threaded run of 3 on yarn 1 gives "3B ".
        for (const WaleState& run : bar.threading)
            out += std::to_string(run.needleCount) + (run.threaded ? yarnLetter(run.yarnIndex) : "X") + " ";
    }
    return out + "  START=" + std::to_string(bar.threadingStart);
}

std::string productionText(int rpm, double hours, int efficiency, double cpc, int widthCount) {
    const double e = efficiency * 0.01;
    // The factor is 1/91.44, as the text prints. With rpm 1000, 24 h, 80 %, cpc 20 and width count
    // 2: 1000*24*60*0.8 = 1,152,000, then /20 = 57,600, then /91.44 ≈ 629.92, then *2 ≈ 1259.84.
    const double q = rpm * hours * 60 * efficiency * 0.01 / cpc * 0.010936132983377078 * widthCount;
    return std::to_string(rpm) + " X " + numberText(hours, 2) + "h X 60 X " + numberText(e, 2) + " / " +
           numberText(cpc, 2) + " / 91.44 X " + std::to_string(widthCount) + " = " + numberText(q, 2);
}

UploadResult buildUploadSummary(const Document& doc, const std::string& name,
                                const NearestColourName& nearestName, std::string& xml) {
    const MainData& m = doc.mainData;
    const VelLayer& layer = *doc.velLayer;
    // A negative bar count is treated as zero, which gives a summary with no layers.
    const int bars = std::max(0, m.barCount);
    // Every check that can fail runs before any XML is built, so xml is untouched on
    // MissingYarnUse. doc.velLayer is dereferenced above without a check, so it must be set.
    if (layer.yarnUses.size() < size_t(bars) || layer.bars.size() < size_t(bars))
        return UploadResult::MissingYarnUse;
    for (int i = 0; i < bars; ++i) {
        const int32_t y = layer.yarnUses[size_t(i)].yarnIndex;
        if (y < 0 || size_t(y) >= layer.yarns.size()) return UploadResult::MissingYarnUse;
    }

    XmlOut x;
    x.open("project", " name=\"" + attr(utf8Text(name)) + "\" code=\"" + attr(m.fabricCode.utf8()) + "\"");
    x.open("layers");
    for (int i = 0; i < bars; ++i) {
        const YarnUse& use = layer.yarnUses[size_t(i)];
        const Vel& bar = layer.bars[size_t(i)];
        const Yarn& yarn = layer.yarns[size_t(use.yarnIndex)];
        const uint32_t c = static_cast<uint32_t>(yarn.color);
        const LabColor lab = labOfColor(yarn.color);
        // Layer names are 1-based; widening to int64_t keeps barIndex + 1 from overflowing.
        x.open("layer", " name=\"L" + std::to_string(int64_t(use.barIndex) + 1) + "\"");
        x.open("yarn");
        x.leaf("idx", yarnLetter(use.yarnIndex));
        x.leaf("maker", yarn.maker.utf8());
        // A yarn without a name is described by specText instead.
        x.leaf("spec", yarn.name.empty() ? specText(yarn) : yarn.name.utf8());
        x.leaf("code", yarn.code.utf8());
        // The low byte comes first: 0x00336699 prints as "153,102,51", that is R,G,B.
        x.leaf("rgb_color", std::to_string(c & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
                                std::to_string((c >> 16) & 0xFF));
        x.leaf("lab_color",
               std::to_string(lab.L) + "/" + std::to_string(lab.a) + "/" + std::to_string(lab.b));
        // Without a callback, the Pantone field is still written, but empty.
        x.leaf("pantone_color", nearestName ? utf8Text(nearestName(yarn.color)) : std::string());
        x.close("yarn");
        x.leaf("ratio", numberText(use.percent, 2));
        x.leaf("mmrack", std::to_string(use.runInPerRack));
        x.leaf("use", std::to_string(use.endsPerBeam));
        x.leaf("beam", std::to_string(use.beamCount));
        x.leaf("total", std::to_string(use.totalEnds));
        x.open("chainlink");
        x.leaf("course", chainText(bar, m.courseCount));
        x.close("chainlink");
        x.leaf("array", std::to_string(bar.threadingStart));
        // Only the first six bars have stored in/out descriptions; later bars always get the
        // generated threading text.
        x.leaf("inout",
               threadingText(bar, i < 6 ? doc.guideBarData.inOutDescription[size_t(i)] : CodePageText()));
        x.close("layer");
    }
    x.close("layers");

    double w = 0;
    // The weight sums every yarn use in the layer, not only the first bars entries checked above.
    for (const YarnUse& u : layer.yarnUses) w += u.weightPerYard;
    const MetaData& meta = doc.metaData;
    const SimulationData& sim = doc.simulationData;
    x.open("production");
    x.open("row");
    x.leaf("wpi", std::to_string(m.gauge));
    x.leaf("cpi", numberText(m.cpc, 2));
    x.leaf("width", numberText(m.width, 2));
    x.leaf("weight_per_width", weightText(w / meta.widthCount));
    x.close("row");
    x.open("simulated");
    x.leaf("wpi", numberText(sim.fabricWpi, 2));
    x.leaf("cpi", numberText(sim.fabricCpc, 2));
    x.leaf("width", numberText(sim.fabricWidth, 2));
    // The simulated weight scales the row weight by simulated cpc over design cpc: w 300, cpc 20,
    // simulated cpc 22 and width count 2 give 300/20*22/2 = 165.
    x.leaf("weight_per_width", weightText(w / m.cpc * sim.fabricCpc / meta.widthCount));
    x.close("simulated");
    x.leaf("quota_per_day", productionText(meta.rpm, meta.hours, meta.efficiency, m.cpc, meta.widthCount));
    x.leaf("machine_name", meta.machineName.utf8());
    x.leaf("note", "test");
    // Built from two integers, so zoomWhole 1 and zoomTenths 5 give "1.5".
    x.leaf("magnification_ratio", std::to_string(sim.zoomWhole) + "." + std::to_string(sim.zoomTenths));
    x.close("production");
    x.close("project");
    // xml is assigned only here, after the whole tree is closed.
    xml = std::move(x.text());
    return UploadResult::Ok;
}

bool makeUploadPicture(const TCorvanBitmap& source, TCorvanBitmap& out) {
    if (!out.Create(kPictureWidth, kPictureHeight, nullptr, 24)) return false;
    // An empty source leaves the picture as Create made it and still counts as success.
    if (source.empty()) return true;
    // For a source larger than the picture, the offsets pick its bottom-right 320 x 240 block; on
    // a side that is no larger, the offset is 0.
    const int sx = source.width() > kPictureWidth ? source.width() - kPictureWidth : 0;
    const int sy = source.height() > kPictureHeight ? source.height() - kPictureHeight : 0;
    // A source smaller than the picture is repeated over it, so no part stays black.
    const int bw = std::min(kPictureWidth, source.width()), bh = std::min(kPictureHeight, source.height());
    // A 100 x 50 source, for example, is tiled at x 0, 100, 200 and 300 (the last tile 20 wide)
    // and at y 0, 50, ... 200 (the last tile 40 high).
    for (int y = 0; y < kPictureHeight; y += bh)
        for (int x = 0; x < kPictureWidth; x += bw)
            if (!out.Blit(x, y, std::min(bw, kPictureWidth - x), std::min(bh, kPictureHeight - y), source, sx,
                          sy))
                return false;
    return true;
}

bool encodeUploadPicture(const TCorvanBitmap& source, std::vector<uint8_t>& jpeg) {
    TCorvanBitmap pic;
    // The intermediate picture lives only for this call; only the JPEG bytes are kept.
    return makeUploadPicture(source, pic) && encodeJpeg(pic, kDefaultJpegLoss, jpeg);
}

UploadResult writeUploadFiles(const Document& doc, const std::string& name, const UploadPaths& paths,
                              const TCorvanBitmap& chartBand, const NearestColourName& nearestName) {
    // The name and the summary are checked before any folder is touched, so a bad name or a
    // missing yarn use creates nothing on disk.
    if (!uploadNameUsable(name)) return UploadResult::BadName;
    std::string xml;
    const UploadResult built = buildUploadSummary(doc, name, nearestName, xml);
    if (built != UploadResult::Ok) return built;

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder(paths.folder);
    // The Upload folder itself comes with the installation, but a per-user program folder may lack it.
    fs::create_directory(folder.parent_path(), ec);
    fs::create_directory(folder, ec);
    if (!fs::is_directory(folder, ec)) return UploadResult::FolderError;

    // Files are written in the order summary, chart, simulation; a later failure leaves the
    // earlier files in place.
    if (saveFileAtomic(paths.summary, xml.data(), xml.size()) != ReadStatus::Ok)
        return UploadResult::WriteError;
    std::vector<uint8_t> jpeg;
    if (!encodeUploadPicture(chartBand, jpeg)) return UploadResult::PictureError;
    if (saveFileAtomic(paths.chart, jpeg) != ReadStatus::Ok) return UploadResult::WriteError;
    // The same jpeg vector is reused for the second picture.
    if (!encodeUploadPicture(doc.simulationImage, jpeg)) return UploadResult::PictureError;
    if (saveFileAtomic(paths.simulation, jpeg) != ReadStatus::Ok) return UploadResult::WriteError;
    return UploadResult::Ok;
}

bool uploadFormParts(const UploadPaths& paths, const std::string& name, std::vector<MultipartFile>& parts) {
    const std::string shown = utf8Text(name);
    // Field names, shown file names and content types; the order must match files below, since
    // parts are filled by index.
    std::vector<MultipartFile> out{
        {"project", shown + ".xml", "text/xml", {}},
        {"design", shown + "_design.jpg", "jpg", {}},
        {"simulation", shown + "_simulation.jpg", "jpg", {}},
    };
    const std::string* files[] = {&paths.summary, &paths.chart, &paths.simulation};
    for (size_t i = 0; i < out.size(); ++i) {
        // Each file is read whole, up to 64 MiB (64 << 20 bytes); any read failure returns false
        // and leaves parts unchanged.
        if (readWholeFile(*files[i], out[i].data, uint64_t(64) << 20) != ReadStatus::Ok) return false;
    }
    parts = std::move(out);
    return true;
}

NearestColourName currentBookNearestName(const std::string& programDir) {
    namespace fs = std::filesystem;
    // The default folder is Color/Pantone under the program folder, with each level matched
    // without regard to case.
    const std::string programFolder = findFileNoCase(findFileNoCase(programDir, "Color"), "Pantone");
    const IniFile ini(findFileNoCase(programDir, settings::kColorLibraryIni));
    // The ini's directory and file name override these defaults when they are present.
    const std::string folder =
        ini.readString(settings::kPantoneColor, settings::kDirectoryName, programFolder);
    const std::string file =
        ini.readString(settings::kPantoneColor, settings::kFileName, "PANTONE f + h paper.pcl");
    // The named book, then the books of its folder and of the program's folder in name order.
    std::vector<std::string> candidates{findFileNoCase(folder, file)};
    for (const std::string& dir : {folder, programFolder}) {
        std::error_code ec;
        std::vector<std::string> books;
        // A missing or unreadable folder ends its scan quietly. Extensions are lower-cased before
        // the comparison, so their case does not matter.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (ext == bookExtension(BookMode::Pantone)) books.push_back(it->path().string());
        }
        // Sorting gives name order, so the first book tried from a folder does not depend on the
        // order of the directory listing.
        std::sort(books.begin(), books.end());
        candidates.insert(candidates.end(), books.begin(), books.end());
    }
    auto book = std::make_shared<TDTPColorBook>();
    // The first candidate that is a regular file, loads and has colours wins; after a failed try
    // the colours are cleared, so a partly read book cannot count.
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(path, ec) && loadColorBook(path, *book) == ReadStatus::Ok &&
            !book->colors.empty())
            break;
        book->colors.clear();
    }
    const BookLabels labels = bookLabels(*book);
    // No usable book, or a book without labels, yields an empty function, and buildUploadSummary
    // then writes empty colour names.
    if (book->colors.empty() || labels.tags.empty()) return {};
    // labels.selected picks the book's default label, which is used for every name the returned
    // function gives.
    const TUCLTagNum tag = labels.tags[size_t(labels.selected)].tag;
    // The shared_ptr capture keeps the book alive as long as the returned function exists.
    return [book, tag](int32_t color) -> std::string {
        const uint32_t c = uint32_t(color);
        const int i =
            nearestBookColor(*book, uint8_t(c & 0xFF), uint8_t(c >> 8 & 0xFF), uint8_t(c >> 16 & 0xFF));
        // A negative index means no nearest colour was found, and the name is empty.
        if (i < 0) return {};
        const TDTPBookColor& found = book->colors[size_t(i)];
        return utf8Text(colorNameText(found.color, found.tags, tag));
    };
}

} // namespace kentra
