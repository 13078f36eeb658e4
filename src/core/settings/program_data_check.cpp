/*
 * Checks the program directory's data at start-up and returns notes for the user.
 * setAsideDamagedSettings renames settings files that are too large, hold control bytes or failed
 * to read to a ".damaged" name. It reports each as kept or unreadable, and must run before the
 * settings are read for the defaults to apply. checkProgramData reports a missing language file,
 * missing colour libraries and a program folder that cannot be written. programDataNoteText builds
 * a note's text from the given message or, when that is empty, the built-in text.
 */
#include "core/settings/program_data_check.h"

#include "core/colour/colour_library.h"
#include "core/io/file_io.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "core/settings/program_directory.h"
#include "core/settings/string_table.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kentra {

namespace fs = std::filesystem;

namespace {

// No settings file of the program comes near this; a larger one is not ours.
constexpr uint64_t kMaxSettingsBytes = 4u << 20;

} // namespace

// Each issue has its own message index; a value outside the enumeration gives 0.
int programDataMessageIndex(ProgramDataIssue issue) {
    switch (issue) {
    case ProgramDataIssue::LanguageFileMissing:
        return 136;
    case ProgramDataIssue::NoLanguageFile:
        return 137;
    case ProgramDataIssue::ColourLibraryMissing:
        return 138;
    case ProgramDataIssue::ProgramFolderReadOnly:
        return 139;
    case ProgramDataIssue::SettingsDamaged:
        return 140;
    case ProgramDataIssue::SettingsUnreadable:
        return 141;
    }
    return 0;
}

// %1 is the file or folder of the note; %2, the kept name, appears only in the damaged-settings
// text.
const char* programDataBuiltInText(ProgramDataIssue issue) {
    switch (issue) {
    case ProgramDataIssue::LanguageFileMissing:
        return "The language file %1 is missing; English texts are shown.";
    case ProgramDataIssue::NoLanguageFile:
        return "No language file was found in %1; the windows show no captions.";
    case ProgramDataIssue::ColourLibraryMissing:
        return "The colour library %1 is missing; its colours cannot be chosen.";
    case ProgramDataIssue::ProgramFolderReadOnly:
        return "The program folder %1 cannot be written; settings and files kept there will not be saved.";
    case ProgramDataIssue::SettingsDamaged:
        return "The settings file %1 was damaged and has been kept as %2; the default settings are used.";
    case ProgramDataIssue::SettingsUnreadable:
        return "The settings file %1 cannot be read; the default settings are used.";
    }
    return "";
}

bool settingsBytesDamaged(const std::vector<unsigned char>& bytes) {
    // Bytes of 0x80 and above pass, so UTF-8 text is accepted, but one NUL byte marks the whole
    // file damaged.
    if (bytes.size() > kMaxSettingsBytes) return true;
    for (unsigned char c : bytes)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != 0x1A) return true;
    return false;
}

std::vector<ProgramDataNote> setAsideDamagedSettings(const std::string& programDir,
                                                     const std::vector<std::string>& furtherFiles) {
    std::vector<std::string> files;
    // The four fixed settings files are looked up without regard to case, only when a program
    // directory is given. Further files are taken as given, and empty ones are skipped.
    if (!programDir.empty())
        for (const char* name : {settings::kEnvironmentIni, settings::kMainIni, settings::kYarnDesignIni,
                                 settings::kColorLibraryIni})
            files.push_back(findFileNoCase(programDir, name));
    for (const std::string& f : furtherFiles)
        if (!f.empty()) files.push_back(f);

    std::vector<ProgramDataNote> notes;
    for (const std::string& path : files) {
        std::vector<uint8_t> bytes;
        const ReadStatus r = readWholeFile(path, bytes, kMaxSettingsBytes);
        // A missing file is not a problem, since its settings take their defaults.
        if (r == ReadStatus::NotFound) continue;
        if (r == ReadStatus::Ok && !settingsBytesDamaged(bytes)) continue;
        std::error_code ec;
        // A damaged file, or any read failure other than CannotOpen, is set aside. So is a
        // CannotOpen path that is still a regular file. A CannotOpen path that is not a regular
        // file is only reported as unreadable.
        if (r != ReadStatus::CannotOpen || fs::is_regular_file(path, ec)) {
            // Too large or not text: out of the way, so the defaults are read and saved cleanly.
            const std::string kept = path + ".damaged";
            // An older kept copy is removed first, so the rename does not fail on an existing
            // target.
            fs::remove(kept, ec);
            if (std::rename(path.c_str(), kept.c_str()) == 0) {
                notes.push_back({ProgramDataIssue::SettingsDamaged, path, kept});
                continue;
            }
        }
        // Reached when the file could not be renamed or is not a regular file; no kept name is
        // given.
        notes.push_back({ProgramDataIssue::SettingsUnreadable, path, {}});
    }
    return notes;
}

std::vector<ProgramDataNote> checkProgramData(const std::string& programDir, const std::string& language) {
    std::vector<ProgramDataNote> notes;
    std::error_code ec;
    const std::string fallback = languageFilePath(programDir, kFallbackLanguage);
    const std::string chosen = languageFilePath(programDir, language);
    // At most one language note: the missing chosen file names that file when the fallback exists,
    // otherwise the directory is reported.
    if (!fs::is_regular_file(chosen, ec)) {
        if (fs::is_regular_file(fallback, ec))
            notes.push_back({ProgramDataIssue::LanguageFileMissing, chosen, {}});
        else
            notes.push_back({ProgramDataIssue::NoLanguageFile, programDir, {}});
    }
    // Each missing library of the four gives its own note.
    for (const char* name : {ColourLibraries::kStandardFile, ColourLibraries::kTextileFile,
                             ColourLibraries::kThousandFile, ColourLibraries::kPtTextileFile}) {
        const std::string path = ColourFolderPath(programDir, name);
        if (!fs::is_regular_file(path, ec))
            notes.push_back({ProgramDataIssue::ColourLibraryMissing, path, {}});
    }
    if (!isWritableFolder(programDir))
        notes.push_back({ProgramDataIssue::ProgramFolderReadOnly, programDir, {}});
    return notes;
}

std::string programDataNoteText(const ProgramDataNote& note, const std::string& messageText) {
    const std::string pattern = messageText.empty() ? programDataBuiltInText(note.issue) : messageText;
    // One pass, so a "%2" inside a file name stays as it is.
    std::string text;
    // Only %1 and %2 are replaced; any other '%' is copied. Substituted text is never scanned
    // again, so a file "a%2.ini" keeps its "%2".
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            text += pattern[i + 1] == '1' ? note.file : note.keptAs;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

} // namespace kentra
