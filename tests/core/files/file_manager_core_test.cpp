// The file manager's folder listing, sorting, name rules, disk changes and remembered settings,
// on temporary folders built per test.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/files/file_manager_settings.h"
#include "core/files/file_operations.h"
#include "core/files/folder_listing.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>
#include "support/test_paths.h"

namespace fs = std::filesystem;
using namespace kentra;

namespace {

// Each test gets a fresh folder named by process id, suite and test. Different tests and parallel
// runs never meet in it, and remove_all clears anything left by an earlier crash.
class FileManagerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / ("kentra_fm_" + std::to_string(::getpid()) + "_" +
                                            info->test_suite_name() + "_" + info->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Creates missing parent folders, so nested test files need only one call.
    void write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The lookup answers only XDG_DATA_HOME and points it at root/share, so the trash lands inside
    // the test folder rather than the user's own.
    EnvLookup envWithData() const {
        const std::string data = (root / "share").string();
        return [data](const std::string& name) -> std::optional<std::string> {
            if (name == "XDG_DATA_HOME") return data;
            return std::nullopt;
        };
    }

    fs::path root;
};

// sortEntries reorders a list of indexes rather than the entries, so this turns an index order
// into names to compare.
std::vector<std::string> names(const std::vector<FileEntry>& entries, const std::vector<size_t>& order) {
    std::vector<std::string> out;
    for (size_t i : order) out.push_back(entries[i].name);
    return out;
}

} // namespace

TEST(FileManagerText, FilterMaskSizeAndDate) {
    // A filter string is description|mask pairs separated by bars.
    const auto one = parseFilter("Tricot Files(*.trc)|*.trc");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].description, "Tricot Files(*.trc)");
    EXPECT_EQ(one[0].mask, "*.trc");
    // A trailing description with no mask after it is dropped. A mask may join several patterns
    // with semicolons.
    const auto two = parseFilter("A|*.a|B|*.b;*.c|dangling");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].mask, "*.b;*.c");
    EXPECT_TRUE(parseFilter("").empty());

    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // Matching covers the whole name, ignores case, and treats ? as exactly one character. *.*
    // also matches a name with no dot. The last case has many stars and no possible match, and it
    // must still come back false.
    for (const Case& c :
         {Case{"a.trc", "*.trc", true}, Case{"OLD.TRC", "*.trc", true}, Case{"a.trc.bak", "*.trc", false},
          Case{"trc", "*.trc", false}, Case{"x.c", "*.b;*.c", true}, Case{"ab1.trc", "ab?.trc", true},
          Case{"ab.trc", "ab?.trc", false}, Case{"noext", "*.*", true},
          Case{"aaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false}}) {
        EXPECT_EQ(matchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
    }

    // Sizes are whole kilobytes rounded down: 1023 bytes give 0KB and 5 << 20 bytes give 5120KB.
    EXPECT_EQ(sizeText(1023), "0KB");
    EXPECT_EQ(sizeText(1024), "1KB");
    EXPECT_EQ(sizeText(5u << 20), "5120KB");
    // Dates carry no zero padding, and two spaces separate the day from the time.
    EXPECT_EQ(dateText({2024, 3, 5, 9, 7}), "2024-3-5  9:7");
    EXPECT_EQ(dateText({1999, 12, 31, 23, 59}), "1999-12-31  23:59");
}

TEST_F(FileManagerFolder, ListingTakesMatchingFilesOnly) {
    // Among the names ending .trc in any case, a hidden file and a folder are left out, as is the
    // .txt file; only the two plain files are listed.
    write(root / "b.trc", std::string(1023, 'x'));
    write(root / "A.TRC", std::string(2048, 'x'));
    write(root / "notes.txt", "x");
    write(root / ".hidden.trc", "x");
    fs::create_directories(root / "folder.trc");
    std::vector<FileEntry> entries;
    ASSERT_TRUE(listFolder(root.string(), "*.trc", entries));
    std::vector<size_t> order{0, 1};
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(names(entries, order), (std::vector<std::string>{"A.TRC", "b.trc"}));
    // b.trc holds 1023 bytes, which shows as 0KB.
    EXPECT_EQ(sizeText(entries[1].size), "0KB");
    EXPECT_TRUE(entries[0].hasDetails);
    EXPECT_GT(entries[0].modified.year, 2000);

    // A missing folder returns false and leaves the entry list empty.
    EXPECT_FALSE(listFolder((root / "missing").string(), "*.trc", entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(FileManagerFolder, DetailsGiveRemarkAndThumbnailOrBlank) {
    const std::string data = (kentra::test::testDataDir() + "/document/");
    // true asks for a thumbnail. The remark must equal the note field of the record that
    // readPreview reads from the same file.
    const FileDetails good = readFileDetails(data + "rich_v102.trc", true, {});
    ASSERT_EQ(good.status, ReadStatus::Ok);
    TCorvanBitmap preview;
    MainData record;
    ASSERT_TRUE(readPreview(data + "rich_v102.trc", &preview, record, {}).ok());
    EXPECT_EQ(good.remark, record.note);
    // The thumbnail has a fixed size and depth, and the sampled pixels match the stored preview
    // one for one.
    ASSERT_EQ(good.thumbnail.width(), kThumbnailWidth);
    ASSERT_EQ(good.thumbnail.height(), kThumbnailHeight);
    ASSERT_EQ(good.thumbnail.bits(), 24);
    for (int y : {0, 50, 99})
        for (int x : {0, 40, 79}) EXPECT_EQ(good.thumbnail.GetPixel(x, y), preview.GetPixel(x, y));

    EXPECT_TRUE(good.hasPicture);
    // A design saved before any simulation has an all-black preview: shown blank.
    Document fresh;
    fresh.startUp(MachineDefaults{});
    const std::string unsimulatedPath = (root / "new.trc").string();
    ASSERT_TRUE(saveDesign(unsimulatedPath, fresh, 0));
    const FileDetails unsimulated = readFileDetails(unsimulatedPath, true, {});
    EXPECT_EQ(unsimulated.status, ReadStatus::Ok);
    EXPECT_FALSE(unsimulated.hasPicture);
    // A design with no usable picture shows a white thumbnail.
    EXPECT_EQ(unsimulated.thumbnail.GetPixel(40, 50), 0xFFFFFFu);
    // An old file carries no preview: the thumbnail is made from its simulation picture.
    const FileDetails old = readFileDetails(data + "old_v50.trc", true, {});
    EXPECT_EQ(old.thumbnail.width(), kThumbnailWidth);

    // Damaged heads (a short file's preview is never trusted), a newer version and files that
    // are no design at all.
    const std::string bytes = read(data + "rich_v102.trc");
    std::string newer = bytes;
    newer[0] = 103;
    const std::map<std::string, std::string> broken = {{"short_head.trc", bytes.substr(0, 12000)},
                                                       {"cut_in_record.trc", bytes.substr(0, 25010)},
                                                       {"newer.trc", newer},
                                                       {"empty.trc", ""},
                                                       {"text.trc", std::string(1023, '\x7f')}};
    for (const auto& [name, content] : broken) write(root / name, content);
    std::vector<std::string> paths{(root / "missing.trc").string()};
    for (const auto& b : broken) paths.push_back((root / b.first).string());
    for (const std::string& path : paths) {
        const FileDetails d = readFileDetails(path, true, {});
        EXPECT_NE(d.status, ReadStatus::Ok) << path;
        EXPECT_TRUE(d.remark.empty()) << path;
        // Every failure still yields a full-size thumbnail, checked as white by sampling every
        // 997th byte, and an empty remark.
        ASSERT_EQ(d.thumbnail.width(), kThumbnailWidth) << path;
        for (size_t i = 0; i < d.thumbnail.pixelBytes(); i += 997)
            ASSERT_EQ(d.thumbnail.pixels()[i], 0xFF) << path;
    }
    // false skips the thumbnail (its width stays 0) but the remark is still read.
    const FileDetails plain = readFileDetails(data + "rich_v102.trc", false, {});
    EXPECT_EQ(plain.thumbnail.width(), 0);
    EXPECT_EQ(plain.remark, record.note);
}

TEST(FileManagerSort, ColumnsAndDirections) {
    std::vector<FileEntry> e(5);
    // The fields are name, size, modified date, whether the sub-items are known, and the remark.
    e[0] = {"c.trc", 1500, {2024, 1, 2, 10, 5}, true, CodePageText::fromBytes("beta")};
    e[1] = {"a.trc", 3000, {2023, 12, 31, 23, 59}, true, CodePageText::fromBytes("Zeta")};
    e[2] = {"b.trc", 1100, {2024, 1, 2, 9, 59}, true, CodePageText::fromBytes("alpha")};
    e[3] = {"B.trc", 0, {}, false, CodePageText::fromBytes("")}; // unreadable: no sub-items
    e[4] = {"d.trc", 10, {2024, 1, 2, 10, 5}, true, CodePageText::fromBytes("")};
    auto sorted = [&](int column, bool ascending) {
        std::vector<size_t> order{0, 1, 2, 3, 4};
        sortEntries(order, e, column, ascending);
        return names(e, order);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(sorted(kColumnName, true), (V{"B.trc", "a.trc", "b.trc", "c.trc", "d.trc"}));
    EXPECT_EQ(sorted(kColumnName, false), (V{"d.trc", "c.trc", "b.trc", "a.trc", "B.trc"}));
    // The two empty remarks come first in their input order, and Zeta sorts before alpha.
    EXPECT_EQ(sorted(kColumnRemark, true), (V{"B.trc", "d.trc", "a.trc", "b.trc", "c.trc"}));
    // 1500 and 1100 bytes are both "1KB": they keep their order.
    EXPECT_EQ(sorted(kColumnSize, true), (V{"B.trc", "d.trc", "c.trc", "b.trc", "a.trc"}));
    // The entry with no date comes first ascending and last descending. c and d share a date and
    // keep their input order in both directions.
    EXPECT_EQ(sorted(kColumnDate, true), (V{"B.trc", "a.trc", "b.trc", "c.trc", "d.trc"}));
    EXPECT_EQ(sorted(kColumnDate, false), (V{"c.trc", "d.trc", "b.trc", "a.trc", "B.trc"}));

    // Each column keeps its own direction flag: the first toggle gives true, and each later toggle
    // flips it.
    SortDirections d;
    EXPECT_TRUE(d.toggle(kColumnSize));
    EXPECT_FALSE(d.toggle(kColumnSize));
    EXPECT_TRUE(d.toggle(kColumnSize));
    EXPECT_TRUE(d.toggle(kColumnName)); // each column keeps its own flag

    // Index 7 points past the five entries and is dropped before sorting.
    std::vector<size_t> stale{7, 1, 0};
    sortEntries(stale, e, kColumnName, true);
    EXPECT_EQ(stale, (std::vector<size_t>{1, 0}));
}

// The trailing slash on the path must not change the result.
TEST_F(FileManagerFolder, DirectoryLinesShowPathThenSubfolders) {
    const fs::path here = root / "designs";
    for (const char* sub : {"b", "A", "c", ".cache"}) fs::create_directories(here / sub);
    write(here / "file.trc", "x");
    int current = -1;
    const auto lines = directoryLines(here.string() + "/", &current);
    ASSERT_GE(lines.size(), 4u);
    // The lines run from / down through each ancestor to the current folder, followed by its three
    // visible subfolders. So the current line is fourth from the end, and its index equals its
    // depth.
    ASSERT_EQ(size_t(current), lines.size() - 4);
    EXPECT_EQ(lines[0].path, "/");
    EXPECT_EQ(lines[size_t(current)].path, here.string());
    EXPECT_TRUE(lines[size_t(current)].open);
    EXPECT_EQ(lines[size_t(current)].depth, current);
    std::vector<std::string> subs;
    for (size_t i = size_t(current) + 1; i < lines.size(); ++i) {
        subs.push_back(lines[i].name);
        EXPECT_EQ(lines[i].depth, current + 1);
        EXPECT_FALSE(lines[i].open);
        EXPECT_EQ(lines[i].path, (here / lines[i].name).string());
    }
    // The hidden .cache folder and the plain file are left out, and the subfolders come back
    // sorted.
    EXPECT_EQ(subs, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_NE(diskSpaceText(here.string()).find("Current Free Spaces :  "), std::string::npos);
    // A folder that cannot be queried gives an empty text rather than zero figures.
    EXPECT_EQ(diskSpaceText((root / "missing").string()), "");
    // A language's own line takes the two figures in its places.
    const std::string korean = diskSpaceText(here.string(), "\xec\x97\xac\xec\x9c\xa0 %1 MB / %2 MB");
    EXPECT_EQ(korean.rfind("\xec\x97\xac\xec\x9c\xa0 ", 0), 0u) << korean;
    EXPECT_EQ(korean.find('%'), std::string::npos) << korean;
}

TEST(FileManagerNames, TypedNamesStayOneComponent) {
    struct Case {
        std::string name;
        NameCheck want;
    };
    // Spaces and non-ASCII bytes pass. Dot names, either slash, an embedded NUL and a tab are
    // rejected, and names are limited to 255 bytes.
    for (const Case& c :
         {Case{"abc.trc", NameCheck::Ok}, Case{"with space.trc", NameCheck::Ok},
          Case{"\xb0\xa1.trc", NameCheck::Ok}, Case{"", NameCheck::Empty},
          Case{".", NameCheck::BadCharacters}, Case{"..", NameCheck::BadCharacters},
          Case{"../x.trc", NameCheck::BadCharacters}, Case{"a/b", NameCheck::BadCharacters},
          Case{"..\\x", NameCheck::BadCharacters}, Case{"/etc", NameCheck::BadCharacters},
          Case{std::string("a\0b", 3), NameCheck::BadCharacters}, Case{"tab\there", NameCheck::BadCharacters},
          Case{std::string(255, 'n'), NameCheck::Ok}, Case{std::string(256, 'n'), NameCheck::TooLong}}) {
        EXPECT_EQ(checkTypedName(c.name), c.want) << c.name;
    }
    // childPath returns an empty string for any name that would leave the folder.
    EXPECT_EQ(childPath("/d", "x.trc"), "/d/x.trc");
    EXPECT_EQ(childPath("/d", "../x.trc"), "");
}

TEST_F(FileManagerFolder, RenameNeverReplacesAndStaysInFolder) {
    write(root / "a.trc", "A");
    write(root / "b.trc", "B");
    write(root / "Other.trc", "O");
    const std::string f = root.string();

    // An existing name blocks a rename even when it differs only in case. The checks below confirm
    // that no refusal touched the files.
    EXPECT_EQ(renameInFolder(f, "a.trc", "b.trc"), FileOpResult::Exists);
    EXPECT_EQ(renameInFolder(f, "a.trc", "OTHER.TRC"), FileOpResult::Exists);
    EXPECT_EQ(renameInFolder(f, "a.trc", "../escaped.trc"), FileOpResult::BadName);
    EXPECT_EQ(renameInFolder(f, "a.trc", "sub/x.trc"), FileOpResult::BadName);
    // A source name that leaves the folder is reported as not found rather than as a bad name.
    EXPECT_EQ(renameInFolder(f, "../a.trc", "x.trc"), FileOpResult::NotFound);
    EXPECT_EQ(renameInFolder(f, "gone.trc", "x.trc"), FileOpResult::NotFound);
    EXPECT_EQ(read(root / "a.trc"), "A");
    EXPECT_EQ(read(root / "b.trc"), "B");
    EXPECT_FALSE(fs::exists(root.parent_path() / "escaped.trc"));

    EXPECT_EQ(renameInFolder(f, "a.trc", "c.trc"), FileOpResult::Ok);
    EXPECT_EQ(read(root / "c.trc"), "A");
    // Changing only the case of a file's own name is allowed, even though the case-insensitive
    // check would find the file itself.
    EXPECT_EQ(renameInFolder(f, "Other.trc", "other.trc"), FileOpResult::Ok); // its own case change
    EXPECT_EQ(read(root / "other.trc"), "O");
    // Returns the name as spelled on disk, or an empty string when no file matches.
    EXPECT_EQ(existingNameNoCase(f, "C.TRC"), "c.trc");
    EXPECT_EQ(existingNameNoCase(f, "none.trc"), "");

    fs::create_directories(root / "dir" / "inner");
    std::string moved;
    // The optional out pointer receives the folder's new full path.
    EXPECT_EQ(renameFolder((root / "dir").string(), "renamed", &moved), FileOpResult::Ok);
    EXPECT_EQ(moved, (root / "renamed").string());
    EXPECT_TRUE(fs::is_directory(root / "renamed" / "inner"));
    // A folder cannot take the name of an existing sibling file, and the filesystem root cannot be
    // renamed.
    EXPECT_EQ(renameFolder((root / "renamed").string(), "c.trc"), FileOpResult::Exists);
    EXPECT_EQ(renameFolder((root / "renamed").string(), ".."), FileOpResult::BadName);
    EXPECT_EQ(renameFolder("/", "x"), FileOpResult::Refused);
    EXPECT_EQ(renameFolder((root / "c.trc").string(), "x"), FileOpResult::NotFound);

    // Creation refuses a name that already exists in any case, as well as names with separators or
    // dots.
    EXPECT_EQ(makeFolder(f, "new"), FileOpResult::Ok);
    EXPECT_TRUE(fs::is_directory(root / "new"));
    EXPECT_EQ(makeFolder(f, "NEW"), FileOpResult::Exists);
    EXPECT_EQ(makeFolder(f, "x/y"), FileOpResult::BadName);
    EXPECT_EQ(makeFolder(f, ".."), FileOpResult::BadName);
    EXPECT_FALSE(fs::exists(root / "x"));
}

TEST_F(FileManagerFolder, DeletingMovesToTheTrash) {
    const EnvLookup env = envWithData();
    const fs::path trash = root / "share" / "Trash";
    EXPECT_EQ(trashFolder(env), trash.string());
    write(root / "work" / "my design.trc", "first");
    write(root / "work" / "sub" / "deep.trc", "deep");

    // The freedesktop trash layout is used: the content goes under files, and a .trashinfo under
    // info records the original path with the space written as %20.
    ASSERT_EQ(moveToTrash((root / "work" / "my design.trc").string(), env, 0), FileOpResult::Ok);
    EXPECT_FALSE(fs::exists(root / "work" / "my design.trc"));
    EXPECT_EQ(read(trash / "files" / "my design.trc"), "first");
    const std::string info = read(trash / "info" / "my design.trc.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + (root / "work").string() + "/my%20design.trc\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);

    // A second file of the same name takes a new trash name; the first stays restorable.
    write(root / "work" / "my design.trc", "second");
    // A second file of the same name is stored as .2 and gets its own info file.
    ASSERT_EQ(moveToTrash((root / "work" / "my design.trc").string(), env), FileOpResult::Ok);
    EXPECT_EQ(read(trash / "files" / "my design.trc"), "first");
    EXPECT_EQ(read(trash / "files" / "my design.trc.2"), "second");
    EXPECT_TRUE(fs::exists(trash / "info" / "my design.trc.2.trashinfo"));

    // A folder moves whole, contents included, without anything being deleted.
    ASSERT_EQ(moveToTrash((root / "work" / "sub").string(), env), FileOpResult::Ok);
    EXPECT_EQ(read(trash / "files" / "sub" / "deep.trc"), "deep");

    EXPECT_EQ(moveToTrash((root / "work" / "gone.trc").string(), env), FileOpResult::NotFound);
    // Refused are the filesystem root, every folder that holds the trash, and the trash's own
    // files folder.
    EXPECT_EQ(moveToTrash("/", env), FileOpResult::Refused);
    EXPECT_EQ(moveToTrash((root / "share").string(), env), FileOpResult::Refused);
    EXPECT_EQ(moveToTrash(root.string(), env), FileOpResult::Refused);
    EXPECT_EQ(moveToTrash((trash / "files").string(), env), FileOpResult::Refused);
    EXPECT_TRUE(fs::is_directory(root / "work"));
}

// If the chosen line is the current folder or one of its ancestors, the current folder is what
// gets deleted.
TEST(FileManagerFolders, TreeDeleteNeverTakesAParent) {
    struct Case {
        const char* line;
        const char* current;
        const char* want;
    };
    for (const Case& c :
         {Case{"/d/designs/old", "/d/designs", "/d/designs/old"},
          Case{"/d/designs", "/d/designs", "/d/designs"}, Case{"/d", "/d/designs", "/d/designs"},
          Case{"/", "/d/designs", "/d/designs"},
          // A name merely occurring in the path is no parent.
          Case{"/d/designs/d", "/d/designs", "/d/designs/d"}, Case{"/d/des", "/d/designs", "/d/des"}}) {
        EXPECT_EQ(folderToDelete(c.line, c.current), c.want) << c.line;
    }
}

TEST_F(FileManagerFolder, SettingsRoundTripWithDefaults) {
    const std::string program = root.string();
    IniFile empty;
    // Defaults put the folder at program/tricot and centre an 800 by 600 form on a 1920 by 1080
    // screen: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
    const FileManagerSettings d = readFileManagerSettings(empty, program, 1920, 1080, 800, 600);
    EXPECT_EQ(d.directoryName, (root / "tricot").string());
    EXPECT_EQ(d.formLeft, 560);
    EXPECT_EQ(d.formTop, 240);
    EXPECT_EQ(d.formWidth, 800);
    EXPECT_EQ(d.formHeight, 600);
    EXPECT_EQ(d.viewType, kLargeView);
    EXPECT_FALSE(d.compressCheck);

    IniFile ini((root / "Main.ini").string());
    FileManagerSettings s = d;
    s.directoryName = "/some/where";
    s.directoryIndex = 3;
    s.compressCheck = true;
    s.formLeft = -20;
    s.formWidth = 1000;
    s.viewType = kReportView;
    s.filter = 1;
    // Values written to Main.ini come back unchanged, a negative left position included.
    ASSERT_TRUE(writeFileManagerSettings(ini, s));
    const FileManagerSettings back =
        readFileManagerSettings(IniFile((root / "Main.ini").string()), program, 1920, 1080, 800, 600);
    EXPECT_EQ(back.directoryName, "/some/where");
    EXPECT_EQ(back.directoryIndex, 3);
    EXPECT_TRUE(back.compressCheck);
    EXPECT_EQ(back.formLeft, -20);
    EXPECT_EQ(back.formWidth, 1000);
    EXPECT_EQ(back.viewType, kReportView);
    EXPECT_EQ(back.filter, 1);

    IniFile bad;
    // An out-of-range view type, a width below the minimum and a negative index fall back to the
    // large view, 800 and 0.
    bad.parse("[filemanager]\nViewType=7\nFormWidth=10\nDirectoryIndex=-4\n");
    const FileManagerSettings clamped = readFileManagerSettings(bad, program, 1920, 1080, 800, 600);
    EXPECT_EQ(clamped.viewType, kLargeView);
    EXPECT_EQ(clamped.formWidth, 800);
    EXPECT_EQ(clamped.directoryIndex, 0);

    // A vanished folder falls back to the designs' folder, made on first use.
    EXPECT_EQ(folderToShow((root / "gone").string(), program), (root / "tricot").string());
    EXPECT_TRUE(fs::is_directory(root / "tricot"));
    EXPECT_EQ(folderToShow(program, program), program);
    // With an empty folder, the result is the program path given, even when that path does not
    // exist.
    EXPECT_EQ(folderToShow("", (root / "no" / "such").string()), (root / "no" / "such").string());
}
