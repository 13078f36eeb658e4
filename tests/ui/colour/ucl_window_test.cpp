// The user colour library window and its data window, driven offscreen.
#include "core/colour/colour_library.h"
#include "core/colour/user_color_library.h"
#include "ui/colour/colour_file_browser.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/name_prompt.h"
#include "ui/colour/palette_form.h"
#include "ui/colour/user_color_data_form.h"
#include "ui/colour/user_color_lib_form.h"
#include "ui/common/app_context.h"
#include "ui/common/ui_text.h"
#include "ui/ui_test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Builds a record from a name and RGB only; every other field keeps its default.
TUserColorRecord plain(const char* name, uint8_t r, uint8_t g, uint8_t b) {
    TUserColorRecord rec;
    rec.name = name;
    rec.color.rgbRed = r, rec.color.rgbGreen = g, rec.color.rgbBlue = b;
    return rec;
}

// Names typed into the input box, in order; nothing left cancels.
class ScriptedNames {
public:
    // The hook pops names from the front; once the queue is empty it returns nullopt, which the
    // prompt's callers treat as Cancel.
    ScriptedNames() {
        previous_ = ui::setNamePromptHook([this](const QString&, const QString&) -> std::optional<QString> {
            if (names_.empty()) return std::nullopt;
            QString n = names_.front();
            names_.pop_front();
            return n;
        });
    }
    // Restoring the old hook matters because the installed lambda captures this and would dangle
    // after destruction.
    ~ScriptedNames() { ui::setNamePromptHook(previous_); }
    void push(const QString& n) { names_.push_back(n); }

private:
    std::deque<QString> names_;
    ui::NamePromptHook previous_;
};

// Fixture that copies the data colour folder and adds three libraries. a_lib comes from the sample
// with four colours, b_lib holds Red and Green and is written here, and c_bad is a truncated
// sample. It then creates, links and shows a palette window and a user library window.
class UserColourTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        std::error_code ec;
        fs::remove_all(colourDir(), ec);
        fs::copy(fs::path(kentra::test::dataDir()) / "color", colourDir());
        fs::copy_file(fs::path(kentra::test::sourceDir()) / "tests" / "data" / "colour" / "sample.ucl",
                      colourDir() / "a_lib.ucl");
        // Written through the library's own save function so the test's expectations (two colours)
        // come from known content.
        ASSERT_EQ(saveUserColorLibrary((colourDir() / "b_lib.ucl").string(),
                                       {plain("Red", 255, 0, 0), plain("Green", 0, 255, 0)}),
                  ReadStatus::Ok);
        fs::copy_file(fs::path(kentra::test::sourceDir()) / "tests" / "data" / "colour" / "sample_truncated.ucl",
                      colourDir() / "c_bad.ucl");
        // libs is a member, so it is destroyed after TearDown and outlives both windows that were
        // given its pointer.
        libs = std::make_unique<ColourLibraries>(programDir());
        palette = new TPaletteForm(libs.get());
        lib = new TUserColorLibForm(libs.get());
        palette->connectLibraryWindows();
        lib->show();
    }
    void TearDown() override {
        delete lib;
        delete palette;
        std::error_code ec;
        fs::remove_all(colourDir(), ec);
    }
    static fs::path colourDir() { return fs::path(programDir()) / "color"; }
    // The windows show paths in ui::pathText form, so comparisons go through the same conversion.
    QString path(const char* name) { return ui::pathText((colourDir() / name).string()); }
    std::vector<TUserColorRecord> fileColours(const char* name) {
        std::vector<TUserColorRecord> out;
        EXPECT_EQ(loadUserColorLibrary((colourDir() / name).string(), out), ReadStatus::Ok);
        return out;
    }
    // The centre of a grid cell's rectangle, used as the click point for that cell.
    QPoint cellCentre(int cell) { return lib->Grid->cellRect(cell).center(); }

    std::unique_ptr<ColourLibraries> libs;
    TPaletteForm* palette = nullptr;
    TUserColorLibForm* lib = nullptr;
};

} // namespace

TEST_F(UserColourTest, StartsOnTheFirstLibraryAndReadsOthers) {
    // a_lib.ucl sorts first and is opened at start; its path appears in the window title and in
    // the palette's location field.
    EXPECT_EQ(lib->fileName(), path("a_lib.ucl"));
    EXPECT_EQ(lib->windowTitle(), path("a_lib.ucl"));
    EXPECT_EQ(palette->edLocation->text(), path("a_lib.ucl"));
    ASSERT_EQ(lib->colours.size(), 4u);
    EXPECT_EQ(lib->Browser->fileNames(), (QStringList{"a_lib.ucl", "b_lib.ucl", "c_bad.ucl"}));

    lib->FileListDblClick(QStringLiteral("b_lib.ucl"));
    ASSERT_EQ(lib->colours.size(), 2u);
    EXPECT_EQ(lib->fileName(), path("b_lib.ucl"));
    // The search ignores case: "GREEN" finds "Green" at index 1 and selects it.
    EXPECT_TRUE(lib->findColour(QStringLiteral("GREEN")));
    EXPECT_EQ(lib->Grid->selectedIndex(), 1);

    // A damaged library says so and leaves an empty list.
    ScriptedAnswers answers;
    lib->FileListDblClick(QStringLiteral("c_bad.ucl"));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].startsWith(QStringLiteral("Unknown Error in UserColorLibForm")));
    // A failed load empties the colour list but keeps the previous file name.
    EXPECT_TRUE(lib->colours.empty());
    EXPECT_EQ(lib->fileName(), path("b_lib.ucl"));
}

TEST_F(UserColourTest, SavesRenamesCreatesAndDeletesFiles) {
    ScriptedAnswers answers;
    ScriptedNames names;
    // Added in memory only, so a save writes a_lib's four colours plus this one: five.
    lib->colours.push_back(plain("Added", 1, 2, 3));

    // Save As under a new name needs no question.
    QTest::mouseClick(lib->sbSaveAs, Qt::LeftButton);
    EXPECT_TRUE(lib->btFileSave->isEnabled());
    lib->edFileName->setText(QStringLiteral("mine"));
    // "mine" has no extension, so ".ucl" is added; the save needs no question because the name is
    // new.
    QTest::mouseClick(lib->btFileSave, Qt::LeftButton);
    EXPECT_EQ(fileColours("mine.ucl").size(), 5u);
    EXPECT_EQ(lib->mode(), TUserColorLibForm::mdRead);
    EXPECT_FALSE(lib->btFileSave->isEnabled());

    // Save over an existing file asks first: Cancel keeps it, OK replaces it.
    lib->SetMode(TUserColorLibForm::mdSave);
    // No answer is queued, so the replace question is declined and b_lib keeps its two colours.
    lib->FileListDblClick(QStringLiteral("b_lib.ucl"));
    EXPECT_EQ(fileColours("b_lib.ucl").size(), 2u);
    answers.push(QMessageBox::Ok);
    lib->SetMode(TUserColorLibForm::mdSave);
    // With OK queued, b_lib is replaced by the five colours in memory.
    lib->FileListDblClick(QStringLiteral("b_lib.ucl"));
    EXPECT_EQ(fileColours("b_lib.ucl").size(), 5u);

    // Rename: ".ucl" is added; a taken name or a path is refused and the file stays.
    names.push(QStringLiteral("renamed"));
    lib->SetMode(TUserColorLibForm::mdRename);
    lib->FileListDblClick(QStringLiteral("mine.ucl"));
    EXPECT_TRUE(fs::exists(colourDir() / "renamed.ucl"));
    EXPECT_FALSE(fs::exists(colourDir() / "mine.ucl"));
    // "a_lib" collides with a_lib.ucl, and "../outside" would leave the folder; each is refused
    // and renamed.ucl stays.
    for (const char* bad : {"a_lib", "../outside"}) {
        names.push(QString::fromLatin1(bad));
        lib->SetMode(TUserColorLibForm::mdRename);
        lib->FileListDblClick(QStringLiteral("renamed.ucl"));
        EXPECT_TRUE(fs::exists(colourDir() / "renamed.ucl")) << bad;
    }
    // Confirms that the refused path name wrote nothing in the parent folder.
    EXPECT_FALSE(fs::exists(colourDir().parent_path() / "outside.ucl"));

    // New creates an empty library and opens it; an existing name is refused.
    names.push(QStringLiteral("fresh"));
    QTest::mouseClick(lib->btNew, Qt::LeftButton);
    // A new library is a four-byte file holding no colours, and it becomes the open library.
    EXPECT_EQ(fs::file_size(colourDir() / "fresh.ucl"), 4u);
    EXPECT_TRUE(lib->colours.empty());
    EXPECT_EQ(lib->fileName(), path("fresh.ucl"));
    const qsizetype before = answers.asked().size();
    // Differs from fresh.ucl only in case, yet it is refused with one message, so the name check
    // ignores case.
    names.push(QStringLiteral("FRESH.ucl"));
    QTest::mouseClick(lib->btNew, Qt::LeftButton);
    EXPECT_EQ(answers.asked().size(), before + 1);

    // Delete moves the file to the trash after a confirmation.
    lib->SetMode(TUserColorLibForm::mdDelete);
    // No answer is queued, so the delete confirmation counts as declined.
    lib->FileListDblClick(QStringLiteral("renamed.ucl")); // cancelled
    EXPECT_TRUE(fs::exists(colourDir() / "renamed.ucl"));
    answers.push(QMessageBox::Ok);
    lib->SetMode(TUserColorLibForm::mdDelete);
    lib->FileListDblClick(QStringLiteral("renamed.ucl"));
    EXPECT_FALSE(fs::exists(colourDir() / "renamed.ucl"));
    EXPECT_FALSE(lib->Browser->fileNames().contains(QStringLiteral("renamed.ucl")));
    // The trash lives under XDG_DATA_HOME, which the test environment must set; this is asserted
    // before the path is built.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    EXPECT_TRUE(fs::exists(fs::path(dataHome) / "Trash" / "files" / "renamed.ucl"));
    EXPECT_EQ(lib->mode(), TUserColorLibForm::mdRead);
}

TEST_F(UserColourTest, DataWindowChecksNamesAndStoresColours) {
    ScriptedAnswers answers;
    TUserColorDataForm& d = *lib->DataForm;
    const int count = int(lib->colours.size());

    // Two cells past the last colour is nothing; the next cell is a new colour.
    QTest::mouseClick(lib->Grid, Qt::RightButton, {}, cellCentre(count + 1));
    EXPECT_FALSE(d.isVisible());
    QTest::mouseClick(lib->Grid, Qt::RightButton, {}, cellCentre(count));
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.editIndex(), -1);
    EXPECT_EQ(d.edName->text(), QStringLiteral("Undefined"));
    EXPECT_EQ(d.record().GetColor(), kWhite);

    // The placeholder name "Undefined" is refused and the field is cleared.
    EXPECT_FALSE(d.btOKClick()); // "Undefined"
    EXPECT_TRUE(d.edName->text().isEmpty());
    // The duplicate check ignores case, so "sky" matches the existing "Sky".
    d.edName->setText(QStringLiteral("sky")); // "Sky" exists
    EXPECT_FALSE(d.btOKClick());
    d.edName->setText(QStringLiteral("Mint"));
    // Each RGB channel is 255 minus its CMY value: C 100, M 0, Y 50 give 155, 255, 205, as checked
    // below.
    d.seC->setValue(100);
    d.seM->setValue(0);
    d.seY->setValue(50);
    ASSERT_TRUE(d.btOKClick());
    ASSERT_EQ(int(lib->colours.size()), count + 1);
    EXPECT_EQ(lib->colours.back().name, "Mint");
    EXPECT_EQ(lib->colours.back().kind, kUserNormal);
    EXPECT_EQ(lib->colours.back().GetColor(), RGB2TColor(155, 255, 205));
    // Two messages were shown: one for "Undefined" and one for the duplicate "sky".
    EXPECT_EQ(answers.asked().size(), 2);

    // A book colour must be found by its code before it is stored.
    QTest::mouseClick(lib->Grid, Qt::RightButton, {}, cellCentre(count + 1));
    d.edName->setText(QStringLiteral("Guide"));
    d.setBook(UserColorBook::CvStandard);
    QTest::keyClicks(d.edSearch, QStringLiteral("no such code"));
    EXPECT_FALSE(d.btOKClick());
    // An unknown code gets entry 6 of the data window's text table, and nothing is stored.
    EXPECT_EQ(answers.asked().back(), ui::tableText(d.DataTable, 6));
    d.setBook(UserColorBook::Printer);
    QTest::keyClicks(d.edSearch, QStringLiteral("051230"));
    ASSERT_TRUE(d.found());
    ASSERT_TRUE(d.btOKClick());
    const TUserColorRecord& guide = lib->colours.back();
    // The typed printer code is stored as a page and a number, not as the typed text.
    EXPECT_EQ(guide.page, TPrinterColor::PageOf(4, 11));
    EXPECT_EQ(guide.number, 29);

    // Editing an existing printer colour shows its code; Delete asks first.
    QTest::mouseClick(lib->Grid, Qt::RightButton, {}, cellCentre(count + 1));
    EXPECT_EQ(d.book(), UserColorBook::Printer);
    // The stored page and number are shown back in the grouped code form.
    EXPECT_EQ(d.edSearch->text(), QStringLiteral("05-12:30"));
    // No answer is queued, so the delete question counts as No.
    d.btDeleteClick(); // No
    EXPECT_EQ(int(lib->colours.size()), count + 2);
    answers.push(QMessageBox::Yes);
    d.btDeleteClick();
    EXPECT_EQ(int(lib->colours.size()), count + 1);
    // A confirmed delete removes the colour and closes the editor.
    EXPECT_FALSE(d.isVisible());
}

TEST_F(UserColourTest, ColoursGoToThePalette) {
    // Undo count baseline; each later check is measured from it.
    const int before = int(palette->undoList().size());
    palette->DIB256Palette->SetChoiceIndex(40);
    // A double-click on cell 3 writes that a_lib colour into the chosen entry 40, with its book
    // data, its library path and one undo step.
    QTest::mouseDClick(lib->Grid, Qt::LeftButton, {}, cellCentre(3));
    const TColorData& e = palette->palette.GetColorData(40);
    EXPECT_EQ(e.kindWord, kUserBook);
    EXPECT_EQ(e.colorName, "Book red");
    EXPECT_EQ(e.bookCode, "186 C");
    EXPECT_EQ(ui::pathText(e.libraryName), path("a_lib.ucl"));
    EXPECT_EQ(int(palette->undoList().size()), before + 1);

    // Load All from entry 249 writes 249..251 only.
    palette->DIB256Palette->SetChoiceIndex(249);
    // Starting at 249, only three entries remain, so three colours are written; three undo steps
    // bring the count from before + 1 to before + 4.
    QTest::mouseClick(lib->btLoadAll, Qt::LeftButton);
    EXPECT_EQ(palette->palette.GetColorData(251).colorName, "Stone");
    EXPECT_NE(palette->palette.GetColorData(252).colorName, "Book red");
    EXPECT_EQ(int(palette->undoList().size()), before + 4);

    // A two-row selection dropped near the end stops at entry 251.
    lib->FileListDblClick(QStringLiteral("b_lib.ucl"));
    // b_lib is open now, so its Red and Green land in 250 and 251, adding two undo steps.
    palette->dropUserColours(250, 0, 0, 1, 1);
    EXPECT_EQ(palette->palette.GetColorData(250).colorName, "Red");
    EXPECT_EQ(palette->palette.GetColorData(251).colorName, "Green");
    EXPECT_EQ(int(palette->undoList().size()), before + 6);
    // One undo puts back entry 251 as Load All left it.
    palette->sbUndoClick();
    EXPECT_EQ(palette->palette.GetColorData(251).colorName, "Stone");
}

TEST_F(UserColourTest, PaletteCodeSearchLooksThroughTheLocation) {
    // A subfolder library, so the search can be run with and without subfolders.
    fs::create_directories(colourDir() / "sub");
    ASSERT_EQ(saveUserColorLibrary((colourDir() / "sub" / "deep.ucl").string(), {plain("Teal", 0, 128, 128)}),
              ReadStatus::Ok);
    palette->show();
    palette->sbModeClick(TPaletteForm::mdLibrary);
    // Choosing the user library enables the location field used for the code search.
    QTest::mouseClick(palette->btLibrary[TPaletteForm::lcUser], Qt::LeftButton);
    ASSERT_TRUE(palette->edLocation->isEnabled());
    palette->edLocation->setText(ui::pathText(colourDir().string()));
    palette->cbSubDirectory->setChecked(false);
    QTest::keyClicks(palette->edCode, QStringLiteral("TEAL"));
    // With subfolders off, TEAL is not found at the top level and OK stays disabled.
    EXPECT_FALSE(palette->btLibraryOK->isEnabled());
    palette->cbSubDirectory->setChecked(true);
    palette->edCode->setText(QStringLiteral("teal"));
    // With subfolders on, the search ignores case, finds "Teal" in sub/deep.ucl and opens that
    // file in the library window.
    ASSERT_TRUE(palette->btLibraryOK->isEnabled());
    EXPECT_EQ(lib->fileName(), ui::pathText((colourDir() / "sub" / "deep.ucl").string()));
    palette->DIB256Palette->SetChoiceIndex(12);
    QTest::mouseClick(palette->btLibraryOK, Qt::LeftButton);
    const TColorData& e = palette->palette.GetColorData(12);
    EXPECT_TRUE(e.IsUser());
    EXPECT_EQ(e.colorName, "Teal");
    // The stored library name is the searched location folder, not the library file itself.
    EXPECT_EQ(ui::pathText(e.libraryName), ui::pathText(colourDir().string()));
}
