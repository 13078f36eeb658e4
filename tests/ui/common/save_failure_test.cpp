// A save that fails reaches the user: each window's Save onto a target that is a folder (nothing can
// be written there) shows the write error and leaves the folder as it was; the PDF of the printouts
// fails cleanly on a full disk.
#include "core/imaging/corvan_bitmap.h"
#include "core/printing/page_model.h"
#include "platform/print_renderer.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/colour_output.h"
#include "ui/common/app_context.h"
#include "ui/common/picture_save.h"
#include "ui/lapping/editor_form.h"
#include "ui/production/cost_form.h"
#include "ui/ui_test_env.h"
#include "ui/yarn/yarn_design_form.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Collects the bare names of the entries directly in one folder; comparing these sets shows
// whether a save left a stray or temporary file beside its target.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

class SaveFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        folder = fs::path(scratchDir()) / "save_failures";
        // Removing before creating means leftovers from an earlier run cannot show up in the
        // listings compared below.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The cases replace these two choosers with lambdas that return a folder path, so they are
        // cleared here; otherwise later tests would get that path back. Windows are destroyed only
        // while Main still exists.
        TCost_F::costFileChooser = nullptr;
        ui::pictureFileChooser = nullptr;
        if (Main) ui::destroyWindows();
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_F(SaveFailureTest, EveryWindowTellsOfAFailedSave) {
    TCorvanBitmap picture;
    ASSERT_TRUE(picture.Create(40, 30, nullptr, 24));
    struct Case {
        const char* name;
        std::function<void(const std::string& target)> save;
    };
    // The yarn design form is built and made before the cases, so its maker already holds a design
    // when the yarn design case saves it.
    TYarnDesignForm yarnMaker(Main, 1);
    yarnMaker.makeClick();
    const Case cases[] = {
        {"design", [](const std::string& t) { Main->saveDesign(t, 0); }},
        {"cost",
         [](const std::string& t) {
             // The cost window's Save button asks this chooser for its path, so the click writes
             // to the folder target without opening a dialog.
             TCost_F::costFileChooser = [t](bool) { return QString::fromStdString(t); };
             QTest::mouseClick(Cost_F->btSave, Qt::LeftButton);
         }},
        {"layer file", [](const std::string& t) { EditorForm->SaveLayer(QString::fromStdString(t)); }},
        {"picture BMP",
         [&](const std::string& t) {
             ui::savePictureBmpOrJpeg(Main, picture, QString::fromStdString(t), false);
         }},
        {"picture JPEG",
         [&](const std::string& t) {
             ui::savePictureBmpOrJpeg(Main, picture, QString::fromStdString(t), true);
         }},
        {"yarn design", [&](const std::string& t) { yarnMaker.report(yarnMaker.maker.Save(t)); }},
        {"colour library view",
         [](const std::string& t) {
             // The same for the colour library view: the picture chooser hands back the target,
             // and a failed save makes btSaveClick return false.
             ui::pictureFileChooser = [t](QWidget*, const QString&) { return QString::fromStdString(t); };
             ColorLibraryForm->SetViewKind(TColorLibraryForm::vwPrinter);
             EXPECT_FALSE(ColorLibraryForm->btSaveClick());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each target ends in ".out.png" but is made a directory holding one file, "kept"; a save
        // that replaced or emptied it would change the listing checked below.
        const fs::path target = folder / (std::string(c.name) + ".out.png");
        fs::create_directories(target);
        std::ofstream(target / "kept") << "kept";
        // Made inside the loop, so asked() holds only the messages shown during this case's save.
        ScriptedAnswers answers;
        c.save(target.string());
        ASSERT_FALSE(answers.asked().isEmpty());
        // The last message must end with message text 69; the check at the end of the test
        // confirms that text is not empty, so endsWith cannot pass on an empty suffix.
        EXPECT_TRUE(answers.asked().back().endsWith(ui::messageText(69)))
            << answers.asked().back().toStdString();
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(listing(target), std::set<std::string>{"kept"});
    }
    // Only the target directories may remain: with 7 cases, exactly 7 names.
    EXPECT_EQ(listing(folder).size(), std::size(cases)) << "a temporary file was left behind";
    EXPECT_FALSE(ui::messageText(69).isEmpty());
}

TEST_F(SaveFailureTest, PrintoutPdfFailsCleanlyOnAFullDiskAndOnAFolder) {
    Printout p;
    p.title = "Faults";
    p.newPage();
    for (int i = 0; i < 40; ++i)
        addText(p, 20, 20 + 10 * i, 400, 10, "A line of the printout " + std::to_string(i));
    const std::string target = (folder / "sheet.pdf").string();
    // A good save first; its file size sets the child's limit below.
    ASSERT_TRUE(savePrintoutPdf(p, QString::fromStdString(target)));
    const auto size = fs::file_size(target);
    // Overwriting with "previous" makes any truncation or partial write by the failed save
    // visible.
    std::ofstream(target, std::ios::binary) << "previous";

    // The size limit of a full disk, in a child so this process keeps writing.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        std::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored so that writing past the limit fails with an error instead of killing
        // the child; half the good PDF's size means the write cannot finish, and the alarm ends
        // the child if it hangs.
        const rlimit lim{size / 2, size / 2};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(savePrintoutPdf(p, QString::fromStdString(target)) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit with code 1, a false return from savePrintoutPdf, passes; death by a
    // signal or exit 0 fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
    EXPECT_EQ(listing(folder), std::set<std::string>{"sheet.pdf"});

    fs::remove(target);
    // The path is now a directory, so the save must fail and fill in the error text.
    fs::create_directories(target);
    QString error;
    EXPECT_FALSE(savePrintoutPdf(p, QString::fromStdString(target), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(listing(folder), std::set<std::string>{"sheet.pdf"});
}

} // namespace
