#pragma once
// The design summary sent to the design server: the upload name and folder, the XML summary, the
// two small pictures and the colour figures they carry.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/io/codepage.h"
#include "core/upload/multipart_form.h"

namespace kentra {

struct Document;
class TCorvanBitmap;
class Vel;

// The file-name part of the design's file name without its last four characters (the extension),
// ASCII letters upper-cased; the second byte of a Korean double-byte character is left alone.
std::string uploadName(const std::string& fileName);
// Whether the name can be used as one folder below the upload folder: not empty, not "." or "..",
// no separator or control character.
bool uploadNameUsable(const std::string& name);

// Where one upload writes its files.
struct UploadPaths {
    std::string folder;     // programDir/Upload/NAME
    std::string summary;    // folder/NAME.xml
    std::string chart;      // folder/NAME_design.jpg
    std::string simulation; // folder/NAME_simulation.jpg
};
UploadPaths uploadPaths(const std::string& programDir, const std::string& name);

struct LabColor {
    int L = 0;
    int a = 0;
    int b = 0;
};
// CIE L*a*b* of a colour 0x00BBGGRR, figured in single precision and rounded half away from zero.
LabColor labOfColor(int32_t color);

// "1,0 / 1,2 /  =   16 COS": the laps, shortened to the first two when they simply alternate.
std::string chainText(const Vel& bar, int courseCount);
// The bar's threading ("3A 1X 2B   START=0", "FULL  START=0"), or its description when it has one.
std::string threadingText(const Vel& bar, const CodePageText& description);
// The daily production line of the summary.
std::string productionText(int rpm, double hours, int efficiency, double cpc, int widthCount);

// Nearest colour name of the DTP colour book for a colour, in UTF-8; empty without a book.
using NearestColourName = std::function<std::string(int32_t color)>;

// The nearest colour of the current colour book, as the DTP colour library would open it: the book
// ColorLibrary.ini names (section "PantoneColor"), else the first book of its folder, else of the
// program's "Color/Pantone" folder; named by the book's default label. Empty when no book reads.
NearestColourName currentBookNearestName(const std::string& programDir);

enum class UploadResult {
    Ok,
    MissingYarnUse, // fewer yarn uses than bars, or a use naming no yarn
    BadName,        // the name cannot be used as a folder
    FolderError,    // the upload folder cannot be created
    WriteError,     // a file could not be written
    PictureError,   // a picture could not be made or encoded
};

// The XML summary (UTF-8, declared so). Design texts are kept in UTF-8 when they are, else decoded
// from the Korean code page. nearestName may be empty. Nothing is written to xml on failure.
UploadResult buildUploadSummary(const Document& doc, const std::string& name,
                                const NearestColourName& nearestName, std::string& xml);

// The 320 x 240 upload picture: the source's bottom-right block at the top-left, black elsewhere.
bool makeUploadPicture(const TCorvanBitmap& source, TCorvanBitmap& out);
// makeUploadPicture, encoded as JPEG at the encoder's default quality.
bool encodeUploadPicture(const TCorvanBitmap& source, std::vector<uint8_t>& jpeg);

// Creates the name's folder (its last level only: the Upload folder belongs to the installation)
// and writes the summary, then the two pictures, each saved atomically.
UploadResult writeUploadFiles(const Document& doc, const std::string& name, const UploadPaths& paths,
                              const TCorvanBitmap& chartBand, const NearestColourName& nearestName);

// The three parts of the upload request, read back from the written files: "project" (the
// summary, "text/xml"), "design" and "simulation" (the pictures, typed "jpg" as the server
// expects). False when a file cannot be read.
bool uploadFormParts(const UploadPaths& paths, const std::string& name, std::vector<MultipartFile>& parts);

} // namespace kentra
