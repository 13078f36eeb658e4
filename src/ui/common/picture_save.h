#pragma once
// The "Save" command of the picture windows (chart, design view, simulation, viewer): a Windows
// bitmap or a JPEG in the program's "bmp" folder.
#include <QString>
#include <functional>

class QWidget;
namespace kentra {
class TCorvanBitmap;
}

namespace kentra::ui {

// Asks for the file; true with the path (extension completed) and whether JPEG was chosen.
bool askPictureSavePath(QWidget* parent, QString& path, bool& jpeg);
// A window's hook for choosing the file without a dialog (filter 1 bitmap, 2 JPEG), as tests set it.
using PictureSaveChooser = std::function<bool(QString& path, int& filter)>;
// The hook when it is set, else the dialog.
bool choosePictureSave(QWidget* parent, const PictureSaveChooser& chooser, QString& path, bool& jpeg);
// Writes the picture as a bitmap or as a JPEG of the encoder's best quality; "Message" 69 when
// it cannot be written.
bool savePictureBmpOrJpeg(QWidget* parent, const TCorvanBitmap& picture, const QString& path, bool jpeg);

} // namespace kentra::ui
