#pragma once
// Draws a page model with QPainter onto a printer, a PDF writer or an image, scaling the report
// page's coordinates to the device. Texts stay texts on a PDF; pictures go in at full resolution.
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include "core/printing/page_model.h"

class QPainter;
class QPrinter;

namespace kentra {

// The faces of the sheets: both carry Hangul. Mono is the fixed-pitch one core lays out with.
QFont printFont(FontFace face, bool bold);

// Draws page `page` of the printout into `target` (device coordinates of the painter).
void renderPrintPage(QPainter& painter, const Printout& p, int page, const QRectF& target);

// Every page onto the printer, the printer set to the printout's orientation and A4 when it has
// no paper size of its own. False when the printer cannot be started.
bool printPrintout(const Printout& p, QPrinter& printer);

// An A4 PDF of every page, written through a temporary file so a failed save keeps the old file.
bool savePrintoutPdf(const Printout& p, const QString& path, QString* error = nullptr);

// One page as a picture at `dpi` (96 gives report pixels one to one).
QImage renderPrintPageImage(const Printout& p, int page, double dpi = 96);

} // namespace kentra
