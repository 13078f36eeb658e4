#pragma once
// The main window's "Upload" command: confirm, ask for the address, write the summary and the two
// pictures into the design's upload folder and post them to the design server.
#include "core/upload/design_upload.h"

#include <QString>
#include <functional>

class QWidget;

namespace kentra {
struct Document;
class TCorvanBitmap;
} // namespace kentra

namespace kentra::ui {

// Asks for the upload address (pre-filled); returns false when the box was cancelled.
using UploadUrlPrompt = std::function<bool(QWidget* parent, QString& url)>;
// Installs a replacement for the address box (tests); an empty function restores the real one.
// Returns the previous one.
UploadUrlPrompt setUploadUrlPrompt(UploadUrlPrompt prompt);

struct UploadSources {
    const Document* doc = nullptr;
    std::string programDir;
    const TCorvanBitmap* chartBand = nullptr; // null: the chart picture stays black
    NearestColourName nearestName;            // empty: no colour names
};

// The command on the given sources; every outcome is shown in a message box. Returns true only
// when the server accepted the upload.
bool runUpload(QWidget* parent, const UploadSources& sources, int timeoutMs = 30000);

// The command on the open design: the chart window's band, the simulation picture and the DTP
// colour library window's nearest colour when that window exists.
void Upload1Click(QWidget* parent, const Document& doc);

} // namespace kentra::ui
