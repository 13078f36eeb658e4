#pragma once
// Image files of pictures: our own BMP reader and writer, PNG and JPEG through their reference
// libraries, and the remaining export formats through the picture library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kentra {

class TCorvanBitmap;

// Format codes of the export dialogs.
enum ImageFormatCode : int {
    kFormatPcx = 1,
    kFormatTiff = 3,
    kFormatTarga = 4,
    kFormatBmp = 6,
    kFormatJpeg = 10,
    kFormatSunRaster = 55,
    kFormatPict = 56,
    kFormatPng = 75,
    kFormatPsd = 76,
};

// Readers refuse pictures beyond these before allocating anything.
constexpr int kMaxReadSide = 32767;
constexpr int64_t kMaxReadPixels = int64_t(1) << 26;

// Points the picture library at the program's own configuration (policy.xml in programDir) and
// initialises it. Call once at start-up, before any export; later calls do nothing.
void initImageLibrary(const std::string& programDir);

// Encodes the whole picture at its own depth (JPEG: expanded to colour). False for an unknown code,
// an empty picture, a size the format or the library cannot take, or an encoder failure.
bool encodePicture(const TCorvanBitmap& pic, int formatCode, int quality, std::vector<uint8_t>& out);
// encodePicture, then an atomic save: a failure leaves an existing file as it was.
bool savePictureFile(const TCorvanBitmap& pic, const std::string& path, int formatCode, int quality);

bool encodeBmp(const TCorvanBitmap& pic, std::vector<uint8_t>& out);
bool encodePng(const TCorvanBitmap& pic, std::vector<uint8_t>& out);
bool encodeJpeg(const TCorvanBitmap& pic, int quality, std::vector<uint8_t>& out);

// Decoders into a 24-bit picture; `out` is only written on success.
bool decodeBmp(const uint8_t* data, size_t size, TCorvanBitmap& out);
bool decodePng(const uint8_t* data, size_t size, TCorvanBitmap& out);
bool decodeJpeg(const uint8_t* data, size_t size, TCorvanBitmap& out);
// Tells BMP, PNG and JPEG apart by their first bytes.
bool decodePicture(const uint8_t* data, size_t size, TCorvanBitmap& out);
bool loadPictureFile(const std::string& path, TCorvanBitmap& out);

} // namespace kentra
