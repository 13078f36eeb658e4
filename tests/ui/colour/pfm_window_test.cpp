// The palette file manager, driven offscreen.
#include "core/colour/colour_library.h"
#include "core/colour/palette.h"
#include "ui/colour/colour_file_browser.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/name_prompt.h"
#include "ui/colour/palette_form.h"
#include "ui/colour/pfm_form.h"
#include "ui/common/app_context.h"
#include "ui/common/ui_text.h"
#include "ui/ui_test_env.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Fixture giving each test a fresh "color" folder under the program directory. The folder holds
// three palette files: a generated ramp, a copied legacy sample and a short damaged file. It also
// builds a palette window whose working palette is all blue 200, and a file manager made from that
// window.
class PaletteFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        std::error_code ec;
        // The error_code overload makes a missing folder a silent no-op instead of an exception,
        // so the first run, when nothing exists yet, still works.
        fs::remove_all(colourDir(), ec);
        fs::create_directories(colourDir());
        TPalette p;
        // Entry i gets red i with green and blue 7, so ramp entries can be recognised by their red
        // channel alone: entry 30 has red 30, entry 2 has red 2.
        for (int i = 0; i < TPalette::kSize; ++i) p.SetNormal(i, uint8_t(i), 7, 7);
        // A fatal failure here ends SetUp, and gtest then skips the test body instead of running
        // it against a missing file.
        ASSERT_TRUE(p.SaveToFile((colourDir() / "ramp.fcr").string()));
        fs::copy_file(fs::path(kentra::test::sourceDir()) / "tests" / "data" / "colour" / "sample_legacy.fcr",
                      colourDir() / "old.fcr");
        // A few bytes that do not make a whole palette; the tests expect every load of this file
        // to fail.
        std::ofstream(colourDir() / "broken.fcr", std::ios::binary) << "CP\x6e\x00\x01\x02";
        palette = new TPaletteForm(nullptr);
        // Every working entry becomes red 0, blue 200, so any entry a read or merge writes shows
        // up as a changed red or blue value.
        for (int i = 0; i < TPalette::kSize; ++i) palette->palette.SetNormal(i, 0, 0, 200);
        // Fixed at 249 so the merge check can confirm that the neighbours 249 and 251 still hold
        // blue 200 while only 250 changes.
        palette->palette.useColor = 249;
        // Made after the working palette is filled, because the first test expects the manager's
        // preview to start equal to that palette.
        pfm = palette->makeFileManager();
    }
    void TearDown() override {
        // The manager is released before the palette window that made it is deleted.
        pfm.reset();
        delete palette;
        std::error_code ec;
        fs::remove_all(colourDir(), ec);
    }
    // Both the fixture and the manager's browser are expected to look at this one folder,
    // programDir()/color.
    static fs::path colourDir() { return fs::path(programDir()) / "color"; }
    // Reads a file back from the folder; a failed load is a non-fatal failure naming the file, and
    // the default palette is then returned.
    TPalette fileAt(const char* name) {
        TPalette p;
        EXPECT_TRUE(p.LoadFromFile((colourDir() / name).string())) << name;
        return p;
    }

    TPaletteForm* palette = nullptr;
    std::unique_ptr<TPFMForm> pfm;
};

} // namespace

TEST_F(PaletteFilesTest, PreviewsReadsAndMerges) {
    // The list is sorted by name and includes the damaged file, so listing does not depend on a
    // file loading.
    EXPECT_EQ(pfm->Browser->fileNames(), (QStringList{"broken.fcr", "old.fcr", "ramp.fcr"}));
    EXPECT_EQ(pfm->preview, palette->palette);
    // At start the status bar shows entry 3 of the manager's text table.
    EXPECT_EQ(pfm->StatusBar->currentMessage(), ui::tableText(pfm->PFMTable, 3));

    // A single click shows the file in the preview only; a damaged one changes nothing.
    EXPECT_TRUE(pfm->FileListClick(QStringLiteral("ramp.fcr")));
    // Red 30 at entry 30 is the ramp; the next line shows the working palette still has blue 200,
    // so a click fills only the preview.
    EXPECT_EQ(pfm->preview.GetColorData(30).color.rgbRed, 30);
    EXPECT_EQ(palette->palette.GetColorData(30).color.rgbBlue, 200);
    // FileListClick reports the failed load with false, and the preview keeps the ramp it had.
    EXPECT_FALSE(pfm->FileListClick(QStringLiteral("broken.fcr")));
    EXPECT_EQ(pfm->preview.GetColorData(30).color.rgbRed, 30);
    EXPECT_TRUE(pfm->FileListClick(QStringLiteral("old.fcr"))); // a palette without header
    // The legacy sample is expected to hold grey 230 at entry 230.
    EXPECT_EQ(pfm->preview.GetColor(230), RGB2TColor(230, 230, 230));

    // Merge into useColor 249 fills entry 250 from file entry 2 and nothing else.
    QTest::mouseClick(pfm->sbMerge, Qt::LeftButton);
    pfm->FileListDblClick(QStringLiteral("ramp.fcr"));
    // Red 2 is ramp entry 2, which identifies the source entry that landed in 250.
    EXPECT_EQ(palette->palette.GetColorData(250).color.rgbRed, 2);
    EXPECT_EQ(palette->palette.GetColorData(249).color.rgbBlue, 200);
    EXPECT_EQ(palette->palette.GetColorData(251).color.rgbBlue, 200);
    // One double-click uses up the Merge mode; the manager is back in Read, so the later
    // double-clicks read.
    EXPECT_EQ(pfm->mode(), TPFMForm::mdRead);

    // Read replaces the working palette; a damaged file says so and changes nothing.
    ScriptedAnswers answers;
    pfm->FileListDblClick(QStringLiteral("broken.fcr"));
    ASSERT_EQ(answers.asked().size(), 1);
    // Only the start of the message is compared, so any text after the prefix may vary.
    EXPECT_TRUE(answers.asked()[0].startsWith(QStringLiteral("Unknown Error in PFMForm")));
    EXPECT_EQ(palette->palette.GetColorData(30).color.rgbBlue, 200);
    pfm->FileListDblClick(QStringLiteral("ramp.fcr"));
    EXPECT_EQ(palette->palette.GetColorData(30).color.rgbRed, 30);
    // After a read, the palette strip's foreground colour follows the new entry at the chosen
    // index.
    EXPECT_EQ(palette->DIB256Palette->GetFGColor(), palette->palette.GetColor(palette->choiceIndex()));
}

TEST_F(PaletteFilesTest, SavesRenamesAndDeletes) {
    ScriptedAnswers answers;
    // Every name prompt in this test answers "moved"; the old hook is kept so it can be put back
    // at the end.
    ui::NamePromptHook previous = ui::setNamePromptHook(
        [](const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("moved"); });

    // Save As: ".fcr" only when the name has no "."; an empty name is refused.
    QTest::mouseClick(pfm->sbSaveAs, Qt::LeftButton);
    // Save As mode enables Save; it is disabled again once the mode returns to Read.
    ASSERT_TRUE(pfm->btSave->isEnabled());
    pfm->edFileName->setText(QString());
    QTest::mouseClick(pfm->btSave, Qt::LeftButton);
    // The empty name gives exactly one message and writes nothing.
    EXPECT_EQ(answers.asked().size(), 1);
    // Each successful save returns to Read, so the mode is set again on each pass; "blue" becomes
    // blue.fcr, while "blue.pal" is written as typed.
    for (const char* typed : {"blue", "blue.pal"}) {
        pfm->SetMode(TPFMForm::mdSaveAs);
        pfm->edFileName->setText(QString::fromLatin1(typed));
        QTest::mouseClick(pfm->btSave, Qt::LeftButton);
        EXPECT_EQ(pfm->mode(), TPFMForm::mdRead);
    }
    // Blue 200 shows the saved file holds the working palette.
    EXPECT_EQ(fileAt("blue.fcr").GetColorData(30).color.rgbBlue, 200);
    EXPECT_TRUE(fs::exists(colourDir() / "blue.pal"));
    EXPECT_FALSE(pfm->btSave->isEnabled());

    // Save onto a listed file asks before replacing it.
    pfm->SetMode(TPFMForm::mdSave);
    // No answer is queued, so the replace question is declined and ramp.fcr keeps red 30.
    pfm->FileListDblClick(QStringLiteral("ramp.fcr"));
    EXPECT_EQ(fileAt("ramp.fcr").GetColorData(30).color.rgbRed, 30);
    answers.push(QMessageBox::Ok);
    pfm->FileListDblClick(QStringLiteral("ramp.fcr"));
    // With OK queued, ramp.fcr now holds the working palette's blue 200.
    EXPECT_EQ(fileAt("ramp.fcr").GetColorData(30).color.rgbBlue, 200);

    // Rename adds ".fcr"; delete goes to the trash after a confirmation.
    pfm->SetMode(TPFMForm::mdRename);
    // The prompt answers "moved", and ".fcr" is added, giving moved.fcr.
    pfm->FileListDblClick(QStringLiteral("blue.fcr"));
    EXPECT_TRUE(fs::exists(colourDir() / "moved.fcr"));
    pfm->SetMode(TPFMForm::mdRename);
    // The prompt again answers "moved", which now collides with the renamed file, so ramp.fcr is
    // left in place.
    pfm->FileListDblClick(QStringLiteral("ramp.fcr")); // "moved.fcr" is taken
    EXPECT_TRUE(fs::exists(colourDir() / "ramp.fcr"));
    answers.push(QMessageBox::Ok);
    pfm->SetMode(TPFMForm::mdDelete);
    // OK is queued, so the file leaves both the disk and the browser list.
    pfm->FileListDblClick(QStringLiteral("moved.fcr"));
    EXPECT_FALSE(fs::exists(colourDir() / "moved.fcr"));
    EXPECT_FALSE(pfm->Browser->fileNames().contains(QStringLiteral("moved.fcr")));
    // Restores the earlier prompt hook so later tests do not get the fixed "moved" answer.
    ui::setNamePromptHook(previous);
}
