#pragma once
// The design text (*.ktd): the whole design as readable JSON with a stable key order, so that
// two versions of a design compare line by line. The simulation picture is not part of it; a
// logo is kept as a picture file beside the text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/document.h"
#include "core/document/machine_defaults.h"

namespace kentra {

constexpr const char* kDesignTextFormat = "kentra-design-text";
constexpr int kDesignTextVersion = 1;
constexpr const char* kDesignTextExtension = ".ktd";
// Referenced files beyond this size are refused.
constexpr uint64_t kMaxDesignTextAttachment = 16u << 20;

// A file written beside the text: its plain name (no folder) and its bytes.
struct DesignTextAttachment {
    std::string fileName;
    std::vector<uint8_t> bytes;
};

struct DesignTextExport {
    std::string text;
    std::vector<DesignTextAttachment> attachments;
};

// The text of the design. naming only names the bars ("Layer 1" or "GB 1"); stem names the
// files written beside the text ("<stem>.logo.bmp").
DesignTextExport exportDesignText(const Document& doc, BarNaming naming, const std::string& stem);

struct DesignTextError {
    int line = 0;   // 1-based; 0 when the text could not be read at all
    int column = 0; // 1-based, in characters
    std::string message;
    // "line 3, column 7: message", or the message alone without a place.
    std::string describe() const;
};

struct DesignTextImport {
    bool ok = false;
    DesignTextError error;
    BarNaming layerMode = BarNaming::Layer; // the naming the text was written with
};

// Reads a referenced file by its plain name; false when it cannot be read.
using AttachmentReader = std::function<bool(const std::string& fileName, std::vector<uint8_t>& bytes)>;

// Reads a design text into a design as a freshly started program would hold it after opening
// the same design: machine settings from defaults where the text leaves them out. On any error
// doc is left exactly as it was, and the error names the line and column of the first fault.
DesignTextImport importDesignText(std::string_view text, Document& doc, const MachineDefaults& defaults,
                                  const AttachmentReader& attachments);

// Writes the text and its referenced files atomically (the files first). False when any of them
// cannot be written.
bool saveDesignText(const std::string& path, const Document& doc, BarNaming naming);
// Reads a text file and the files it references from the same folder.
DesignTextImport loadDesignText(const std::string& path, Document& doc, const MachineDefaults& defaults);

} // namespace kentra
