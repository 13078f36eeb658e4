#pragma once
// The settings files of the program directory: their names and keys, and the typed reads and
// writes the main window and the environment window make.
#include "core/document/bar_naming.h"
#include "core/document/machine_defaults.h"
#include "core/settings/ini_file.h"

#include <string>

namespace kentra {

namespace settings {

// Files.
inline constexpr char kEnvironmentIni[] = "Environment.ini";
inline constexpr char kMainIni[] = "Main.ini";
inline constexpr char kYarnDesignIni[] = "YarnDesign.ini";
inline constexpr char kColorLibraryIni[] = "ColorLibrary.ini";

// Environment.ini
inline constexpr char kEnvironment[] = "Environment";
inline constexpr char kLanguage[] = "Language";
inline constexpr char kVelMaxWidth[] = "VelMaxWidth";
inline constexpr char kLayerMode[] = "LayerMode";
inline constexpr char kFont[] = "Font";
inline constexpr char kFontName[] = "Name";
inline constexpr char kMain[] = "Main";
inline constexpr char kBar[] = "Bar";
inline constexpr char kCourse[] = "Course";
inline constexpr char kGauge[] = "Gauge";
inline constexpr char kCpc[] = "Cpc";
inline constexpr char kWidth[] = "Width";
inline constexpr char kVelMaxWidth2[] = "VelMaxWidth2";
inline constexpr char kPrinter[] = "Printer";
inline constexpr char kPrinterStyle[] = "Style";
inline constexpr char kPrinterData[] = "Data";
inline constexpr char kPrinterChain[] = "Chain";
inline constexpr char kPrinterOption[] = "Option";
inline constexpr char kPrinterMethod[] = "Method";
inline constexpr char kSimulationSection[] = "Simulation";
inline constexpr char kSimulationThreads[] = "Threads";
inline constexpr char kSimulationLive[] = "Live";
inline constexpr char kAutosave[] = "Autosave";
inline constexpr char kAutosaveMinutes[] = "Minutes";
inline constexpr int kDefaultAutosaveMinutes = 2;
// A day: a longer interval is no autosave in practice and would overflow a timer in milliseconds.
inline constexpr int kMaxAutosaveMinutes = 1440;

// Main.ini
inline constexpr char kCapture[] = "Capture";
inline constexpr char kCaptureVisible[] = "Visible";
inline constexpr char kCaptureUmPerDot[] = "UM/DOT";
inline constexpr char kCaptureMagnification[] = "MAGNIFICATION";
inline constexpr char kCaptureResWidth[] = "RES_WIDTH";
inline constexpr char kCaptureTuning[] = "TUNING";
inline constexpr char kFileManager[] = "FileManager";
inline constexpr char kYarnTable[] = "YarnTable";
inline constexpr char kDirectoryName[] = "DirectoryName";
inline constexpr char kDirectoryIndex[] = "DirectoryIndex";
inline constexpr char kCompressCheck[] = "CompressCheck";
inline constexpr char kFormLeft[] = "FormLeft";
inline constexpr char kFormTop[] = "FormTop";
inline constexpr char kFormWidth[] = "FormWidth";
inline constexpr char kFormHeight[] = "FormHeight";
inline constexpr char kFilter[] = "Filter";
inline constexpr char kViewType[] = "ViewType";

// YarnDesign.ini
inline constexpr char kForm[] = "Form";
inline constexpr char kLeft[] = "Left";
inline constexpr char kTop[] = "Top";

// ColorLibrary.ini
inline constexpr char kPantoneColor[] = "PantoneColor";
inline constexpr char kUserDTPColor[] = "UserDTPColor";
inline constexpr char kFileName[] = "FileName";
inline constexpr char kDefaultPantoneBook[] = "PANTONE f + h paper.pcl";

// Defaults.
inline constexpr char kDefaultLanguage[] = "English";
inline constexpr int kDefaultVelMaxWidth = 150;
// Widest chart the settings may ask for; the environment window offers 150, 300 and 600.
inline constexpr int kMaxVelMaxWidth = 2400;

} // namespace settings

// The path of a settings file of the program directory (any letter case of an existing file).
std::string settingsFilePath(const std::string& programDir, const char* fileName);
// Reads a settings file of the program directory (missing = empty); writes save at once.
IniFile openSettingsFile(const std::string& programDir, const char* fileName);

// Environment.ini as read at start-up.
struct EnvironmentSettings {
    std::string language = settings::kDefaultLanguage;
    int velMaxWidth = settings::kDefaultVelMaxWidth;
    BarNaming layerMode = BarNaming::Layer;
    std::string fontName; // [Font] "Name"; defaultFontName when missing or empty
    MachineDefaults machine;
};

// Every value falls back to its default. Machine values out of what a design can hold are
// brought into range (bars 1..6, courses 1..5000, gauge, course density and width at least 1,
// needle columns 1..kMaxVelMaxWidth), so a damaged file cannot start an impossible design.
EnvironmentSettings readEnvironmentSettings(const std::string& programDir,
                                            const std::string& defaultFontName);
EnvironmentSettings readEnvironmentSettings(const IniFile& environmentIni,
                                            const std::string& defaultFontName);
// Only the [Main] machine values (MainData re-initialisation on New).
MachineDefaults readMachineDefaults(const IniFile& environmentIni);

// Written at exit: "Bar", "Course", "Gauge" as they are, "Cpc" and "Width" truncated toward zero,
// and "VelMaxWidth2". Returns false when the file could not be saved.
bool writeMachineSettings(const std::string& programDir, const MachineDefaults& machine);
bool writeMachineSettings(IniFile& environmentIni, const MachineDefaults& machine);

// The environment window's writes.
bool writeLanguage(const std::string& programDir, const std::string& language);
bool writeVelMaxWidth(const std::string& programDir, int velMaxWidth);
bool writeLayerMode(const std::string& programDir, BarNaming naming);
bool writeFontName(const std::string& programDir, const std::string& fontName);
BarNaming readLayerMode(const std::string& programDir);

// Main.ini [Capture] "Visible": whether the capture window starts normal (default true).
bool readCaptureVisible(const std::string& programDir);
bool writeCaptureVisible(const std::string& programDir, bool visible);

// Environment.ini [Simulation] "Threads": threads that draw a simulation, 0 (the default, also
// for anything unreadable) following the machine; at most 64.
int readSimulationThreads(const std::string& programDir);

// Environment.ini [Autosave] "Minutes": minutes between recovery copies, 0 for none (default 2;
// anything unreadable or negative gives the default, at most a day).
int readAutosaveMinutes(const IniFile& environmentIni);
int readAutosaveMinutes(const std::string& programDir);

// Environment.ini [Simulation] "Live": whether the simulation follows every edit (default on).
bool readLiveSimulation(const std::string& programDir);
bool writeLiveSimulation(const std::string& programDir, bool live);

} // namespace kentra
