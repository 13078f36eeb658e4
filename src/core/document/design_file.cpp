#include "core/document/design_file.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "core/imaging/pixel_block.h"
#include "core/io/file_io.h"

namespace kentra {

namespace {

// The smallest old bar block: reserved word, course count, threading start, show flag, 3 counts.
constexpr size_t kOldBarMinSize = 4 * 3 + 1 + 4 * 3;

// Pictures up to this size are allocated on the ratio bound alone; larger ones are inflated once
// without being kept first, so a short damaged stream never costs a large allocation.
constexpr uint64_t kPictureTrustedBytes = 16u << 20;

int clampCount(int v, int hi) {
    return std::clamp(v, 1, hi);
}

// --- simulation picture -------------------------------------------------------------------

// The compressed form of a pixel block in one deflate pass straight into the file buffer. The
// stored bytes equal those of the stepwise one-call attempts into S/4, S/3, S/2 and S bytes: the
// stream does not depend on the room it is given, an attempt succeeds exactly when the stream
// fits, and a stream of S bytes or more is stored raw. The buffer grows only as the stream does,
// so no memory is touched that the stream does not fill.
void writeCompressedPixels(BinWriter& w, const uint8_t* bytes, size_t size) {
    std::vector<uint8_t>& buf = w.buffer();
    const size_t at = buf.size();
    z_stream z{};
    bool ok = size <= size_t(UINT32_MAX) && deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
    if (ok) {
        buf.resize(at + 4);
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = uInt(size);
        const size_t chunk = std::max<size_t>(size / 8, 1 << 16);
        int rc = Z_OK;
        while (rc == Z_OK) {
            const size_t written = buf.size() - at - 4;
            if (written >= size) break; // as long as the raw bytes: stored raw
            const size_t room = std::min(chunk, size - written);
            buf.resize(buf.size() + room);
            z.next_out = buf.data() + at + 4 + written;
            z.avail_out = uInt(room);
            rc = deflate(&z, Z_FINISH);
            buf.resize(buf.size() - z.avail_out);
        }
        deflateEnd(&z);
        const size_t n = buf.size() - at - 4;
        ok = rc == Z_STREAM_END && n < size;
        if (ok) {
            const uint32_t u = uint32_t(n);
            const uint8_t le[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
            std::memcpy(buf.data() + at, le, 4);
            return;
        }
    }
    buf.resize(at);
    w.i32(int32_t(size));
    w.bytes(bytes, size);
}

// --- old layout ----------------------------------------------------------------------------

struct OldHeader {
    int32_t barCount = 0, courseCount = 0, wpi = 0;
    double fabricCpc = 0;
    int32_t tilesDown = 0, tilesAcross = 0;
    uint8_t backView = 0;
    int32_t fuzz = 0, gauge = 0;
    double cpc = 0, width = 0;
    int32_t background = 0, zoomWhole = 0;
};

bool readOldHeader(BinReader& r, OldHeader& h) {
    h.barCount = r.i32();
    h.courseCount = r.i32();
    h.wpi = r.i32();
    h.fabricCpc = r.f64();
    h.tilesDown = r.i32();
    h.tilesAcross = r.i32();
    h.backView = r.u8();
    h.fuzz = r.i32();
    h.gauge = r.i32();
    h.cpc = r.f64();
    h.width = r.f64();
    h.background = r.i32();
    h.zoomWhole = r.i32();
    return r.ok();
}

int findOrAddYarn(VelLayer& layer, int32_t color, double count, int32_t filaments, uint8_t material,
                  uint8_t optical) {
    for (size_t i = 0; i < layer.yarns.size(); ++i) {
        const Yarn& y = layer.yarns[i];
        if (y.color == color && y.count == count && y.filaments == filaments && y.material == material &&
            y.opticalProperty == optical)
            return int(i);
    }
    Yarn y = createDefaultYarn();
    y.color = color;
    y.count = count;
    y.filaments = filaments;
    y.material = material;
    y.opticalProperty = optical;
    layer.yarns.push_back(std::move(y));
    return int(layer.yarns.size()) - 1;
}

bool readOldBar(BinReader& r, int fileVersion, VelLayer& layer, Vel& bar) {
    bar.reservedWord = r.i32();
    bar.courseCount = r.i32();
    bar.threadingStart = r.i32();
    bar.showLapping = r.u8();
    int32_t n = r.count(12);
    for (int32_t i = 0; i < n; ++i) {
        CourseLap l;
        l.first = r.i32();
        l.second = r.i32();
        l.turn = r.i32();
        bar.laps.push_back(l);
    }
    bar.threading.clear();
    const size_t runSize = fileVersion == 1 ? 32 : 30;
    n = r.count(runSize);
    int64_t needles = 0;
    for (int32_t i = 0; i < n && r.ok(); ++i) {
        int32_t needleCount = r.i32();
        int32_t color = r.i32();
        double count = r.f64();
        r.skip(4);
        int32_t filaments = r.i32();
        uint8_t threaded = r.u8();
        if (fileVersion == 1) r.skip(3);
        uint32_t materialWord = r.u32();
        uint8_t mark = fileVersion == 1 ? 0 : r.u8();
        if (r.failed()) break;
        if (needleCount <= 0) continue;
        needles += needleCount;
        if (needles > kMaxThreadingNeedles) {
            r.fail();
            break;
        }
        WaleState s;
        s.needleCount = needleCount;
        s.threaded = threaded;
        s.mark = mark;
        s.yarnIndex =
            findOrAddYarn(layer, color, count, filaments, uint8_t(materialWord >> 8), uint8_t(materialWord));
        bar.threading.push_back(s);
    }
    if (bar.threading.empty()) bar.threading.push_back(WaleState{});
    n = r.count(4);
    for (int32_t i = 0; i < n && r.ok(); ++i) {
        CourseState2 s;
        s.runIn = r.i32();
        if (r.ok()) bar.courseStates.push_back(s);
    }
    return r.ok();
}

bool readOldLayer(BinReader& r, int fileVersion, VelLayer& layer) {
    layer.yarns.clear();
    layer.yarnUses.clear();
    layer.bars.clear();
    const int32_t barCount = r.count(kOldBarMinSize);
    const int32_t entries = r.count(kLegacyYarnEntrySize);
    for (int32_t i = 0; i < entries && r.ok(); ++i) {
        Yarn y;
        YarnUse u;
        if (!readLegacyYarnEntry(r, i, y, u)) break;
        layer.yarns.push_back(std::move(y));
        layer.yarnUses.push_back(u);
    }
    for (int32_t i = 0; i < barCount && r.ok(); ++i) {
        Vel bar;
        readOldBar(r, fileVersion, layer, bar);
        // As in the current layout: bars past six are read over, not kept.
        if (i >= kMaxBars) continue;
        bar.expandThreading();
        layer.bars.push_back(std::move(bar));
    }
    if (layer.yarns.empty()) layer.yarns.push_back(createDefaultYarn());
    layer.repeatNeedles = layer.threadingRepeatWidth();
    layer.repeatByOptimization = 1;
    return r.ok();
}

// The simulation picture of an old file: compression byte from version 4, raw in version 3,
// compressed without the byte below.
int oldImageCompression(int fileVersion) {
    return fileVersion >= 4 ? -1 : fileVersion == 3 ? 0 : 2;
}

void applyOldHeader(Document& doc, const OldHeader& h, const MachineDefaults& d, const std::string& path) {
    doc.mainData.init(d);
    doc.mainData.barCount = h.barCount;
    doc.mainData.courseCount = h.courseCount;
    doc.mainData.gauge = h.gauge;
    doc.mainData.cpc = h.cpc;
    doc.mainData.width = h.width;
    doc.mainData.fileName = path;
    doc.mainData.version = 2;
    SimulationData& s = doc.simulationData;
    s.setReadingDefaults();
    s.fabricWpi = h.wpi;
    s.fabricCpc = h.fabricCpc;
    // A wale count of 0 would divide by zero; the default width stays then.
    if (h.wpi != 0) s.fabricWidth = double(h.gauge) * h.width / double(h.wpi);
    s.tilesDown = h.tilesDown;
    s.tilesAcross = h.tilesAcross;
    s.backView = h.backView;
    s.fuzz = h.fuzz;
    s.background = h.background;
    s.zoomWhole = h.zoomWhole;
    s.zoomTenths = 0;
}

void clampCounts(MainData& m) {
    m.barCount = clampCount(m.barCount, kMaxBars);
    m.courseCount = clampCount(m.courseCount, kMaxCourses);
}

bool readOldLayout(BinReader& r, int fileVersion, Document& doc, const MachineDefaults& d,
                   const std::string& path) {
    OldHeader h;
    if (readOldHeader(r, h)) {
        applyOldHeader(doc, h, d, path);
    } else {
        doc.mainData.init(d);
        doc.mainData.fileName = path;
        doc.simulationData.setReadingDefaults();
    }
    clampCounts(doc.mainData);
    if (fileVersion >= 5) {
        if (r.ok())
            doc.metaData.read(r);
        else
            doc.metaData.reset();
    }
    doc.velLayer = std::make_unique<VelLayer>();
    if (r.ok()) readOldLayer(r, fileVersion, *doc.velLayer);
    doc.velLayer->resizeCourses(doc.mainData.courseCount);
    doc.treatment.reset();
    if (r.ok()) {
        int32_t method = r.i32();
        r.skip(4);
        if (r.ok()) doc.treatment.method = TreatmentSettings::methodOf(method);
    }
    doc.simulationImage = TCorvanBitmap{};
    if (r.ok()) readSimulationImage(r, doc.simulationImage, oldImageCompression(fileVersion));
    return r.ok();
}

bool readNewLayout(BinReader& r, int fileVersion, Document& doc, const MachineDefaults& d) {
    r.seek(kDesignBlocksOffset);
    doc.mainData.read(r, d);
    clampCounts(doc.mainData);
    // Each block is read while the input is sound; blocks after damage take their defaults.
    if (r.ok())
        doc.metaData.read(r);
    else
        doc.metaData.reset();
    doc.velLayer = std::make_unique<VelLayer>();
    if (r.ok()) doc.velLayer->read(r);
    doc.velLayer->resizeCourses(doc.mainData.courseCount);
    if (r.ok())
        doc.treatment.read(r, fileVersion);
    else
        doc.treatment.reset();
    doc.treatment.fitToCourses(doc.mainData.courseCount);
    if (r.ok())
        doc.guideBarData.read(r);
    else
        doc.guideBarData.reset();
    if (r.ok())
        doc.simulationData.read(r);
    else
        doc.simulationData.setReadingDefaults();
    doc.simulationImage = TCorvanBitmap{};
    if (r.ok()) readSimulationImage(r, doc.simulationImage);
    if (fileVersion > 100) {
        if (r.ok())
            doc.chartSettings.read(r);
        else
            doc.chartSettings.reset();
    }
    if (fileVersion > 101 && r.ok()) doc.cost.read(r);
    return r.ok();
}

// Enough for the preview and a MainData block of full-length texts.
constexpr size_t kPreviewHeadBytes = kDesignBlocksOffset + 8192;

bool readVersion(BinReader& r, int& version) {
    version = r.i32();
    return r.ok();
}

// A file cut before its machine settings holds no design: opening it must not replace the open
// one with a blank design. Fails the reader given where the record breaks off.
bool firstRecordReadable(const uint8_t* data, size_t size, int version, const MachineDefaults& d,
                         BinReader& probe) {
    probe = BinReader(data, size);
    probe.skip(4);
    if (version >= 100) {
        probe.seek(kDesignBlocksOffset);
        MainData record;
        record.read(probe, d);
        return probe.ok();
    }
    OldHeader h;
    return readOldHeader(probe, h);
}

// What a failed reader says about the file: a read past the end is a file cut off (at its size),
// anything else a damaged value where the reader stood.
ReadFailure failureOf(const BinReader& r) {
    if (r.error() == BinReader::Error::Truncated) return {ReadProblem::CutOff, r.size()};
    return {ReadProblem::BadValue, r.failOffset()};
}

// Checks of the version word shared by the open and the preview readers. False when the file
// cannot be a design of this program (result filled in).
bool checkVersion(BinReader& r, size_t size, DesignFileResult& result) {
    int version = 0;
    if (!readVersion(r, version)) {
        result.status = ReadStatus::Damaged;
        result.failure = {size == 0 ? ReadProblem::Empty : ReadProblem::CutOff, size};
        return false;
    }
    result.fileVersion = version;
    if (version < 1 || version > kLargestPlausibleVersion) {
        result.status = ReadStatus::Damaged;
        result.failure = {ReadProblem::WrongKind, 0};
        return false;
    }
    if (version > kDesignFileVersion) {
        result.status = ReadStatus::VersionError;
        result.failure = {ReadProblem::Newer, uint64_t(version)};
        return false;
    }
    return true;
}

void removeStaleTempFiles(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string prefix(1, '.');
    prefix.append(path, slash == std::string::npos ? 0 : slash + 1);
    prefix.push_back('.');
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The atomic save names its temporary file ".<name>.<16 hex digits>.tmp".
        if (name.size() != prefix.size() + 16 + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        bool hex = std::all_of(name.begin() + long(prefix.size()), name.end() - 4,
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        if (hex) ::unlinkat(dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

size_t estimateSize(const Document& doc, int compression) {
    size_t n = kDesignBlocksOffset + 65536;
    for (const Vel& b : doc.velLayer->bars)
        n += b.laps.size() * 12 + b.courseStates.size() * 16 + b.threading.size() * 14 +
             b.raiseFlags.size() * 2;
    for (const Yarn& y : doc.velLayer->yarns) n += 128 + y.image.size();
    n += doc.metaData.logo.size();
    const size_t pixels = doc.simulationImage.pixelBytes();
    n += compression == 2 ? size_t(compressBound(uLong(pixels))) : pixels;
    return n;
}

} // namespace

void writeSimulationImage(BinWriter& w, const TCorvanBitmap& image, int compression) {
    if (image.empty() || image.bits() != 24 || image.width() <= 0 || image.height() <= 0 ||
        (compression != 0 && compression != 2)) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.i32(image.width());
    w.i32(image.height());
    w.u8(uint8_t(compression));
    if (compression == 0)
        writePixelBlock(w, image.pixels(), image.pixelBytes(), 0);
    else
        writeCompressedPixels(w, image.pixels(), image.pixelBytes());
}

bool readSimulationImage(BinReader& r, TCorvanBitmap& image, int compression) {
    image = TCorvanBitmap{};
    const uint8_t flag = r.u8();
    if (r.failed()) return false;
    if (flag == 0) return true;
    const int32_t width = r.i32();
    const int32_t height = r.i32();
    const int code = compression < 0 ? int(r.u8()) : compression;
    if (r.failed()) return false;
    if (width < 0 || height < 0 || (code != 0 && code != 2)) {
        r.fail();
        return false;
    }
    const uint64_t rowBytes = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t size = rowBytes * uint64_t(height);
    // The block must be able to hold the picture before the picture is allocated.
    if (size > kMaxPictureBytes || !pixelBlockCanFill(r, size, code)) {
        r.fail(BinReader::Error::Truncated);
        return false;
    }
    if (size == 0) return readPixelBlock(r, nullptr, 0, code);
    // A large picture is allocated only once its stream is known to fill it; a stream that does
    // not is stepped over, as a failed expansion below would be.
    if (size > kPictureTrustedBytes && !pixelBlockExpandsTo(r, size, code))
        return skipPixelBlock(r, size, code);
    TCorvanBitmap picture;
    if (!picture.Create(width, height, nullptr, 24)) {
        r.fail();
        return false;
    }
    if (readPixelBlock(r, picture.pixels(), picture.pixelBytes(), code)) image = std::move(picture);
    return r.ok();
}

void buildPreview(const TCorvanBitmap& simulationImage, TCorvanBitmap& preview) {
    preview.Create(kPreviewWidth, kPreviewHeight, nullptr, 24);
    if (!simulationImage.empty() && simulationImage.width() > 0 && simulationImage.height() > 0)
        StretchPicture(simulationImage, preview, false);
}

bool writeDesign(const Document& doc, int compression, BinWriter& w) {
    if (compression != 0 && compression != 2) return false;
    w.reserve(estimateSize(doc, compression));
    w.i32(kDesignFileVersion);
    TCorvanBitmap preview;
    buildPreview(doc.simulationImage, preview);
    if (preview.pixelBytes() == size_t(kPreviewWidth * kPreviewHeight * 3))
        w.bytes(preview.pixels(), preview.pixelBytes());
    else
        w.zeros(size_t(kPreviewWidth * kPreviewHeight * 3));
    w.padTo(kDesignBlocksOffset);
    doc.mainData.write(w);
    doc.metaData.write(w);
    doc.velLayer->write(w);
    doc.treatment.write(w);
    doc.guideBarData.write(w);
    doc.simulationData.write(w);
    writeSimulationImage(w, doc.simulationImage, compression);
    doc.chartSettings.write(w);
    doc.cost.write(w);
    return true;
}

uint64_t designFingerprint(const Document& doc) {
    BinWriter w;
    doc.mainData.write(w);
    doc.metaData.write(w);
    doc.velLayer->write(w);
    doc.treatment.write(w);
    doc.guideBarData.write(w);
    doc.simulationData.write(w);
    doc.chartSettings.write(w);
    doc.cost.write(w);
    // FNV-1a: a design of a few hundred kilobytes digests in well under a millisecond.
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : w.buffer()) h = (h ^ b) * 1099511628211ull;
    return h;
}

bool saveDesign(const std::string& path, Document& doc, int compression) {
    if (compression != 0 && compression != 2) return false;
    doc.mainData.fileName = path;
    doc.treatment.fitToCourses(doc.mainData.courseCount);
    BinWriter w;
    if (!writeDesign(doc, compression, w)) return false;
    // An earlier save of this name that was killed half-way leaves its temporary file behind.
    removeStaleTempFiles(path);
    return saveFileAtomic(path, w.buffer()) == ReadStatus::Ok;
}

DesignFileResult openDesignFromMemory(const uint8_t* data, size_t size, Document& doc,
                                      const MachineDefaults& d, const std::string& path) {
    BinReader r(data, size);
    DesignFileResult result;
    if (!checkVersion(r, size, result)) return result;
    const int version = result.fileVersion;
    BinReader probe;
    if (!firstRecordReadable(data, size, version, d, probe)) {
        result.status = ReadStatus::Damaged;
        result.failure = failureOf(probe);
        return result;
    }
    doc.currentBar = 0;
    doc.cost.reset();
    bool ok = version >= 100 ? readNewLayout(r, version, doc, d) : readOldLayout(r, version, doc, d, path);
    doc.normalize();
    result.status = ok ? ReadStatus::Ok : ReadStatus::Damaged;
    if (!ok) result.failure = failureOf(r);
    result.replaced = true;
    return result;
}

DesignFileResult openDesign(const std::string& path, Document& doc, const MachineDefaults& d) {
    std::vector<uint8_t> bytes;
    const ReadStatus read = readWholeFile(path, bytes);
    if (read != ReadStatus::Ok) {
        DesignFileResult result;
        result.status = ReadStatus::CannotOpen;
        result.failure = {unreadableReason(path), 0};
        return result;
    }
    return openDesignFromMemory(bytes.data(), bytes.size(), doc, d, path);
}

DesignFileResult readPreviewFromMemory(const uint8_t* data, size_t size, TCorvanBitmap* picture,
                                       MainData& record, const MachineDefaults& d) {
    BinReader r(data, size);
    DesignFileResult result;
    if (!checkVersion(r, size, result)) return result;
    const int version = result.fileVersion;
    bool ok = true;
    if (version >= 100) {
        if (picture) {
            const uint8_t* p = r.view(size_t(kPreviewWidth * kPreviewHeight * 3));
            if (p && picture->Create(kPreviewWidth, kPreviewHeight, nullptr, 24))
                std::memcpy(picture->pixels(), p, picture->pixelBytes());
        }
        r.seek(kDesignBlocksOffset);
        ok = record.read(r, d);
    } else if (picture) {
        // The old layout keeps its picture at the end: read everything into temporaries.
        OldHeader h;
        readOldHeader(r, h);
        if (version >= 5 && r.ok()) {
            MetaData sheet;
            sheet.read(r);
        }
        if (r.ok()) {
            VelLayer layer;
            readOldLayer(r, version, layer);
        }
        r.skip(8);
        TCorvanBitmap image;
        if (r.ok()) readSimulationImage(r, image, oldImageCompression(version));
        buildPreview(image, *picture);
        ok = r.ok();
    }
    if (!ok) {
        result.status = ReadStatus::Damaged;
        result.failure = failureOf(r);
    }
    return result;
}

DesignFileResult readPreview(const std::string& path, TCorvanBitmap* picture, MainData& record,
                             const MachineDefaults& d) {
    // The file manager previews whole folders: newer files need only their head.
    std::vector<uint8_t> bytes;
    bool whole = false;
    if (!readFileHead(path, kPreviewHeadBytes, bytes, whole)) return {ReadStatus::CannotOpen, 0};
    if (!whole) {
        BinReader r(bytes);
        const int version = r.i32();
        const bool oldWithPicture = version < 100 && picture;
        if (!oldWithPicture) {
            DesignFileResult head = readPreviewFromMemory(bytes.data(), bytes.size(), picture, record, d);
            if (head.status != ReadStatus::Damaged || head.failure.problem == ReadProblem::WrongKind)
                return head;
        }
        if (readWholeFile(path, bytes) != ReadStatus::Ok) return {ReadStatus::CannotOpen, 0};
    }
    return readPreviewFromMemory(bytes.data(), bytes.size(), picture, record, d);
}

std::string completeFileName(const std::string& name, int kind) {
    if (name.find('.') != std::string::npos) return name;
    static const char* const kExtensions[] = {".trc", ".cvx", ".cvf", ".lmt"};
    if (kind < 0 || kind > 3) return {};
    return name + kExtensions[kind];
}

} // namespace kentra
