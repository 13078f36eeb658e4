#pragma once
// The tricot design file (*.trc): writer of version 102, reader of versions 1..102.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/document/document.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/read_status.h"

namespace kentra {

constexpr int kDesignFileVersion = 102;
// Blocks of files from version 100 on start here, after the preview.
constexpr size_t kDesignBlocksOffset = 25000;
constexpr int kPreviewWidth = 80;
constexpr int kPreviewHeight = 100;

// CannotOpen and VersionError (version 103 or newer) change nothing; Damaged keeps what was read
// and gives the rest its defaults; WriteError is the save's.
struct DesignFileResult {
    ReadStatus status = ReadStatus::Ok;
    int fileVersion = 0; // the version word read, 0 when the file had none
    // What is wrong with the file, for the message: missing, a folder, empty, not a design file,
    // cut off at byte N, damaged at byte N, newer.
    ReadFailure failure;
    // Whether the document was replaced. A file damaged before its first design record leaves the
    // open design untouched: there is nothing of it worth showing.
    bool replaced = false;
    bool ok() const { return status == ReadStatus::Ok; }
};

// The largest file version taken as a design of a newer program; a larger (or negative) leading
// word means the file is something else, such as a picture given the design extension.
constexpr int kLargestPlausibleVersion = 9999;

// Open procedure on the document. For versions 1..102 the document is replaced: bar 0 is
// selected, the cost sheet reset, every block read in file order. Files below version 100 take
// fileName from path; newer ones keep the stored name. Afterwards the document is normalised
// (Document::normalize) whatever happened. A file that is too short to carry a version, carries
// one below 1, or breaks off before its machine settings (the first design record) gives Damaged
// that changes nothing (replaced stays false). The caller clears the undo history
// and refreshes the windows.
DesignFileResult openDesign(const std::string& path, Document& doc, const MachineDefaults& defaults);
DesignFileResult openDesignFromMemory(const uint8_t* data, size_t size, Document& doc,
                                      const MachineDefaults& defaults, const std::string& path = {});

// Save procedure: fileName := path, the whole file is built in memory and saved atomically
// (a failed save leaves the previous file). Compression 0 (raw) or 2 (zlib) for the simulation
// picture; any other code saves nothing. Leftover temporary files of earlier interrupted saves
// of the same name are removed. False means "Message" 69.
bool saveDesign(const std::string& path, Document& doc, int compression);
// The bytes of a version-102 file of the document as it is.
bool writeDesign(const Document& doc, int compression, BinWriter& w);

// A digest of everything a save would write except the simulation picture, which a run can
// always make again: two equal digests mean there is nothing to lose between them.
uint64_t designFingerprint(const Document& doc);

// The 80 x 100 preview, nearest pixel from the simulation picture (zero bytes without one).
void buildPreview(const TCorvanBitmap& simulationImage, TCorvanBitmap& preview);

// File manager preview. Version 100 on: picture (when given) from the stored preview, record from
// the MainData block. Older files: with a picture, the old layout is read into temporaries and
// the stored simulation picture stretched to 80 x 100; record is left alone. The open design is
// never touched.
DesignFileResult readPreview(const std::string& path, TCorvanBitmap* picture, MainData& record,
                             const MachineDefaults& defaults);
DesignFileResult readPreviewFromMemory(const uint8_t* data, size_t size, TCorvanBitmap* picture,
                                       MainData& record, const MachineDefaults& defaults);

// A name holding "." comes back unchanged; else the extension of kind 0 ".trc", 1 ".cvx",
// 2 ".cvf", 3 ".lmt" is appended; any other kind gives "".
std::string completeFileName(const std::string& name, int kind);

// Simulation image block. Writing an image that is not 24 bits, or with an unknown code, writes
// the single 0 byte of "no image". Reading: compression < 0 means the code byte is stored;
// otherwise it is absent and that code applies (old files). A damaged header is a reader error;
// a stream that does not expand leaves the picture empty with the reader in step.
void writeSimulationImage(BinWriter& w, const TCorvanBitmap& image, int compression);
bool readSimulationImage(BinReader& r, TCorvanBitmap& image, int compression = -1);

} // namespace kentra
