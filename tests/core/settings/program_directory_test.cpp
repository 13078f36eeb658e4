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
    ProgramDirectory resolve() { return resolveProgramDirectory(exe, reg, env); }
};

} // namespace

TEST(ProgramDirectory, ShippedDataIsSeededIntoTheUserFolderNeverUsedInPlace) {
    // A writable build folder holding the data is still not where settings and designs go.
    Fixture f;
    ProgramDirectory d = f.resolve();
    EXPECT_EQ(d.path, f.user);
    EXPECT_EQ(d.source, ProgramDirectory::Source::UserFolder);
    EXPECT_EQ(f.reg.readString(kRegCommon, kRegDefaultDir), ""); // the default needs no record
    EXPECT_EQ(readFile(f.user + "/color/Textile.fcr"), "palette");
    EXPECT_FALSE(fs::exists(f.user + "/kentra")); // programs are not data

    // A file the user changed since is newer than the shipped one and survives a new seeding.
    writeFile(f.user + "/English.tdw", "[Common]\nLength=1\n0=Mine\n");
    fs::last_write_time(f.user + "/English.tdw",
                        fs::last_write_time(f.exe + "/English.tdw") + std::chrono::hours(1));
    // A shipped file newer than the user's copy replaces it, at the next start.
    writeFile(f.exe + "/color/Textile.fcr", "new palette");
    fs::last_write_time(f.exe + "/color/Textile.fcr",
                        fs::last_write_time(f.user + "/color/Textile.fcr") + std::chrono::hours(1));
    EXPECT_EQ(f.resolve().path, f.user);
    EXPECT_EQ(readFile(f.user + "/English.tdw"), "[Common]\nLength=1\n0=Mine\n");
    EXPECT_EQ(readFile(f.user + "/color/Textile.fcr"), "new palette");
}

TEST(ProgramDirectory, InstalledDataBesideTheProgramIsFound) {
    Fixture f;
    const std::string prefixBin = f.root / "usr/bin";
    writeFile(f.root / "usr/share/kentra/English.tdw", "[Common]\nLength=0\n");
    fs::create_directories(prefixBin);
    EXPECT_EQ(shippedDataFolder(prefixBin), f.root / "usr/share/kentra");
    EXPECT_EQ(resolveProgramDirectory(prefixBin, f.reg, f.env).path, f.user);
    EXPECT_TRUE(fs::exists(f.user + "/English.tdw"));
    EXPECT_EQ(shippedDataFolder(f.root / "nowhere"), "");
}

TEST(ProgramDirectory, RecordedFolderWinsOnlyWhenItHoldsTheData) {
    Fixture f;
    std::string other = f.root / "elsewhere";
    fs::create_directories(other);
    f.reg.writeString(kRegCommon, kRegDefaultDir, other);
    EXPECT_EQ(f.resolve().source, ProgramDirectory::Source::UserFolder); // stale record passed over

    writeFile(other + "/English.tdw", "");
    ProgramDirectory d = f.resolve();
    EXPECT_EQ(d.path, other);
    EXPECT_EQ(d.source, ProgramDirectory::Source::Registry);

    // A record of the per-user folder itself (earlier versions wrote one) still refreshes it.
    f.reg.writeString(kRegCommon, kRegDefaultDir, f.user);
    writeFile(f.exe + "/color/New.fcr", "added");
    EXPECT_EQ(f.resolve().source, ProgramDirectory::Source::UserFolder);
    EXPECT_EQ(readFile(f.user + "/color/New.fcr"), "added");
}

TEST(ProgramDirectory, WithoutAUserFolderTheShippedDataRemains) {
    Fixture f;
    EnvLookup none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    Registry closed;
    ProgramDirectory d = resolveProgramDirectory(f.exe, closed, none);
    EXPECT_EQ(d.path, f.exe);
    EXPECT_EQ(d.source, ProgramDirectory::Source::Fallback);
}

TEST(ProgramDirectory, PathsNameTheFoldersInTheProgramDirectory) {
    Fixture f;
    const ProgramPaths p = programPaths(f.user, f.reg);
    EXPECT_EQ(p.programDirectory, f.user);
    EXPECT_EQ(p.settingsFile, f.user + "/Environment.ini");
    EXPECT_EQ(p.registryFile, f.root / "config/Kentra/registry.ini");
    EXPECT_EQ(p.designFolder, f.user + "/tricot");
    EXPECT_EQ(p.uploadFolder, f.user + "/Upload");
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

    ProgramDirectory d = resolveProgramDirectory(bin, reg, env);
    EXPECT_EQ(d.source, ProgramDirectory::Source::UserFolder);
    EXPECT_EQ(readFile(d.path + "/English.tdw"), "[Common]\nLength=1\n0=OK\n");

    // Without a user folder the installed data is read where it is.
    const EnvLookup none = [](const std::string&) { return std::optional<std::string>(); };
    Registry bare;
    EXPECT_EQ(resolveProgramDirectory(bin, bare, none).path,
              shared);
}
