/*
 * Reads, writes and reports a design's production block. write stores the fields in one fixed
 * order under the newest version number, and read takes a block of any version, reading each group
 * of fields only when the version number read first says the group is there. The logo is stored
 * raw, so its BMP size field is the only thing that tells read where the logo ends. The BMP
 * helpers check that field against the bytes, and write drops any logo that fails.
 * computeDailyYards turns machine speed and course density into daily production.
 */
#include "core/production/meta_data.h"

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/codepage.h"
#include "core/io/json_writer.h"

#include <climits>
#include <cmath>

namespace kentra {

namespace {

constexpr size_t kBmpFileHeader = 14;
constexpr uint32_t kBmpCoreHeader = 12; // the smallest info header: size, u16 width, u16 height, ...

// Builds the value byte by byte from little-endian order, so the result does not depend on the
// host's byte order.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// A logo whose size field covers exactly its bytes; anything else cannot be stored.
bool wellFormedLogo(const std::vector<uint8_t>& logo, BmpHeaderInfo& info) {
    // Requiring the size field to equal the vector's length means read, which trusts that field,
    // will take back exactly the bytes write put out.
    return parseBmpHeader(logo.data(), logo.size(), info) && info.fileSize == logo.size();
}

} // namespace

bool parseBmpHeader(const uint8_t* data, size_t size, BmpHeaderInfo& info) {
    // Eighteen bytes are the least that hold the file header and the 4-byte info-header size that
    // follows it.
    if (!data || size < kBmpFileHeader + 4 || data[0] != 'B' || data[1] != 'M') return false;
    uint32_t fileSize = le32(data + 2);
    uint32_t infoSize = le32(data + kBmpFileHeader);
    // Comparing against size - 14 cannot wrap, since size is at least 18 here.
    if (infoSize < kBmpCoreHeader || infoSize > size - kBmpFileHeader) return false;
    // fileSize is checked against 14 before it is subtracted, so the unsigned subtraction cannot
    // wrap.
    if (fileSize < kBmpFileHeader || fileSize - kBmpFileHeader < infoSize) return false;
    const uint8_t* h = data + kBmpFileHeader;
    int64_t width, height;
    // The 12-byte core header keeps unsigned 16-bit width and height at offsets 4 and 6; larger
    // headers keep signed 32-bit values at 4 and 8.
    if (infoSize == kBmpCoreHeader) {
        width = le16(h + 4);
        height = le16(h + 6);
    } else {
        width = int32_t(le32(h + 4));
        height = int32_t(le32(h + 8));
    }
    if (width < 0) return false;
    // The height is held in 64 bits, so negating -2147483648 gives 2147483648, which the next
    // check rejects.
    if (height < 0) height = -height; // top-down rows
    if (height > INT_MAX) return false;
    info.fileSize = fileSize;
    info.width = int(width);
    info.height = int(height);
    return true;
}

void logoStoredSize(int width, int height, int& storedWidth, int& storedHeight) {
    if (height <= MetaData::kLogoMaxHeight) {
        storedWidth = width;
        storedHeight = height;
        return;
    }
    // Scales in 64 bits so width × 200 cannot overflow. A 640 × 480 picture gives 640 × 200 / 480
    // = 266, truncated, at 200 high.
    storedWidth = int(int64_t(width) * MetaData::kLogoMaxHeight / height);
    storedHeight = MetaData::kLogoMaxHeight;
}

int MetaData::computeDailyYards(int rpm, double courseDensity, double hours, int efficiency, int widthCount) {
    constexpr double kYardsPerCm = 0.010936132983377078;
    // Courses per hour over courses per cm gives cm per hour.
    double yards =
        double(rpm) * 60 / courseDensity * kYardsPerCm * hours * (efficiency * 0.01) * widthCount + 0.5;
    // A zero density gives infinity or NaN. Values outside int range are also caught here, because
    // converting them to int would be undefined.
    if (!std::isfinite(yards) || yards >= 2147483648.0 || yards <= -2147483649.0) return 0;
    return int(yards);
}

// The version survives the reset; only read changes it.
void MetaData::reset() {
    int v = version;
    *this = MetaData{};
    version = v;
}

int MetaData::logoWidth() const {
    BmpHeaderInfo info;
    return wellFormedLogo(logo, info) ? info.width : 0;
}

int MetaData::logoHeight() const {
    BmpHeaderInfo info;
    return wellFormedLogo(logo, info) ? info.height : 0;
}

void MetaData::write(BinWriter& w) const {
    w.i32(kCurrentVersion);
    w.terminatedText(machineName.bytes());
    w.terminatedText(weavingDate.bytes());
    w.terminatedText(department.bytes());
    w.i32(rpm);
    w.f64(greigeCpc);
    w.f64(hours);
    w.i32(efficiency);
    w.i32(widthCount);
    w.i32(dailyYards);
    w.f64(testWidth);
    w.f64(testHeight);
    w.f64(testWeight);
    w.i32(cutYards);
    w.i32(int32_t(remarks.size()));
    for (const CodePageText& s : remarks) w.terminatedText(s.bytes());
    BmpHeaderInfo info;
    if (wellFormedLogo(logo, info)) {
        w.u8(1);
        w.bytes(logo.data(), logo.size());
    } else {
        w.u8(0);
    }
}

bool MetaData::read(BinReader& r) {
    // Fields of groups that an older version lacks keep their defaults.
    reset();
    const int v = r.i32();
    if (r.failed()) return false;
    // Each group is taken only once it has been read whole, so no field holds a value that was
    // never in the file.
    if (v > 0) {
        std::string name = r.terminatedText();
        std::string date = r.terminatedText();
        if (r.failed()) return false;
        machineName = CodePageText::fromBytes(std::move(name));
        weavingDate = CodePageText::fromBytes(std::move(date));
    }
    if (v > 4) {
        std::string dept = r.terminatedText();
        if (r.failed()) return false;
        department = CodePageText::fromBytes(std::move(dept));
    }
    if (v > 0) {
        int rp = r.i32();
        double cpc = r.f64(), h = r.f64();
        int eff = r.i32(), widths = r.i32(), daily = r.i32();
        if (r.failed()) return false;
        rpm = rp;
        greigeCpc = cpc;
        hours = h;
        efficiency = eff;
        widthCount = widths;
        dailyYards = daily;
    }
    if (v > 1) {
        double tw = r.f64(), th = r.f64(), tg = r.f64();
        int cut = r.i32();
        if (r.failed()) return false;
        testWidth = tw;
        testHeight = th;
        testWeight = tg;
        cutYards = cut;
    }
    // Blocks below version 3 hold 16 bytes here that are passed over unread.
    if (v < 3 && !r.skip(16)) return false;
    if (v > 3) {
        // A terminated text takes at least five bytes.
        int32_t n = r.count(5);
        std::vector<CodePageText> texts;
        // The loop stops as soon as the reader fails, and the failure check below then leaves
        // remarks as reset left them.
        for (int32_t i = 0; i < n && r.ok(); ++i)
            texts.push_back(CodePageText::fromBytes(r.terminatedText()));
        if (r.failed()) return false;
        remarks = std::move(texts);
    }
    if (v > 5) {
        uint8_t flag = r.u8();
        if (r.failed()) return false;
        if (flag) {
            // The 14-byte file header is read on its own first, because its size field decides how
            // many more bytes belong to the logo.
            uint8_t head[kBmpFileHeader];
            if (!r.bytes(head, sizeof head)) return false;
            uint32_t fileSize = le32(head + 2);
            // A size of at least 26 leaves room for a core info header and keeps fileSize - 14
            // from wrapping.
            if (head[0] != 'B' || head[1] != 'M' || fileSize < kBmpFileHeader + kBmpCoreHeader) {
                r.fail(BinReader::Error::Invalid);
                return false;
            }
            const uint8_t* rest = r.view(fileSize - kBmpFileHeader);
            if (!rest) return false;
            std::vector<uint8_t> bmp(head, head + sizeof head);
            bmp.insert(bmp.end(), rest, rest + (fileSize - kBmpFileHeader));
            BmpHeaderInfo info;
            // The assembled copy is fileSize bytes long by construction. Any logo accepted here
            // therefore also passes wellFormedLogo and is written back out.
            if (!parseBmpHeader(bmp.data(), bmp.size(), info)) {
                r.fail(BinReader::Error::Invalid);
                return false;
            }
            logo = std::move(bmp);
        }
    }
    // The fields now hold the newest layout, whatever version the block had in the file.
    version = kCurrentVersion;
    return true;
}

void MetaData::toJson(JsonWriter& j) const {
    j.beginObject();
    j.field("version", version);
    j.field("machineName", machineName.utf8());
    j.field("weavingDate", weavingDate.utf8());
    j.field("department", department.utf8());
    j.key("remarks").beginArray();
    for (const CodePageText& s : remarks) j.value(s.utf8());
    j.endArray();
    j.field("rpm", rpm);
    j.field("greigeCpc", greigeCpc);
    j.field("hours", hours);
    j.field("efficiency", efficiency);
    j.field("widthCount", widthCount);
    j.field("dailyYards", dailyYards);
    j.field("testWidth", testWidth);
    j.field("testHeight", testHeight);
    j.field("testWeight", testWeight);
    j.field("cutYards", cutYards);
    j.key("logo");
    if (logo.empty()) {
        j.null();
    } else {
        j.beginObject();
        // Both come from the header check, so a logo that fails it reports 0 × 0 while bytes still
        // gives its length.
        j.field("width", logoWidth());
        j.field("height", logoHeight());
        j.field("bytes", static_cast<unsigned long long>(logo.size()));
        j.endObject();
    }
    j.endObject();
}

} // namespace kentra
