// Every save path of the program under the faults a user meets: a full disk (a file size limit in a
// child process, with SIGXFSZ ignored so the write fails as on a full disk), a read-only folder, a
// folder that has gone, and a target that is a folder. Each save must report failure, keep the
// previous file byte for byte and leave no temporary file behind.
#include "core/colour/colour_library.h"
#include "core/colour/dtp_color_book.h"
#include "core/colour/palette.h"
#include "core/colour/user_color_library.h"
#include "core/design_text/design_text.h"
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/io/file_io.h"
#include "core/lapping/lapping_text.h"
#include "core/production/composition.h"
#include "core/production/cost.h"
#include "core/settings/ini_file.h"
#include "core/upload/design_upload.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_file.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace kentra {
namespace {

using SaveFn = std::function<bool(const std::string& path)>;

// One row of the table: name labels failures through SCOPED_TRACE, fileName is the name the save
// gets inside the test folder, and save returns true when the save reports success. makesFolder is
// set only on the upload row and only changes what the FolderGone case expects.
struct SavePath {
    std::string name;
    std::string fileName;
    SaveFn save;
    // The upload makes its own folder under the program folder, so a missing folder is not a fault.
    bool makesFolder = false;
};

// Reads the whole file as bytes. A path that cannot be opened gives an empty string, which never
// equals kPrevious, so a lost or emptied file still fails the comparison.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Names are kept in a sorted set so two listings compare with ==. The error_code overload makes a
// missing or unreadable folder give an empty set instead of throwing.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
    return names;
}

// The fixtures are read once; every save path writes a real document of its kind.
struct Fixtures {
    Document design;
    TCorvanBitmap picture;
    TCorvanBitmap palettePicture;
    TYarnData yarnDesign;
    TDTPColorBook book;
    std::vector<TUserColorRecord> userColours;
    std::unique_ptr<TStandardColor> library;

    // A load that fails is reported by EXPECT and construction carries on, so every later row
    // still runs against whatever was read.
    Fixtures() {
        const std::string data = test::testDataDir();
        EXPECT_TRUE(openDesign(test::examplesDir() + "/locknit.trc", design, MachineDefaults{}).ok());
        refreshYarnUses(design);
        // Noise, so no format can compress the picture into a few bytes.
        picture.Create(48, 40, nullptr, 24);
        // A fixed seed gives the same noise on every run. Each step is seed × 1664525 + 1013904223
        // modulo 2^32, and since >> binds tighter than &, (seed >> 8) & 0xFFFFFF keeps bits 8 to
        // 31 as the 24-bit colour.
        uint32_t seed = 12345;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                picture.SetPixel(x, y, seed >> 8 & 0xFFFFFF);
            }
        // The same size at 8 bits per pixel, so every picture format is also written from a
        // palette picture; no pixels are set on it.
        palettePicture.Create(48, 40, nullptr, 8);
        EXPECT_EQ(readYarnDesign(yarnDesign, data + "/yarn/generated_v411.yan"), ReadStatus::Ok);
        EXPECT_EQ(loadColorBook(data + "/colour/sample_book_v500.pcl", book), ReadStatus::Ok);
        EXPECT_EQ(loadUserColorLibrary(data + "/colour/sample.ucl", userColours), ReadStatus::Ok);
        library = std::make_unique<TStandardColor>();
        std::vector<uint8_t> bytes;
        EXPECT_EQ(readWholeFile(data + "/colour/sample_standard.cvc", bytes), ReadStatus::Ok);
        library->LoadFromBytes(bytes.data(), bytes.size());
    }
};

// One Fixtures for the whole process, built on the first call. savePaths() is called in the parent
// before any fork, so each child inherits the loaded data and never reads the fixture files
// itself.
Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// Builds the table: 14 named rows plus two for each of the nine picture formats, 32 in all. The
// lambdas hold f by reference, which stays valid because the Fixtures object is static.
std::vector<SavePath> savePaths() {
    Fixtures& f = fixtures();
    std::vector<SavePath> rows = {
        {"design", "a.trc", [&f](const std::string& p) { return saveDesign(p, f.design, 0); }},
        {"design compressed", "b.trc", [&f](const std::string& p) { return saveDesign(p, f.design, 2); }},
        {"design text", "a.ktd", [&f](const std::string& p) { return saveDesignText(p, f.design, BarNaming::Layer); }},
        {"cost", "a.cst",
         [&f](const std::string& p) { return saveCostFile(p, f.design.cost) == ReadStatus::Ok; }},
        {"palette", "a.fcr", [](const std::string& p) { return TPalette().SaveToFile(p); }},
        {"yarn", "a.yn",
         [](const std::string& p) { return saveYarnFile(p, createDefaultYarn()) == ReadStatus::Ok; }},
        {"yarn design", "a.yan",
         [&f](const std::string& p) {
             // Works on a copy, so whatever the writer does to its argument, the shared fixture
             // stays as read for later rows and later calls.
             TYarnData d = f.yarnDesign;
             return writeYarnDesign(d, p) == ReadStatus::Ok;
         }},
        {"layer file", "a.lay",
         [](const std::string& p) {
             return writeLayerFile(p, {"1-0/1-2//", "2-3/1-0//", "1-0/2-3//", "4-5/3-2//"}) == ReadStatus::Ok;
         }},
        {"user colour library", "a.ucl",
         [&f](const std::string& p) { return saveUserColorLibrary(p, f.userColours) == ReadStatus::Ok; }},
        {"colour book", "a.pcl",
         [&f](const std::string& p) { return saveColorBook(p, f.book) == ReadStatus::Ok; }},
        {"colour book copy", "b.pcl",
         [](const std::string& p) {
             return copyBookFile(test::testDataDir() + "/colour/sample_book_v500.pcl", p) == ReadStatus::Ok;
         }},
        {"colour library", "a.cvc",
         [&f](const std::string& p) { return f.library->SaveToFile(p) == ReadStatus::Ok; }},
        {"settings", "a.ini",
         [](const std::string& p) {
             // Twenty keys give the file enough bytes that the FileSizeLimit fault, half the full
             // size, falls inside the write; the row's result is the return of ini.save().
             IniFile ini(p);
             ini.setAutoSave(false);
             for (int i = 0; i < 20; ++i) ini.writeString("Main", "Key" + std::to_string(i), "value");
             return ini.save();
         }},
        {"upload summary", "NAME.xml",
         [&f](const std::string& p) {
             // The summary and both pictures go into the target's own folder, so removing or
             // locking that folder affects all three files.
             const std::string folder = fs::path(p).parent_path().string();
             const UploadPaths paths{folder, p, folder + "/NAME_design.jpg", folder + "/NAME_simulation.jpg"};
             return writeUploadFiles(f.design, "NAME", paths, f.picture, {}) == UploadResult::Ok;
         },
         true},
    };
    const struct {
        const char* name;
        int code;
        const char* ext;
    } formats[] = {
        {"BMP", kFormatBmp, "bmp"},       {"PNG", kFormatPng, "png"},   {"JPEG", kFormatJpeg, "jpg"},
        {"PCX", kFormatPcx, "pcx"},       {"TIFF", kFormatTiff, "tif"}, {"Targa", kFormatTarga, "tga"},
        {"Sun", kFormatSunRaster, "ras"}, {"PICT", kFormatPict, "pct"}, {"PSD", kFormatPsd, "psd"}};
    // Two rows per format: the 24-bit noise picture as a.ext and the 8-bit picture as p.ext. The
    // format code is copied into each lambda because fm refers into formats, a local array that is
    // gone once savePaths returns.
    for (const auto& fm : formats) {
        const int code = fm.code;
        rows.push_back({std::string("picture ") + fm.name, std::string("a.") + fm.ext,
                        [&f, code](const std::string& p) { return f.picture.SaveToFile(p, code, 75); }});
        rows.push_back(
            {std::string("palette picture ") + fm.name, std::string("p.") + fm.ext,
             [&f, code](const std::string& p) { return f.palettePicture.SaveToFile(p, code, 75); }});
    }
    return rows;
}

// Each fault's int value, 0 to 3 in this order, is what the per-fault trace prints.
enum class Fault { FileSizeLimit, ReadOnlyFolder, FolderGone, TargetIsFolder };

// Runs the save in a child: 0 when it reported success, 1 when it reported failure, anything else
// when it died. The child can neither disturb this process nor outlive a hang.
int saveInChild(const SaveFn& save, const std::string& path, rlim_t sizeLimit, bool unprivileged) {
    // The child runs on a copy of the parent's memory, so the save uses the inherited fixtures,
    // and whatever limit, identity or crash it meets stays in the child. setgid comes before
    // setuid because a process that has given up root can no longer change its group; exit code 4
    // marks that switch failing.
    const pid_t pid = ::fork();
    // In the child, alarm(60) makes SIGALRM end a save that hangs; the parent then gets 128 plus
    // the signal number, never 0 or 1.
    if (pid == 0) {
        ::alarm(60);
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE returns EFBIG to the save code instead
        // of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // A limit of 0 means no limit. Both the soft and the hard limit are set, and exit code 3
        // marks a limit that could not be set, which no test accepts as success or as a reported
        // failure.
        if (sizeLimit) {
            const rlimit lim{sizeLimit, sizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
        }
        // A privileged user writes through any folder mode; the save runs as nobody instead.
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(4);
        ::_exit(save(path) ? 0 : 1);
    }
    // Maps how the child ended to one int: its exit code when it exited (0 or 1 from the save, 3
    // or 4 from setup), otherwise 128 plus the signal that ended it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each test gets a fresh folder under the system temporary folder, named after the process id.
class SaveFaults : public ::testing::Test {
protected:
    // remove_all first clears anything an earlier run with the same pid left behind.
    void SetUp() override {
        root = fs::temp_directory_path() / ("kentra_save_faults_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Owner rwx is added back on every entry and on root before deleting, because a folder left at
    // 0555 would stop remove_all from deleting what it holds; the error_code overloads keep
    // TearDown from throwing.
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    fs::path root;
};

const std::string kPrevious = "the previous file, which a failed save must keep";

TEST_F(SaveFaults, EverySavePathKeepsThePreviousFileAndReportsFailure) {
    // Counts finished fault cases. The count is compared at the end with four per row, so a loop
    // that stops early is noticed.
    int checked = 0;
    for (const SavePath& row : savePaths()) {
        SCOPED_TRACE(row.name);
        // Without a fault the save works and writes more than the size limit lets through.
        const fs::path good = root / "good";
        fs::create_directories(good);
        ASSERT_TRUE(row.save((good / row.fileName).string()));
        const auto size = fs::file_size(good / row.fileName);
        // Over 4 bytes, so size / 2 is at least 2; a limit of 0 would switch the limit off in
        // saveInChild.
        ASSERT_GT(size, 4u);
        for (const std::string& n : listing(good)) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
        fs::remove_all(good);

        for (Fault fault :
             {Fault::FileSizeLimit, Fault::ReadOnlyFolder, Fault::FolderGone, Fault::TargetIsFolder}) {
            SCOPED_TRACE(int(fault));
            const fs::path dir = root / "work", target = dir / row.fileName;
            fs::create_directories(dir);
            // For TargetIsFolder the target path becomes a folder holding a file with the old
            // content, so the check can see that the save neither replaced nor emptied it.
            if (fault == Fault::TargetIsFolder) {
                fs::create_directories(target);
                std::ofstream(target / "inside") << kPrevious;
            } else {
                std::ofstream(target, std::ios::binary) << kPrevious;
            }
            // Taken before the fault is applied, so it already holds the target. The listing after
            // the save must match it exactly, and a leftover temporary file would show as an extra
            // name.
            const std::set<std::string> before = listing(dir);
            rlim_t limit = 0;
            // Half the good size: for a 100-byte file the child may write only 50 bytes, so the
            // save cannot finish.
            if (fault == Fault::FileSizeLimit) limit = size / 2;
            // 0555 leaves the folder readable and searchable but not writable, so nothing can be
            // created, removed or renamed in it.
            if (fault == Fault::ReadOnlyFolder) fs::permissions(dir, fs::perms(0555));
            if (fault == Fault::FolderGone) fs::remove_all(dir);

            // Only ReadOnlyFolder asks for an unprivileged child, since mode bits are the one
            // fault a root process writes through.
            const int outcome = saveInChild(row.save, target.string(), limit, fault == Fault::ReadOnlyFolder);
            std::error_code ec;
            // The mode goes back to 0755 so the checks can read the folder and remove_all can
            // clear it; the error_code form covers FolderGone, where dir may not exist.
            fs::permissions(dir, fs::perms(0755), ec);
            if (fault == Fault::FolderGone) {
                if (row.makesFolder) {
                    EXPECT_EQ(outcome, 0);
                } else {
                    EXPECT_EQ(outcome, 1) << "a save into a folder that has gone";
                    // Any other save must fail without creating the missing folder on its way.
                    EXPECT_FALSE(fs::exists(dir));
                }
            } else {
                EXPECT_EQ(outcome, 1) << "the save must report the failure";
                EXPECT_EQ(listing(dir), before) << "a temporary or partial file was left";
                if (fault == Fault::TargetIsFolder)
                    EXPECT_EQ(slurp(target / "inside"), kPrevious);
                else
                    EXPECT_EQ(slurp(target), kPrevious);
            }
            fs::remove_all(dir);
            ++checked;
        }
    }
    // savePaths() builds the table again here with the same 32 rows, so the expected count is 4 ×
    // 32 = 128.
    EXPECT_EQ(checked, 4 * int(savePaths().size()));
}

// The writer itself, with the limit landing in the middle of a large write and exactly at its end.
TEST_F(SaveFaults, AtomicSaveUnderAFileSizeLimit) {
    // One MiB of a single byte value, written through saveFileAtomic with no document format in
    // between.
    const std::vector<uint8_t> bytes(1 << 20, 0x5A);
    const std::string target = (root / "big.bin").string();
    std::ofstream(target, std::ios::binary) << kPrevious;
    const SaveFn save = [&](const std::string& p) { return saveFileAtomic(p, bytes) == ReadStatus::Ok; };
    // A limit one byte short of the data: the save must fail, keep the old content and leave no
    // temporary file beside big.bin.
    EXPECT_EQ(saveInChild(save, target, bytes.size() - 1, false), 1);
    EXPECT_EQ(slurp(target), kPrevious);
    EXPECT_EQ(listing(root), std::set<std::string>{"big.bin"});
    // A limit of exactly 1048576 bytes lets the save succeed, so the writer needs no file larger
    // than the data itself, and the replace leaves only big.bin.
    EXPECT_EQ(saveInChild(save, target, bytes.size(), false), 0);
    EXPECT_EQ(fs::file_size(target), bytes.size());
    EXPECT_EQ(listing(root), std::set<std::string>{"big.bin"});
}

} // namespace
} // namespace kentra
