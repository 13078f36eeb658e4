#pragma once
// Sending pictures out of the program: the clipboard and the printer.
#include <QImage>
#include <QString>

#include "core/imaging/corvan_bitmap.h"

class QPrinter;

namespace kentra {

// Puts width x height pixels from the picture's top left on the clipboard as a device-independent
// picture (24-bit colour); -1 takes the picture's own size, pixels past it are black. Nothing
// happens while the picture's drawing surface is out or the picture is empty.
void CopyToClipboard(const TCorvanBitmap& pic, int width = -1, int height = -1);
void CopyToClipboard(const QImage& image);

// Prints the picture at pixelsPerInch over as many pages as it needs (see computePrintLayout).
// Method 2 draws each tile straight from the picture; methods 0 and 1 draw it from a tile picture
// at (1, 1). Uses `printer` as set up by the caller (a print dialog, a PDF file) or the default
// printer. False when the picture's surface is out, nothing fits on a page or the printer fails.
bool PrintPicture(TCorvanBitmap& pic, const QString& title, int copies, int method, double pixelsPerInch,
                  QPrinter* printer = nullptr);

} // namespace kentra
