/*
 * Reads and writes single-yarn files. Encoding writes one yarn block through writeYarn. Decoding
 * first checks the block's leading version, refuses newer blocks, then reads the whole block into
 * a copy of the caller's yarn and keeps that copy only when every figure in it is finite.
 * readYarnFile loads the file within a size cap before decoding. previewYarnFile decodes over a
 * default yarn and ignores the status.
 */
#include "core/yarn/yarn_file.h"

#include <cmath>

namespace kentra {

std::vector<uint8_t> encodeYarnFile(const Yarn& y) {
    BinWriter w;
    writeYarn(w, y);
    return std::move(w.buffer());
}

ReadStatus decodeYarnFile(const uint8_t* data, size_t size, Yarn& y) {
    BinReader r(data, size);
    const int32_t version = r.i32();
    // A file too short to hold the version is Damaged.
    if (r.failed()) return ReadStatus::Damaged;
    if (version > kYarnBlockVersion) return ReadStatus::VersionError;
    // The version was only checked: readYarn is handed the reader back at the block's start.
    r.seek(0);
    // Reading into a copy keeps y untouched on every failure, and fields the block lacks keep y's
    // values.
    Yarn read = y;
    if (!readYarn(r, read)) return ReadStatus::Damaged;
    // A NaN or infinite figure would spread into every consumption and cost figure.
    for (double v :
         {read.costPerKg, read.count, read.contraction, read.reflectance, read.transmittance, read.thickness})
        if (!std::isfinite(v)) return ReadStatus::Damaged;
    y = std::move(read);
    return ReadStatus::Ok;
}

ReadStatus readYarnFile(const std::string& path, Yarn& y) {
    std::vector<uint8_t> bytes;
    // Any failure to load, including a file above kMaxYarnFileBytes, is reported as CannotOpen.
    if (readWholeFile(path, bytes, kMaxYarnFileBytes) != ReadStatus::Ok) return ReadStatus::CannotOpen;
    return decodeYarnFile(bytes.data(), bytes.size(), y);
}

ReadStatus saveYarnFile(const std::string& path, const Yarn& y) {
    return saveFileAtomic(path, encodeYarnFile(y));
}

std::string yarnFilePreviewText(const Yarn& y) {
    return "NAME:" + y.name.utf8() + "   CODE:" + y.code.utf8() + "   MAKER:" + y.maker.utf8() + "   " +
           specText(y);
}

Yarn previewYarnFile(const std::string& path) {
    Yarn y = createDefaultYarn();
    // The status is ignored: a failed read leaves the default yarn untouched, so that yarn is what
    // the preview shows.
    readYarnFile(path, y);
    return y;
}

} // namespace kentra
