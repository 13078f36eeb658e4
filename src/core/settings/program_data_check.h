#pragma once
// What start-up finds missing or damaged in the program directory. The program starts anyway and
// works with what it has; the desktop program shows these notes in one message.
#include <string>
#include <vector>

namespace kentra {

enum class ProgramDataIssue {
    LanguageFileMissing,   // the chosen language's file: English texts are used instead
    NoLanguageFile,        // not even the English file: captions stay empty
    ColourLibraryMissing,  // one of the four stored colour libraries: it stays empty
    ProgramFolderReadOnly, // settings and files kept there cannot be saved
    SettingsDamaged,       // a settings file that is not text: set aside, defaults used
    SettingsUnreadable,    // a settings file that cannot be read or set aside: defaults used
};

struct ProgramDataNote {
    ProgramDataIssue issue;
    std::string file;   // the file or folder concerned
    std::string keptAs; // SettingsDamaged: where the damaged file now is
    bool operator==(const ProgramDataNote&) const = default;
};

// "Message" index of an issue's text, and the English text used when no language file has it.
// The texts take the file as %1 and, for SettingsDamaged, the name it was kept under as %2.
int programDataMessageIndex(ProgramDataIssue issue);
const char* programDataBuiltInText(ProgramDataIssue issue);
// The heading above the notes.
inline constexpr int kProgramDataHeadingMessage = 135;
inline constexpr char kProgramDataHeadingText[] =
    "Some of the program's data is missing or damaged. The program works with what it has:";

// A settings file that cannot be settings text: control bytes other than tab, line breaks and the
// old end-of-file mark (a binary or half-overwritten file), or larger than any settings file.
bool settingsBytesDamaged(const std::vector<unsigned char>& bytes);

// Checks the settings files (the four ini files of the program directory and the given further
// files, such as the registry file) before anything reads them. A damaged file is renamed to
// NAME.damaged (kept for the user) so that the defaults are read and later saves start clean.
std::vector<ProgramDataNote> setAsideDamagedSettings(const std::string& programDir,
                                                     const std::vector<std::string>& furtherFiles = {});

// Language files, colour libraries and whether the program directory can be written.
std::vector<ProgramDataNote> checkProgramData(const std::string& programDir, const std::string& language);

// The text of one note from a "Message" text (the built-in English one when that is empty).
std::string programDataNoteText(const ProgramDataNote& note, const std::string& messageText);

} // namespace kentra
