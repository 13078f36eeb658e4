/*
 * Reads and writes the print window's four choices in the Printer section of an ini file. It also
 * derives which controls those choices enable, and maps a style and data pair to the index of its
 * report page.
 */
#include "core/printing/print_settings.h"

#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"

namespace kentra {

PrintSettings readPrintSettings(const IniFile& ini) {
    PrintSettings s;
    // A stored value outside lo..hi gives the fallback, so an Option of 9 reads back as 1.
    auto read = [&](const char* key, int lo, int hi, int fallback) {
        const int v = ini.readInteger(settings::kPrinter, key, fallback);
        return v < lo || v > hi ? fallback : v;
    };
    s.style = read(settings::kPrinterStyle, 0, 2, 0);
    s.data = read(settings::kPrinterData, 0, 6, 0);
    s.chain = read(settings::kPrinterChain, 0, 1, 0);
    s.option = read(settings::kPrinterOption, 1, 8, 1);
    return s;
}

bool writePrintSettings(IniFile& ini, const PrintSettings& s) {
    // Each write is attempted even after an earlier one fails. The result is true only when all
    // four succeed.
    bool ok = ini.writeInteger(settings::kPrinter, settings::kPrinterStyle, s.style);
    ok = ini.writeInteger(settings::kPrinter, settings::kPrinterData, s.data) && ok;
    ok = ini.writeInteger(settings::kPrinter, settings::kPrinterChain, s.chain) && ok;
    ok = ini.writeInteger(settings::kPrinter, settings::kPrinterOption, s.option) && ok;
    return ok;
}

PrintControls printControls(int style, int data, int barCount, bool elMode) {
    PrintControls c;
    c.data = style == 2;
    c.courseData = c.data && elMode;
    c.option = style == 2 && data == 2;
    // Bar buttons are enabled only together with the image options, and only for the first
    // barCount of the six: barCount 4 enables buttons 1 to 4.
    for (int k = 0; k < 6; ++k) c.bars[size_t(k)] = c.option && k < barCount;
    return c;
}

int reportIndexOf(int style, int data) {
    if (style == 0) return 0;
    if (style == 1) return 1;
    // Data is clamped to 0..6, so the standard style gives 2..8, below kReportCount. Any style
    // other than 0 or 1 counts as standard.
    return 2 + (data < 0 ? 0 : data > 6 ? 6 : data);
}

} // namespace kentra
