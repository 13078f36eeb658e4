#include "core/settings/program_directory.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kentra;
using kentra::test::fakeEnvironment;
using kentra::test::readFile;
using kentra::test::TempFolder;
using kentra::test::writeFile;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    TempFolder root;
    EnvLookup env = fakeEnvironment(root.path());
    std::string exe = root / "bin";
    std::string user = root / "data/kentra";
    Registry reg;

    Fixture() {
        writeFile(exe + "/English.tdw", "[Common]\nLength=1\n0=OK\n");
        writeFile(exe + "/color/Textile.fcr", "palette");
        writeFile(exe + "/kentra", "program");
        fs::permissions(exe + "/kentra", fs::perms::owner_exec, fs::perm_options::add);
        reg.openDefault(env);
    }
    ProgramDirectory resolve(bool exeWritable) {
        return resolveProgramDirectory(exe, reg, env,
                                       [exeWritable](const std::string&) { return exeWritable; });
    }
};

} // namespace

TEST(ProgramDirectory, WritableExecutableFolderWithDataIsUsedAsIs) {
    Fixture f;
    ProgramDirectory d = f.resolve(true);
    EXPECT_EQ(d.path, f.exe);
    EXPECT_EQ(d.source, ProgramDirectory::Source::Executable);
    EXPECT_EQ(f.reg.readString(kRegCommon, kRegDefaultDir), ""); // nothing recorded
    EXPECT_FALSE(fs::exists(f.user));
}

TEST(ProgramDirectory, RecordedFolderWinsOnlyWhenItHoldsTheData) {
    Fixture f;
    std::string other = f.root / "elsewhere";
    fs::create_directories(other);
    f.reg.writeString(kRegCommon, kRegDefaultDir, other);
    EXPECT_EQ(f.resolve(true).source, ProgramDirectory::Source::Executable); // stale record passed over

    writeFile(other + "/English.tdw", "");
    ProgramDirectory d = f.resolve(true);
    EXPECT_EQ(d.path, other);
    EXPECT_EQ(d.source, ProgramDirectory::Source::Registry);
}

TEST(ProgramDirectory, ReadOnlyInstallIsSeededIntoTheUserFolder) {
    Fixture f;
    ProgramDirectory d = f.resolve(false);
    EXPECT_EQ(d.path, f.user);
    EXPECT_EQ(d.source, ProgramDirectory::Source::UserFolder);
    EXPECT_EQ(f.reg.readString(kRegCommon, kRegDefaultDir), f.user);
    EXPECT_EQ(readFile(f.user + "/color/Textile.fcr"), "palette");
    EXPECT_FALSE(fs::exists(f.user + "/kentra")); // programs are not data

    // A file the user changed since is newer than the shipped one and survives a new seeding.
    writeFile(f.user + "/English.tdw", "[Common]\nLength=1\n0=Mine\n");
    fs::last_write_time(f.user + "/English.tdw",
                        fs::last_write_time(f.exe + "/English.tdw") + std::chrono::hours(1));
    // A shipped file newer than the user's copy replaces it.
    writeFile(f.exe + "/color/Textile.fcr", "new palette");
    fs::last_write_time(f.exe + "/color/Textile.fcr",
                        fs::last_write_time(f.user + "/color/Textile.fcr") + std::chrono::hours(1));
    EXPECT_TRUE(seedDataFolder(f.exe, f.user));
    EXPECT_EQ(readFile(f.user + "/English.tdw"), "[Common]\nLength=1\n0=Mine\n");
    EXPECT_EQ(readFile(f.user + "/color/Textile.fcr"), "new palette");

    // Later starts find the recorded folder.
    EXPECT_EQ(f.resolve(false).source, ProgramDirectory::Source::Registry);
}

TEST(ProgramDirectory, WithoutDataAnywhereTheExecutableFolderRemains) {
    Fixture f;
    fs::remove(f.exe + "/English.tdw");
    ProgramDirectory d = f.resolve(true);
    EXPECT_EQ(d.path, f.exe);
    EXPECT_EQ(d.source, ProgramDirectory::Source::Fallback);
    EXPECT_EQ(f.reg.readString(kRegCommon, kRegDefaultDir), "");
}

TEST(ProgramDirectory, InstalledProgramFindsItsDataBesideTheBinFolder) {
    // bin/ holds only the programs; the data sits in share/kentra/ of the same prefix.
    TempFolder root;
    const EnvLookup env = fakeEnvironment(root.path());
    const std::string bin = root / "prefix/bin", shared = root / "prefix/share/kentra";
    writeFile(bin + "/kentra", "program");
    writeFile(shared + "/English.tdw", "[Common]\nLength=1\n0=OK\n");
    Registry reg;
    reg.openDefault(env);
    EXPECT_EQ(installedDataDirectory(bin), shared);
    EXPECT_EQ(installedDataDirectory(shared), "");

    ProgramDirectory d = resolveProgramDirectory(bin, reg, env, [](const std::string&) { return false; });
    EXPECT_EQ(d.source, ProgramDirectory::Source::UserFolder);
    EXPECT_EQ(readFile(d.path + "/English.tdw"), "[Common]\nLength=1\n0=OK\n");

    // Without a user folder the installed data is read where it is.
    const EnvLookup none = [](const std::string&) { return std::optional<std::string>(); };
    Registry bare;
    EXPECT_EQ(resolveProgramDirectory(bin, bare, none, [](const std::string&) { return false; }).path,
              shared);
}
