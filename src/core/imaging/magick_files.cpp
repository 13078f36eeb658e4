// Export formats written through the picture library.
#include <Magick++.h>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/imaging/pixel_ops.h"

namespace kentra {

namespace {

// startMagick shares this flag, so the library starts once per process.
std::once_flag g_magickOnce;

void startMagick(const std::string& programDir) {
    // Only the first call's directory counts: encodeMagick calls this with none, so an export
    // before initImageLibrary starts the library without the program's policy directory.
    std::call_once(g_magickOnce, [&] {
        // The distribution's policy refuses pictures wider or taller than 16000 pixels; the program
        // directory holds a policy that allows the sizes the program makes.
        if (!programDir.empty()) setenv("MAGICK_CONFIGURE_PATH", programDir.c_str(), 1);
        // The path handed to InitializeMagick names the program file inside programDir; with no
        // directory, the library gets nullptr.
        std::string self = programDir.empty() ? std::string() : programDir + "/kentra";
        Magick::InitializeMagick(self.empty() ? nullptr : self.c_str());
    });
}

struct FormatInfo {
    int code;
    const char* magick;
    int maxSide; // what the file format can describe
};

// encodeMagick refuses a side above maxSide before asking the library, and INT32_MAX leaves only
// the library's own limits.
const FormatInfo kFormats[] = {
    {kFormatTiff, "TIFF", INT32_MAX}, {kFormatPcx, "PCX", 65535},           {kFormatPict, "PICT", 32767},
    {kFormatPsd, "PSD", 30000},       {kFormatSunRaster, "SUN", INT32_MAX}, {kFormatTarga, "TGA", 65535},
};

// This compares against the library's current resource limits; the area is multiplied in
// MagickSizeType, so 50000 x 50000 gives 2.5e9 without overflowing int.
bool withinLibraryLimits(int w, int h) {
    const auto width = MagickCore::GetMagickResourceLimit(MagickCore::WidthResource);
    const auto height = MagickCore::GetMagickResourceLimit(MagickCore::HeightResource);
    const auto area = MagickCore::GetMagickResourceLimit(MagickCore::AreaResource);
    return MagickCore::MagickSizeType(w) <= width && MagickCore::MagickSizeType(h) <= height &&
           MagickCore::MagickSizeType(w) * MagickCore::MagickSizeType(h) <= area;
}

} // namespace

void initImageLibrary(const std::string& programDir) {
    startMagick(programDir);
}

bool encodeMagick(const TCorvanBitmap& pic, int formatCode, std::vector<uint8_t>& out) {
    const FormatInfo* f = nullptr;
    // An unknown code leaves f null, and the call returns false.
    for (const auto& k : kFormats)
        if (k.code == formatCode) f = &k;
    if (!f || pic.empty()) return false;
    startMagick({});
    const int w = pic.width(), h = pic.height();
    if (w > f->maxSide || h > f->maxSide || !withinLibraryLimits(w, h)) return false;
    // The library takes tight rows.
    std::vector<uint8_t> tight;
    try {
        // w * 3 * h is computed in size_t, and an allocation failure returns false instead of
        // throwing.
        tight.resize(size_t(w) * 3 * size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* d = tight.data() + size_t(y) * size_t(w) * 3;
        const uint8_t* s = pic.scanLine(y);
        if (pic.bits() == 24) {
            std::memcpy(d, s, size_t(w) * 3);
        } else {
            // Non-24-bit pictures are expanded to their colour, so the library always receives
            // three bytes per pixel.
            for (int x = 0; x < w; ++x) pixel::put(d, 24, x, pic.colorOfNative(pixel::get(s, pic.bits(), x)));
        }
    }
    try {
        // The byte map "BGR" matches the blue, green, red order of 24-bit rows.
        Magick::Image img(size_t(w), size_t(h), "BGR", Magick::CharPixel, tight.data());
        // Warnings are not thrown as exceptions; errors still reach the catch below.
        img.quiet(true);
        // Keep the picture's own depth: a palette picture stays a palette picture.
        if (pic.bits() == 1)
            img.type(Magick::BilevelType);
        else if (pic.bits() == 8 && formatCode != kFormatPsd) // indexed layered files do not read back
            img.type(Magick::PaletteType);
        else
            img.type(Magick::TrueColorType);
        // Only PCX is written run-length encoded; the other formats are written uncompressed.
        img.compressType(formatCode == kFormatPcx ? Magick::RLECompression : Magick::NoCompression);
        img.magick(f->magick);
        Magick::Blob blob;
        img.write(&blob);
        // out is assigned only on success, and every failure path leaves it unchanged.
        if (blob.length() == 0) return false;
        const uint8_t* b = static_cast<const uint8_t*>(blob.data());
        out.assign(b, b + blob.length());
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kentra
