// Settings and language files: any text parses, writes back to a text that parses to the same
// content, and every reader built on it (machine and environment settings, print settings, file
// manager settings, capture calibration, language tables) takes whatever values it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/capture/capture_calibration.h"
#include "core/files/file_manager_settings.h"
#include "core/printing/print_settings.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "core/settings/string_table.h"

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Settings and language files are a few kilobytes; longer inputs only slow the search.
    if (size > 65536) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.setAutoSave(false);
    ini.parse(text);
    IniFile again;
    again.setAutoSave(false);
    again.parse(ini.text());
    if (again.text() != ini.text()) __builtin_trap();
    for (const std::string& s : ini.sections())
        for (const std::string& k : ini.keys(s)) {
            if (!ini.keyExists(s, k)) __builtin_trap();
            ini.readInteger(s, k, 0);
            ini.readFloat(s, k, 0);
            ini.readBool(s, k, false);
        }
    readEnvironmentSettings(ini, "Sans");
    readMachineDefaults(ini);
    readPrintSettings(ini);
    readFileManagerSettings(ini, "/nonexistent", 1920, 1080, 800, 600);
    CaptureCalibration::read(ini);
    TStringTable table;
    table.load(ini, IniFile{}, "Message");
    return 0;
}
