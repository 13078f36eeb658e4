/*
 * Turns lists of labelled colour chips into sheet pictures and prints them, and saves a view
 * picture in one of the export formats. printChipSheets asks the printer for its page, derives the
 * sheet size from it, renders each sheet with renderChipSheet and stacks them into one tall bitmap
 * for PrintPicture. The kFormats table feeds both the save dialog's filters and the extension
 * lookup, so an entry added there appears in both. colourPrinterSetup and pictureFileChooser start
 * empty, and when set they replace the print dialog and the save dialog.
 */
#include "ui/colour/colour_output.h"

#include "core/imaging/image_files.h"
#include "core/imaging/print_tiling.h"
#include "platform/picture_output.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

namespace kentra::ui {

ColourPrinterSetup colourPrinterSetup;
PictureFileChooser pictureFileChooser;

namespace {

// One export format: the name shown in the filter, the extension without its dot, and the code
// handed to savePictureFile.
struct FormatEntry {
    const char* name;
    const char* extension;
    int code;
};
const FormatEntry kFormats[] = {
    {"Windows Bitmap", "bmp", kFormatBmp},
    {"JPEG", "jpg", kFormatJpeg},
    {"Macintosh PICT", "pct", kFormatPict},
    {"PC Paintbrush", "pcx", kFormatPcx},
    {"Portable Network Graphics", "png", kFormatPng},
    {"Photoshop", "psd", kFormatPsd},
    {"Sun Raster", "ras", kFormatSunRaster},
    {"Targa", "tga", kFormatTarga},
    {"TIFF", "tif", kFormatTiff},
};

// The pixel size never drops below 6, so a very small layout still draws text of at least that
// height.
QFont sheetFont(int pixelHeight, bool bold = false) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(std::max(6, pixelHeight));
    f.setBold(bold);
    return f;
}

} // namespace

bool renderChipSheet(TCorvanBitmap& pic, const ChipSheetLayout& l, const std::vector<ChipLine>& lines,
                     int sheet, const QString& title, const QString& heading) {
    // pic is created afresh at the layout size with 24 bits and painted white, so anything it held
    // before is lost.
    if (!pic.Create(l.width, l.height, nullptr, 24)) return false;
    pic.FillRect(0xFFFFFF, 0, 0, l.width, l.height);
    PicturePainter pp(pic);
    if (!pp.isActive()) return false;
    QPainter& p = pp.painter();
    p.setRenderHint(QPainter::TextAntialiasing);
    const size_t first = size_t(sheet) * size_t(l.linesPerSheet);
    // The title band is split into two halves, with the bold title at six tenths of a half and the
    // heading at five tenths. A titleHeight of 100 gives half 50 and fonts of 30 and 25 pixels.
    const int half = l.titleHeight / 2;
    p.setPen(Qt::black);
    p.setFont(sheetFont(half * 6 / 10, true));
    p.drawText(QRect(l.margin, l.margin, l.width - 2 * l.margin, half), Qt::AlignCenter, title);
    p.setFont(sheetFont(half * 5 / 10));
    // A given heading wins. Otherwise the sheet shows the page of its first line, and a sheet past
    // the end of the lines gets no heading.
    const QString head = !heading.isEmpty()     ? heading
                         : first < lines.size() ? QStringLiteral("Page %1").arg(lines[first].page)
                                                : QString();
    p.drawText(QRect(l.margin, l.margin + half, l.width - 2 * l.margin, half), Qt::AlignCenter, head);
    const QFont labelFont = sheetFont(std::min(l.chipHeight / 2, l.textHeight), true);
    const QFont codeFont = sheetFont(l.textHeight * 8 / 10);
    // The last sheet may hold fewer lines, because the loop also stops at the end of the list.
    for (int i = 0; i < l.linesPerSheet && first + size_t(i) < lines.size(); ++i) {
        const ChipLine& line = lines[first + size_t(i)];
        const PixelRect lr = l.labelRect(i);
        p.setFont(labelFont);
        p.setPen(Qt::black);
        p.drawText(QRect(lr.left, lr.top, lr.width(), lr.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   designText(line.label));
        p.setFont(codeFont);
        // Chips beyond chipsPerLine in a line are not drawn.
        for (size_t c = 0; c < line.chips.size() && int(c) < l.chipsPerLine; ++c) {
            const PixelRect r = l.chipRect(i, int(c));
            const QRect chip(r.left, r.top, r.width(), r.height());
            p.fillRect(chip, toQColor(line.chips[c].color));
            p.setPen(QColor(64, 64, 64));
            // Shrinking the rectangle by one pixel keeps the outline's right and bottom edges on
            // the filled chip.
            p.drawRect(chip.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            // The code sits under the chip, widened by half the gap on each side, and a longer
            // code is cut with an ellipsis so that neighbouring codes do not overlap.
            const QRect text(r.left - l.gap / 2, r.bottom, r.width() + l.gap, l.textHeight);
            const QString code = QFontMetrics(codeFont).elidedText(designText(line.chips[c].code),
                                                                   Qt::ElideRight, text.width());
            p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, code);
        }
    }
    return true;
}

bool printChipSheets(QWidget* parent, const QString& jobTitle, const QString& title,
                     const std::vector<ChipLine>& lines, int chipsPerLine, bool large,
                     const std::function<QString(int sheet)>& sheetHeading) {
    // An empty list returns before any dialog is shown.
    if (lines.empty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    if (colourPrinterSetup) {
        if (!colourPrinterSetup(parent, printer)) return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    // Sheets take exactly one page's worth of picture pixels, so the picture printing splits the
    // job at sheet boundaries.
    const int dpi = printer.resolution();
    const QRect printable = printer.pageLayout().paintRectPixels(dpi);
    PrintLayout page;
    // A 1 by 1 layout at kChipSheetPixelsPerInch within the printable area is computed only for
    // its tile size, which becomes the width and height of every sheet.
    if (!computePrintLayout(1, 1, kChipSheetPixelsPerInch, dpi, dpi, printable.width(), printable.height(),
                            page))
        return false;
    const ChipSheetLayout l = layoutChipSheet(page.tileWidth, page.tileHeight, chipsPerLine, large);
    const int sheets = l.sheetCount(lines.size());
    TCorvanBitmap all;
    // All sheets are stacked top to bottom in one bitmap, sheet s at y = s * l.height, so that one
    // PrintPicture call makes the single job.
    if (!all.Create(l.width, l.height * sheets, nullptr, 24)) return false;
    for (int s = 0; s < sheets; ++s) {
        TCorvanBitmap sheet;
        // A sheet that fails to render cancels the whole print.
        if (!renderChipSheet(sheet, l, lines, s, title, sheetHeading ? sheetHeading(s) : QString()))
            return false;
        all.Blit(0, s * l.height, l.width, l.height, sheet, 0, 0);
    }
    return PrintPicture(all, jobTitle, 1, 2, kChipSheetPixelsPerInch, &printer);
}

QStringList pictureFormatFilters() {
    QStringList filters;
    for (const FormatEntry& f : kFormats)
        filters << QStringLiteral("%1 (*.%2)").arg(QLatin1String(f.name), QLatin1String(f.extension));
    return filters;
}

// Only the text after the last dot counts, folded to lower case, so "Chart.Final.TIF" gives the
// TIFF code. "jpeg" and "tiff" are also accepted for JPEG and TIFF.
int pictureFormatOf(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    for (const FormatEntry& f : kFormats)
        if (ext == QLatin1String(f.extension) || (f.code == kFormatJpeg && ext == QLatin1String("jpeg")) ||
            (f.code == kFormatTiff && ext == QLatin1String("tiff")))
            return f.code;
    return 0;
}

bool savePictureAs(QWidget* parent, const QImage& image, const QString& suggested) {
    QString name = pictureFileChooser
                       ? pictureFileChooser(parent, suggested)
                       : QFileDialog::getSaveFileName(parent, QString(), suggested,
                                                      pictureFormatFilters().join(QStringLiteral(";;")));
    if (name.isEmpty()) return false;
    int code = pictureFormatOf(name);
    // A name with no known extension gets ".bmp" appended, so "chart" becomes "chart.bmp" and
    // "chart.gif" becomes "chart.gif.bmp", and it is saved as a Windows bitmap.
    if (code == 0) {
        name += QStringLiteral(".bmp");
        code = kFormatBmp;
    }
    // The image is converted to 24-bit RGB before it is copied into the bitmap, whatever format it
    // came in.
    TCorvanBitmap pic;
    // A failed save is told, never taken for one that worked.
    if (!fromQImage(image.convertToFormat(QImage::Format_RGB888), pic) ||
        !savePictureFile(pic, pathBytes(name), code, 0)) {
        showMessage(parent, messageText(69), QMessageBox::Warning);
        return false;
    }
    return true;
}

} // namespace kentra::ui
