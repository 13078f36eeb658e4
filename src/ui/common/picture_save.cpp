/*
 * Chooses a file for a picture and writes the picture to it. askPictureSavePath creates the
 * program's bmp folder if needed and opens a save dialog at Noname1 with the bitmap filter
 * selected. choosePictureSave uses the window's chooser instead when one is set. The resulting
 * path and jpeg flag then go to savePictureBmpOrJpeg.
 */
#include "ui/common/picture_save.h"

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "ui/common/app_context.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kentra::ui {

bool askPictureSavePath(QWidget* parent, QString& path, bool& jpeg) {
    const QString bmpFilter = QStringLiteral("Bitmaps (*.bmp)");
    const QString jpgFilter = QStringLiteral("JPEG Image File (*.jpg)");
    const QString dir = pathText(programFile("bmp"));
    QDir().mkpath(dir);
    QString selected = bmpFilter;
    path = QFileDialog::getSaveFileName(parent, QString(), QDir(dir).filePath(QStringLiteral("Noname1")),
                                        bmpFilter + QStringLiteral(";;") + jpgFilter, &selected);
    if (path.isEmpty()) return false;
    jpeg = selected == jpgFilter;
    // A suffix is added only when the path has none, and it matches the chosen filter: Noname1
    // with JPEG becomes Noname1.jpg. A suffix the user typed is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    return true;
}

bool savePictureBmpOrJpeg(QWidget* parent, const TCorvanBitmap& picture, const QString& path, bool jpeg) {
    // An empty picture fails without writing anything and shows the same message as a failed
    // write.
    const bool ok = !picture.empty() &&
                    picture.SaveToFile(pathBytes(path), jpeg ? kFormatJpeg : kFormatBmp, jpeg ? 2 : 0);
    if (!ok) showMessage(parent, messageText(69), QMessageBox::Warning);
    return ok;
}

bool choosePictureSave(QWidget* parent, const PictureSaveChooser& chooser, QString& path, bool& jpeg) {
    if (!chooser) return askPictureSavePath(parent, path, jpeg);
    // The filter starts at 1, so a chooser that leaves it unchanged saves a bitmap.
    int filter = 1;
    if (!chooser(path, filter)) return false;
    jpeg = filter == 2;
    return true;
}

} // namespace kentra::ui
