// The DTP colour library window and the colour information view, driven offscreen from the palette.
#include "core/colour/colour_library.h"
#include "core/colour/dtp_color_book.h"
#include "core/settings/ini_file.h"
#include "ui/colour/color_info_view_form.h"
#include "ui/colour/colour_file_browser.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/dtp_color_library_form.h"
#include "ui/colour/name_prompt.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/common/ui_text.h"
#include "ui/imaging/cv_shape.h"
#include "ui/ui_test_env.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// A second book: 50 colours, so that it has two pages; the last is editable.
TDTPColorBook twoPageBook() {
    // Colour i has the values i * 5, 100 and 250 - i * 5, code "T<i>", name "Tone <i>" and book
    // order i + 1. Every colour but the last gets a read-only tag with the value zero.
    TDTPColorBook book;
    for (int i = 0; i < 50; ++i) {
        TDTPBookColor c;
        c.color.SetNormal(uint8_t(i * 5), 100, uint8_t(250 - i * 5));
        c.color.SetKind(ckBook);
        c.color.bookCode = "T" + std::to_string(i);
        const std::string name = "Tone " + std::to_string(i);
        const int32_t order = i + 1;
        c.tags.AddTag(tagBookOrder, ttInt, &order, 1);
        c.tags.AddTag(tagCode, ttText, c.color.bookCode.data(), uint32_t(c.color.bookCode.size()));
        c.tags.AddTag(tagName, ttText, name.data(), uint32_t(name.size()));
        const uint8_t zero = 0;
        if (i < 49) c.tags.AddTag(tagReadOnly, ttByte, &zero, 1);
        book.colors.push_back(std::move(c));
    }
    return book;
}

class DtpColourTest : public ::testing::Test {
protected:
    // Each test starts from a fresh copy of the test colour folder, with Tones.pcl written into
    // its Pantone folder, no saved library choice and no Backup folder. The libraries are built
    // and a palette is shown only after that.
    void SetUp() override {
        resetSettings();
        std::error_code ec;
        fs::remove(fs::path(programDir()) / "ColorLibrary.ini", ec);
        fs::remove_all(fs::path(programDir()) / "Backup", ec);
        fs::remove_all(colourDir(), ec);
        fs::copy(fs::path(kentra::test::dataDir()) / "color", colourDir(), fs::copy_options::recursive);
        ASSERT_EQ(saveColorBook((bookDir() / "Tones.pcl").string(), twoPageBook()), ReadStatus::Ok);
        libs = std::make_unique<ColourLibraries>(programDir());
        palette = new TPaletteForm(libs.get());
        palette->show();
    }
    void TearDown() override {
        // The palette is deleted here, before the fixture and its libs are destroyed.
        delete palette;
        std::error_code ec;
        fs::remove_all(colourDir(), ec);
        fs::remove_all(fs::path(programDir()) / "Backup", ec);
    }
    static fs::path colourDir() { return fs::path(programDir()) / "color"; }
    static fs::path bookDir() { return colourDir() / "Pantone"; }
    // Switches the palette to library mode and picks one library. The window returned may be null,
    // so each test asserts against that.
    TDTPColorLibraryForm* openBooks(int choice = TPaletteForm::lcBook) {
        palette->sbModeClick(TPaletteForm::mdLibrary);
        palette->selectLibrary(choice);
        return palette->DTPColorLibraryForm;
    }

    std::unique_ptr<ColourLibraries> libs;
    TPaletteForm* palette = nullptr;
};

} // namespace

TEST_F(DtpColourTest, OpensTheFirstBookWithItsLabelsAndPages) {
    ASSERT_TRUE(palette->btLibrary[TPaletteForm::lcBook]->isEnabled());
    TDTPColorLibraryForm* dtp = openBooks();
    ASSERT_NE(dtp, nullptr);
    EXPECT_TRUE(dtp->isVisible());
    EXPECT_EQ(dtp->mode(), TDTPColorLibraryForm::mdPantone);
    // Files are listed in name order, and the first, Plain Chips.pcl, is the one opened.
    EXPECT_EQ(dtp->Browser->fileNames(), (QStringList{"Plain Chips.pcl", "Tones.pcl"}));
    EXPECT_EQ(dtp->bookFileName(), ui::pathText((bookDir() / "Plain Chips.pcl").string()));
    EXPECT_EQ(dtp->book.colors.size(), 84u);
    EXPECT_EQ(dtp->lbBookName->text(), QStringLiteral("PANTONE\u00AE Plain Chips"));
    EXPECT_EQ(dtp->cbLabel->count(), 3);
    EXPECT_EQ(dtp->cbLabel->currentIndex(), 1);
    // Opening a book leaves pantonecolorlib.bak in the Backup folder.
    EXPECT_TRUE(fs::exists(fs::path(programDir()) / "Backup" / "pantonecolorlib.bak"));
    // The Finder selected the nearest colour of the chosen entry (a grey) and showed its page.
    ASSERT_GE(dtp->selected(), 72);
    EXPECT_EQ(dtp->page(), 1);
    dtp->showPage(0);
    EXPECT_EQ(dtp->chipLabels[0]->text(), QStringLiteral("K101"));

    // 84 colours: two pages of 42.
    EXPECT_EQ(dtp->pageCount(), 2);
    EXPECT_EQ(dtp->edPage->text(), QStringLiteral("< 1 >"));
    // Button 4 steps forward and button 0 goes back to page 0. Pressing forward on the last page
    // leaves it there.
    QTest::mouseClick(dtp->btPage[4], Qt::LeftButton);
    EXPECT_EQ(dtp->edPage->text(), QStringLiteral("< 2 >"));
    EXPECT_EQ(dtp->chipLabels[0]->text(), QStringLiteral("K143"));
    QTest::mouseClick(dtp->btPage[4], Qt::LeftButton);
    EXPECT_EQ(dtp->page(), 1);
    QTest::mouseClick(dtp->btPage[0], Qt::LeftButton);
    EXPECT_EQ(dtp->page(), 0);

    // Label 2 shows colour names instead of codes.
    dtp->setLabel(2);
    EXPECT_EQ(dtp->chipLabels[0]->text(), QStringLiteral("Pale Rose"));

    // The book list opens another book; the choice is remembered for the next start.
    dtp->cbBook->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is sent by hand to reach the window's
    // handler.
    emit dtp->cbBook->activated(1);
    EXPECT_EQ(dtp->book.colors.size(), 50u);
    IniFile ini((fs::path(programDir()) / "ColorLibrary.ini").string());
    EXPECT_EQ(ini.readString("PantoneColor", "FileName"), "Tones.pcl");
    EXPECT_EQ(ini.readString("PantoneColor", "DirectoryName"), bookDir().string());
    // The second page of this 50-colour book holds 50 - 42 = 8 chips, so chip 7 shows and chip 8
    // is hidden.
    dtp->showPage(1);
    EXPECT_TRUE(dtp->chips[7]->isVisible());
    EXPECT_FALSE(dtp->chips[8]->isVisible());
}

TEST_F(DtpColourTest, PaletteCodeSearchAndColoursToThePalette) {
    TDTPColorLibraryForm* dtp = openBooks();
    ASSERT_NE(dtp, nullptr);
    palette->DIB256Palette->SetChoiceIndex(20);
    // The code is typed in lower case and still finds K105, at index 4.
    QTest::keyClicks(palette->edCode, QStringLiteral("k105"));
    ASSERT_TRUE(palette->btLibraryOK->isEnabled());
    EXPECT_EQ(dtp->selected(), 4);
    // OK writes the selected book colour into the chosen entry 20 as one undo step: its kind, code
    // and colour, with the book's file name in extraText.
    palette->btLibraryOKClick();
    const TColorData& e = palette->palette.GetColorData(20);
    EXPECT_EQ(e.kindWord, ckBook);
    EXPECT_EQ(e.bookCode, "K105");
    EXPECT_EQ(e.extraText, "Plain Chips.pcl");
    EXPECT_EQ(e.color, dtp->book.colors[4].color.color);
    EXPECT_EQ(palette->undoList().size(), 1u);

    palette->edCode->clear();
    QTest::keyClicks(palette->edCode, QStringLiteral("no such"));
    // With a code that no book colour has, OK is disabled.
    EXPECT_FALSE(palette->btLibraryOK->isEnabled());

    // A double click on a chip writes the chosen entry.
    palette->DIB256Palette->SetChoiceIndex(30);
    QTest::mouseDClick(dtp->chips[2], Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(palette->palette.GetColorData(30).bookCode, "K103");

    // All to palette from entry 248 fills 248..250 only.
    palette->DIB256Palette->SetChoiceIndex(248);
    const TColorData before = palette->palette.GetColorData(251);
    dtp->showPage(1);
    QTest::mouseClick(dtp->btAllToPalette, Qt::LeftButton);
    EXPECT_EQ(palette->palette.GetColorData(248).bookCode, "K143");
    EXPECT_EQ(palette->palette.GetColorData(250).bookCode, "K145");
    EXPECT_EQ(palette->palette.GetColorData(251), before);
}

TEST_F(DtpColourTest, NearestColourAndInformationView) {
    TDTPColorLibraryForm* dtp = openBooks();
    ASSERT_NE(dtp, nullptr);
    const TColorData& want = dtp->book.colors[10].color;
    TColor found = 0;
    QString name;
    // An exact book colour is its own nearest: the colour comes back unchanged, the name is its
    // code, and that chip becomes the selection.
    ASSERT_TRUE(dtp->nearestColour(want.GetColor(), found, name));
    EXPECT_EQ(found, want.GetColor());
    EXPECT_EQ(name, QStringLiteral("K111"));
    EXPECT_EQ(dtp->selected(), 10);

    // The Finder page names the nearest book colour of the chosen entry.
    palette->palette.SetColorData(40, want);
    palette->DIB256Palette->SetChoiceIndex(40);
    EXPECT_EQ(palette->lbFinder->text(), QStringLiteral("K111"));

    QTest::mouseClick(dtp->chips[3], Qt::RightButton, {}, QPoint(30, 20));
    ASSERT_NE(ColorInfoViewForm, nullptr);
    EXPECT_TRUE(ColorInfoViewForm->isVisible());
    ASSERT_EQ(ColorInfoViewForm->sgTags->rowCount(), 3);
    EXPECT_EQ(ColorInfoViewForm->sgTags->item(0, 0)->text(), QStringLiteral("PANTONE Book Order"));
    EXPECT_EQ(ColorInfoViewForm->sgTags->item(0, 1)->text(), QStringLiteral("4"));
    EXPECT_EQ(ColorInfoViewForm->sgTags->item(1, 1)->text(), QStringLiteral("K104"));
    const RgbQuad& q = dtp->book.colors[3].color.color;
    // The CMY line gives each ink as 255 minus the red, green or blue byte of the chip's colour.
    EXPECT_EQ(
        ColorInfoViewForm->lbCMY->text(),
        QStringLiteral("C %1  M %2  Y %3").arg(255 - q.rgbRed).arg(255 - q.rgbGreen).arg(255 - q.rgbBlue));
}

TEST_F(DtpColourTest, UserBooksAreSavedRenamedAndDeleted) {
    TDTPColorLibraryForm* dtp = openBooks(TPaletteForm::lcDtp);
    ASSERT_NE(dtp, nullptr);
    EXPECT_EQ(dtp->mode(), TDTPColorLibraryForm::mdDtp);
    // In DTP mode the user book list and the book both start empty.
    EXPECT_TRUE(dtp->Browser->fileNames().isEmpty());
    EXPECT_TRUE(dtp->book.colors.empty());

    // Read a shipped book in the other mode's folder list, then keep it as a user book.
    dtp->SetMode(TDTPColorLibraryForm::mdPantone);
    dtp->FileListDblClick(QStringLiteral("Tones.pcl"));
    dtp->SetMode(TDTPColorLibraryForm::mdDtp);
    EXPECT_TRUE(dtp->book.colors.empty());
    ASSERT_TRUE(dtp->openBook(ui::pathText((bookDir() / "Tones.pcl").string())));
    dtp->SetFileMode(TDTPColorLibraryForm::fmSaveAs);
    dtp->edFileName->setText(QStringLiteral("mine"));
    // Save As adds the .ucl extension, writes into the Pantone book folder, lists the new file in
    // DTP mode and returns to read mode.
    QTest::mouseClick(dtp->btFileAction, Qt::LeftButton);
    EXPECT_EQ(dtp->fileMode(), TDTPColorLibraryForm::fmRead);
    ASSERT_TRUE(fs::exists(bookDir() / "mine.ucl"));
    EXPECT_EQ(dtp->Browser->fileNames(), QStringList{"mine.ucl"});
    TDTPColorBook saved;
    ASSERT_EQ(loadColorBook((bookDir() / "mine.ucl").string(), saved), ReadStatus::Ok);
    EXPECT_EQ(saved.colors.size(), 50u);

    // Saving over an existing book asks first; Cancel keeps it.
    {
        // No answer is queued in this scope; the count checks that the overwrite question was
        // asked exactly once.
        ScriptedAnswers answers;
        dtp->SetFileMode(TDTPColorLibraryForm::fmSave);
        dtp->edFileName->setText(QStringLiteral("mine.ucl"));
        dtp->btFileActionClick();
        EXPECT_EQ(answers.asked().size(), 1);
    }
    // Unsafe typed names are refused before anything is written.
    {
        ScriptedAnswers answers;
        dtp->SetFileMode(TDTPColorLibraryForm::fmSaveAs);
        // A name that climbs out of the folder is refused, and no escape.ucl appears in the colour
        // folder.
        dtp->edFileName->setText(QStringLiteral("../escape"));
        dtp->btFileActionClick();
        EXPECT_FALSE(fs::exists(colourDir() / "escape.ucl"));
    }

    // The name prompt is replaced so that Rename gets "ours" without a dialog. The earlier hook is
    // put back straight after, so later code sees the usual prompt.
    ui::NamePromptHook previous = ui::setNamePromptHook(
        [](const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("ours"); });
    dtp->SetFileMode(TDTPColorLibraryForm::fmRename);
    dtp->FileListDblClick(QStringLiteral("mine.ucl"));
    ui::setNamePromptHook(previous);
    EXPECT_TRUE(fs::exists(bookDir() / "ours.ucl"));
    EXPECT_FALSE(fs::exists(bookDir() / "mine.ucl"));

    ScriptedAnswers answers;
    // The queued Ok confirms the deletion. Afterwards the book is emptied and the window returns
    // to read mode.
    answers.push(QMessageBox::Ok);
    dtp->SetFileMode(TDTPColorLibraryForm::fmDelete);
    dtp->FileListDblClick(QStringLiteral("ours.ucl"));
    EXPECT_FALSE(fs::exists(bookDir() / "ours.ucl"));
    EXPECT_TRUE(dtp->book.colors.empty());
    EXPECT_EQ(dtp->fileMode(), TDTPColorLibraryForm::fmRead);
}

TEST_F(DtpColourTest, DamagedBookAndMissingBackupFolder) {
    TDTPColorLibraryForm* dtp = openBooks();
    ASSERT_NE(dtp, nullptr);
    // These bytes are written as a book file that does not load.
    std::vector<uint8_t> bad = {0xF4, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_EQ(saveFileAtomic((bookDir() / "Broken.pcl").string(), bad), ReadStatus::Ok);
    // The browser is refreshed so that it sees the new file.
    dtp->Browser->refresh();
    EXPECT_FALSE(dtp->openBook(ui::pathText((bookDir() / "Broken.pcl").string())));
    EXPECT_TRUE(dtp->book.colors.empty());
    EXPECT_FALSE(dtp->chips[0]->isVisible());
    TColorData e;
    // With the book empty, code search and nearest colour both fail, and the name is cleared even
    // though it held "x".
    EXPECT_FALSE(dtp->searchCode(QStringLiteral("K1"), e));
    TColor found;
    QString name = QStringLiteral("x");
    EXPECT_FALSE(dtp->nearestColour(0, found, name));
    EXPECT_TRUE(name.isEmpty());

    // A file where the backup folder belongs: the book is not opened.
    std::error_code ec;
    fs::remove_all(fs::path(programDir()) / "Backup", ec);
    ASSERT_EQ(saveFileAtomic((fs::path(programDir()) / "Backup").string(), bad), ReadStatus::Ok);
    ScriptedAnswers answers;
    EXPECT_FALSE(dtp->openBook(ui::pathText((bookDir() / "Tones.pcl").string())));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0], QStringLiteral("The Directory can not be created."));
    fs::remove(fs::path(programDir()) / "Backup", ec);
}
