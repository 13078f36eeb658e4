/*
 * Reads and writes the program's settings in ini files found in the program folder by a
 * case-insensitive name. Each function opens the file anew through openSettingsFile and keeps
 * nothing between calls. Values read are clamped into usable ranges, and empty strings fall back
 * to defaults.
 */
#include "core/settings/environment_settings.h"

#include <algorithm>
#include <cmath>

namespace kentra {

using namespace settings;

std::string settingsFilePath(const std::string& programDir, const char* fileName) {
    return findFileNoCase(programDir, fileName);
}

IniFile openSettingsFile(const std::string& programDir, const char* fileName) {
    return IniFile(settingsFilePath(programDir, fileName));
}

// Missing keys keep MachineDefaults' own values. bar is clamped to 1..6 and course to 1..5000,
// while gauge, cpc and width are kept at least 1; e.g. a stored bar of 9 reads as 6. cpc and width
// are read as whole numbers.
MachineDefaults readMachineDefaults(const IniFile& ini) {
    MachineDefaults m;
    m.bar = std::clamp(ini.readInteger(kMain, kBar, m.bar), 1, 6);
    m.course = std::clamp(ini.readInteger(kMain, kCourse, m.course), 1, 5000);
    m.gauge = std::max(ini.readInteger(kMain, kGauge, m.gauge), 1);
    m.cpc = std::max(ini.readInteger(kMain, kCpc, int(m.cpc)), 1);
    m.width = std::max(ini.readInteger(kMain, kWidth, int(m.width)), 1);
    m.velMaxWidth =
        std::clamp(ini.readInteger(kEnvironment, kVelMaxWidth, kDefaultVelMaxWidth), 1, kMaxVelMaxWidth);
    return m;
}

EnvironmentSettings readEnvironmentSettings(const IniFile& ini, const std::string& defaultFontName) {
    EnvironmentSettings s;
    s.language = ini.readString(kEnvironment, kLanguage, kDefaultLanguage);
    // An empty stored language falls back to the default just as a missing one does; the font name
    // does the same below.
    if (s.language.empty()) s.language = kDefaultLanguage;
    s.machine = readMachineDefaults(ini);
    // Mirrors the machine's already clamped value.
    s.velMaxWidth = s.machine.velMaxWidth;
    s.layerMode = barNamingOf(ini.readInteger(kEnvironment, kLayerMode, 0));
    s.fontName = ini.readString(kFont, kFontName, defaultFontName);
    if (s.fontName.empty()) s.fontName = defaultFontName;
    return s;
}

EnvironmentSettings readEnvironmentSettings(const std::string& programDir,
                                            const std::string& defaultFontName) {
    return readEnvironmentSettings(openSettingsFile(programDir, kEnvironmentIni), defaultFontName);
}

namespace {

// Non-finite values give 0; others drop their fraction toward zero and are clamped to int range,
// e.g. 12.9 gives 12, -3.7 gives -3 and 1e12 gives 2147483647.
int truncated(double v) {
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

bool writeMachineSettings(IniFile& ini, const MachineDefaults& m) {
    // Automatic saving is off while the six values are set, so they reach the file through the
    // single save() below, whose result is returned.
    ini.setAutoSave(false);
    ini.writeInteger(kMain, kBar, m.bar);
    ini.writeInteger(kMain, kCourse, m.course);
    ini.writeInteger(kMain, kGauge, m.gauge);
    ini.writeInteger(kMain, kCpc, truncated(m.cpc));
    ini.writeInteger(kMain, kWidth, truncated(m.width));
    ini.writeInteger(kMain, kVelMaxWidth2, m.velMaxWidth);
    ini.setAutoSave(true);
    return ini.save();
}

bool writeMachineSettings(const std::string& programDir, const MachineDefaults& machine) {
    IniFile ini = openSettingsFile(programDir, kEnvironmentIni);
    return writeMachineSettings(ini, machine);
}

bool writeLanguage(const std::string& programDir, const std::string& language) {
    return openSettingsFile(programDir, kEnvironmentIni).writeString(kEnvironment, kLanguage, language);
}

bool writeVelMaxWidth(const std::string& programDir, int velMaxWidth) {
    return openSettingsFile(programDir, kEnvironmentIni)
        .writeInteger(kEnvironment, kVelMaxWidth, velMaxWidth);
}

bool writeLayerMode(const std::string& programDir, BarNaming naming) {
    return openSettingsFile(programDir, kEnvironmentIni)
        .writeInteger(kEnvironment, kLayerMode, storedBarNaming(naming));
}

bool writeFontName(const std::string& programDir, const std::string& fontName) {
    return openSettingsFile(programDir, kEnvironmentIni).writeString(kFont, kFontName, fontName);
}

BarNaming readLayerMode(const std::string& programDir) {
    return barNamingOf(
        openSettingsFile(programDir, kEnvironmentIni).readInteger(kEnvironment, kLayerMode, 0));
}

bool readCaptureVisible(const std::string& programDir) {
    return openSettingsFile(programDir, kMainIni).readBool(kCapture, kCaptureVisible, true);
}

bool writeCaptureVisible(const std::string& programDir, bool visible) {
    return openSettingsFile(programDir, kMainIni).writeBool(kCapture, kCaptureVisible, visible);
}

int readSimulationThreads(const std::string& programDir) {
    const int n =
        openSettingsFile(programDir, kEnvironmentIni).readInteger(kSimulationSection, kSimulationThreads, 0);
    // Negative counts become 0, and counts are capped at 64.
    return n < 0 ? 0 : std::min(n, 64);
}

int readAutosaveMinutes(const IniFile& environmentIni) {
    const int n = environmentIni.readInteger(kAutosave, kAutosaveMinutes, kDefaultAutosaveMinutes);
    // Negative minutes fall back to the default and larger ones are capped at kMaxAutosaveMinutes;
    // 0 is kept as stored.
    return n < 0 ? kDefaultAutosaveMinutes : std::min(n, kMaxAutosaveMinutes);
}

int readAutosaveMinutes(const std::string& programDir) {
    return readAutosaveMinutes(openSettingsFile(programDir, kEnvironmentIni));
}

bool readLiveSimulation(const std::string& programDir) {
    return openSettingsFile(programDir, kEnvironmentIni).readBool(kSimulationSection, kSimulationLive, true);
}

bool writeLiveSimulation(const std::string& programDir, bool live) {
    return openSettingsFile(programDir, kEnvironmentIni).writeBool(kSimulationSection, kSimulationLive, live);
}

} // namespace kentra
