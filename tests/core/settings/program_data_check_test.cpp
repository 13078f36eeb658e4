// Start-up with program data missing or damaged: what is found, and that damaged settings make
// way for the defaults.
#include "core/settings/environment_settings.h"
#include "core/settings/program_data_check.h"
#include "core/settings/program_directory.h"
#include "core/settings/string_table.h"
#include "settings_test_support.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace kentra::test {
namespace {

namespace fs = std::filesystem;

void copyShippedData(const TempFolder& dir) {
    fs::copy(dataDir(), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

bool has(const std::vector<ProgramDataNote>& notes, ProgramDataIssue issue, const std::string& fileEnd = {}) {
    return std::any_of(notes.begin(), notes.end(), [&](const ProgramDataNote& n) {
        return n.issue == issue && n.file.size() >= fileEnd.size() &&
               n.file.compare(n.file.size() - fileEnd.size(), fileEnd.size(), fileEnd) == 0;
    });
}

TEST(ProgramDataCheck, ShippedDataIsComplete) {
    TempFolder dir;
    copyShippedData(dir);
    for (const char* language : {"English", "Korean", "Chinese"})
        EXPECT_TRUE(checkProgramData(dir.path(), language).empty()) << language;
    EXPECT_TRUE(setAsideDamagedSettings(dir.path()).empty());
}

TEST(ProgramDataCheck, MissingLanguageFilesAndColourLibraries) {
    TempFolder dir;
    copyShippedData(dir);
    fs::remove(dir / "Korean.tdw");
    fs::remove(dir / "color/Thousand.ptc");
    auto notes = checkProgramData(dir.path(), "Korean");
    EXPECT_TRUE(has(notes, ProgramDataIssue::LanguageFileMissing, "/Korean.tdw"));
    EXPECT_TRUE(has(notes, ProgramDataIssue::ColourLibraryMissing, "/color/Thousand.ptc"));
    EXPECT_EQ(notes.size(), 2u);
    // The windows then read the English texts.
    TStringTable korean, english;
    ASSERT_TRUE(korean.load(dir.path(), "Korean", "Message"));
    ASSERT_TRUE(english.load(dir.path(), "English", "Message"));
    EXPECT_FALSE(korean.text(69).empty());
    EXPECT_EQ(korean.text(69), english.text(69));

    fs::remove(dir / "English.tdw");
    fs::remove_all(dir / "color");
    notes = checkProgramData(dir.path(), "Korean");
    EXPECT_TRUE(has(notes, ProgramDataIssue::NoLanguageFile));
    EXPECT_EQ(std::count_if(
                  notes.begin(), notes.end(),
                  [](const ProgramDataNote& n) { return n.issue == ProgramDataIssue::ColourLibraryMissing; }),
              4);
    // The texts of the notes still read without any language file.
    for (const ProgramDataNote& n : notes) {
        const std::string text = programDataNoteText(n, {});
        EXPECT_NE(text.find(n.file), std::string::npos) << text;
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
    }
}

TEST(ProgramDataCheck, ReadOnlyProgramFolder) {
    TempFolder dir;
    copyShippedData(dir);
    fs::permissions(dir.path(), fs::perms(0555));
    // A privileged user writes through any folder mode: the check runs as nobody then.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        const auto notes = checkProgramData(dir.path(), "English");
        ::_exit(notes.size() == 1 && has(notes, ProgramDataIssue::ProgramFolderReadOnly) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProgramDataCheck, DamagedSettingsAreSetAsideForTheDefaults) {
    TempFolder dir;
    const std::string binary("[Main]\nBar=4\n\0\x01\x02\xff garbage", 26);
    writeFile(dir / "Environment.ini", binary);
    writeFile(dir / "Main.ini", "[Capture]\r\nVisible=0\r\n\x1a"); // an old end-of-file mark is fine
    writeFile(dir / "registry.ini", std::string(5u << 20, 'x'));
    fs::create_directories(dir / "YarnDesign.ini"); // not a file at all

    const auto notes = setAsideDamagedSettings(dir.path(), {dir / "registry.ini", dir / "absent.ini"});
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], (ProgramDataNote{ProgramDataIssue::SettingsDamaged, dir / "Environment.ini",
                                         dir / "Environment.ini.damaged"}));
    // A folder in the settings file's place is left alone.
    EXPECT_EQ(notes[1], (ProgramDataNote{ProgramDataIssue::SettingsUnreadable, dir / "YarnDesign.ini", {}}));
    EXPECT_EQ(notes[2].issue, ProgramDataIssue::SettingsDamaged);
    EXPECT_EQ(notes[2].file, dir / "registry.ini");
    // The damaged file is kept byte for byte; the settings read are the defaults.
    EXPECT_EQ(readFile(dir / "Environment.ini.damaged"), binary);
    EXPECT_FALSE(fs::exists(dir / "Environment.ini"));
    EXPECT_EQ(readEnvironmentSettings(dir.path(), "Sans").machine.bar, MachineDefaults{}.bar);
    EXPECT_TRUE(fs::exists(dir / "Main.ini"));
    fs::remove(dir / "YarnDesign.ini");
    EXPECT_TRUE(setAsideDamagedSettings(dir.path()).empty());

    const std::string text = programDataNoteText(notes[0], "%1 -> %2");
    EXPECT_EQ(text, dir / "Environment.ini" + " -> " + dir / "Environment.ini.damaged");
}

// Seeding the per-user program folder on a full disk: a file is copied whole or not at all, so no
// cut-off copy stays behind looking like the user's own newer file.
TEST(ProgramDataCheck, SeedingOnAFullDiskLeavesNoCutOffCopy) {
    TempFolder dir;
    const std::string user = dir / "user";
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{20000, 20000};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(seedDataFolder(dataDir(), user) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    int whole = 0;
    for (const auto& e : fs::recursive_directory_iterator(user)) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), user);
        EXPECT_EQ(readFile(e.path().string()), readFile((fs::path(dataDir()) / rel).string())) << rel;
        ++whole;
    }
    EXPECT_GT(whole, 0);
    EXPECT_TRUE(seedDataFolder(dataDir(), user));
    EXPECT_EQ(readFile(dir / "user/English.tdw"), readFile(dataDir() + "/English.tdw"));
}

} // namespace
} // namespace kentra::test
