#pragma once
// Output of the colour windows: chip sheets rendered into pictures and printed as one job, and
// pictures of a view saved in the export formats.
#include "core/colour/colour_chart.h"
#include "core/imaging/corvan_bitmap.h"

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

class QPrinter;
class QWidget;

namespace kentra::ui {

// Pixels per inch of printed chip sheets.
constexpr double kChipSheetPixelsPerInch = 150.0;

// Sets up the printer for a job: the print dialog, or this function when set (tests). False cancels.
using ColourPrinterSetup = std::function<bool(QWidget* parent, QPrinter& printer)>;
extern ColourPrinterSetup colourPrinterSetup;

// Paints sheet `sheet` of the lines into pic (made at the layout's size, white): the title, the
// heading ("Page %d" of the sheet's first line when heading is empty) and the labelled chips.
bool renderChipSheet(TCorvanBitmap& pic, const ChipSheetLayout& layout, const std::vector<ChipLine>& lines,
                     int sheet, const QString& title, const QString& heading = {});

// Prints every sheet of the lines as one job through PrintPicture, a sheet per printed page.
// False when the job was cancelled, there is nothing to print or the printer failed.
// sheetHeading, when given, makes the heading of each sheet (0-based) instead of "Page %d".
bool printChipSheets(QWidget* parent, const QString& jobTitle, const QString& title,
                     const std::vector<ChipLine>& lines, int chipsPerLine, bool large,
                     const std::function<QString(int sheet)>& sheetHeading = {});

// The export formats: "Windows Bitmap (*.bmp)" .. and the format code of a file name's extension
// (0 when it has none of them).
QStringList pictureFormatFilters();
int pictureFormatOf(const QString& fileName);

// Asks for a file name (the save dialog, or this function when set: tests); empty cancels.
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
extern PictureFileChooser pictureFileChooser;

// Saves the image in the format its file name's extension names; a name without one of the
// known extensions is saved as a Windows bitmap with ".bmp" added. False when cancelled or failed
// (a failure is told with "Message" 69).
bool savePictureAs(QWidget* parent, const QImage& image, const QString& suggested);

} // namespace kentra::ui
