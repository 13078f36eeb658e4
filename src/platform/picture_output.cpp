/*
 * Sends pictures to the clipboard and the printer. The picture clipboard overload views the
 * picture through toQImage, crops or pads it to the asked size and passes it to the QImage
 * overload, which converts it to RGB888 before it reaches the system clipboard. Printing splits
 * the picture into page-sized tiles with computePrintLayout and draws one tile per page.
 */
#include "platform/picture_output.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include "core/imaging/print_tiling.h"
#include "platform/picture_qimage.h"

namespace kentra {

void CopyToClipboard(const QImage& image) {
    if (image.isNull()) return;
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setImage(image.convertToFormat(QImage::Format_RGB888));
}

void CopyToClipboard(const TCorvanBitmap& pic, int width, int height) {
    if (pic.empty() || pic.dcInUse()) return;
    // A negative size falls back to the picture's own: width -1 on a 640-pixel-wide picture copies
    // 640 columns.
    if (width < 0) width = pic.width();
    if (height < 0) height = pic.height();
    if (width < 1 || height < 1) return;
    // copy() fills what lies outside the picture with zero, i.e. black.
    CopyToClipboard(toQImage(pic).copy(0, 0, width, height));
}

bool PrintPicture(TCorvanBitmap& pic, const QString& title, int copies, int method, double pixelsPerInch,
                  QPrinter* printer) {
    QPrinter own(QPrinter::HighResolution);
    QPrinter& p = printer ? *printer : own;
    p.setDocName(title);
    p.setCopyCount(std::max(1, copies));
    const int dpi = p.resolution();
    const QRect printable = p.pageLayout().paintRectPixels(dpi);
    PrintLayout layout;
    if (!computePrintLayout(pic.width(), pic.height(), pixelsPerInch, dpi, dpi, printable.width(),
                            printable.height(), layout))
        return false;
    // The surface is held until the function returns; if it is already out, the print fails before
    // the printer is started.
    auto surface = pic.GetDC();
    if (!surface) return false;
    const QImage src = toQImage(pic);
    QPainter painter;
    if (!painter.begin(&p)) return false;
    // Colour-on-colour stretching: every printed dot takes the nearest picture pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    bool first = true;
    for (const PrintTile& t : layout.tiles) {
        // Every tile after the first starts a new page; a failed page break ends the painter and
        // reports failure.
        if (!first && !p.newPage()) {
            painter.end();
            return false;
        }
        first = false;
        const QRect from(t.x, t.y, t.width, t.height);
        if (method == 2) {
            painter.drawImage(QRect(0, 0, t.printedWidth, t.printedHeight), src, from);
        } else {
            // Other methods copy the tile out first and place it one device pixel in from the
            // page's top left.
            const QImage tile = src.copy(from);
            painter.drawImage(QRect(1, 1, t.printedWidth, t.printedHeight), tile);
        }
    }
    return painter.end();
}

} // namespace kentra
