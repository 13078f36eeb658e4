// The Yarn Maker, its component dialog, the repeat and colour change windows, the yarn table and
// the yarn list's import, driven through their controls with the modal dialogs replaced.
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_design.h"
#include "support/test_paths.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/imaging/cv_color_grid.h"
#include "ui/ui_test_env.h"
#include "ui/yarn/base_yarn_design_form.h"
#include "ui/yarn/yarn_arrange_form.h"
#include "ui/yarn/yarn_design_form.h"
#include "ui/yarn/yarn_list_form.h"
#include "ui/yarn/yarn_picture_view.h"
#include "ui/yarn/yarn_print_form.h"
#include "ui/yarn/yarn_repeat_form.h"
#include "ui/yarn/yarn_table_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Folder of sample yarn designs under the test data directory, read by the import test.
std::string samples() {
    return dataDir() + "/tricot";
}

// Each test gets fresh settings and windows, plus a yarn-table folder of its own whose name
// carries the process id, so concurrent runs do not share files. The folder is emptied before use
// and removed afterwards.
class YarnMakerWindows : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        folder = fs::path(scratchDir()) / ("yarn-table-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_TRUE(YarnTableForm);
        YarnTableForm->setFolder(folder.string());
    }
    // Tests replace the askName and arrangeDialog static hooks. Restoring askName to the value
    // saved at construction and clearing arrangeDialog keeps a replacement from reaching later
    // tests.
    void TearDown() override {
        TYarnDesignForm::askName = savedAsk;
        TYarnListForm::arrangeDialog = nullptr;
        ui::destroyWindows();
        fs::remove_all(folder);
    }
    fs::path folder;
    // Initialised when the fixture is built, before any test body installs its own prompt.
    decltype(TYarnDesignForm::askName) savedAsk = TYarnDesignForm::askName;
};

} // namespace

// Make on a new form must produce a made yarn with the super option on and the repeat button off,
// since no stretch is chosen yet.
TEST_F(YarnMakerWindows, MakeAndTheComponentDialog) {
    TYarnDesignForm form(Main, 1);
    form.makeClick();
    EXPECT_TRUE(form.made());
    EXPECT_EQ(form.maker.geometry.width, 1169);
    EXPECT_EQ(form.maker.base.width(), 1169);
    EXPECT_TRUE(form.cbSuper->isEnabled());
    EXPECT_FALSE(form.sbRepeat->isEnabled());

    TBaseYarnDesignForm dlg(&form, form.maker.components[0], YarnLengthUnit::Cm);
    dlg.cbType->setCurrentIndex(kYarnMelange);
    dlg.seColorCount->setValue(2);
    // Melange with two colours starts each entry at 50. Typing 70 and calling valueEntered changes
    // only the first entry, so the result holds 70 then 50.
    EXPECT_EQ(dlg.edValue->text(), QStringLiteral("50"));
    dlg.edValue->setText(QStringLiteral("70"));
    dlg.valueEntered();
    // The twist box value is kept as tpi 8. tpm is filled by result() and is checked as -314.
    dlg.seTwist->setValue(8);
    const TInfor c = dlg.result();
    EXPECT_EQ(c.type, kYarnMelange);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[0].value, 70);
    EXPECT_EQ(c.entries[1].value, 50);
    EXPECT_EQ(c.tpi, 8);
    EXPECT_EQ(c.tpm, -314);
    // Rainbow lengths are typed in the length unit and kept in 1/160 inch.
    dlg.cbType->setCurrentIndex(kYarnRainbow);
    // 1.27 cm is half an inch, and half of 160 is 80, which is the stored value.
    EXPECT_EQ(dlg.edValue->text(), QStringLiteral("0.02"));
    dlg.edValue->setText(QStringLiteral("1.27"));
    dlg.valueEntered();
    EXPECT_EQ(dlg.result().entries[0].value, 80);

    // One click on a palette colour applies it to the selected colour cell: OK keeps it.
    dlg.show();
    // Processing events lays out the shown dialog so that cellRect returns a real rectangle to
    // click.
    QApplication::processEvents();
    const QRect cell = dlg.paletteGrid->cellRect(5);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(dlg.paletteGrid, Qt::LeftButton, {}, cell.center());
    const uint32_t picked = dlg.paletteGrid->CellColor(5);
    const TInfor applied = dlg.result();
    // Selected() can be -1 when no cell is selected, and max clamps that to the first cell.
    const auto& stored = applied.colors[size_t(std::max(0, dlg.colorCells->Selected()))];
    // The stored entry keeps red, green and blue bytes. Shifting them into one 0xRRGGBB value lets
    // it compare with the palette's cell colour.
    EXPECT_EQ(uint32_t(stored[0]) << 16 | uint32_t(stored[1]) << 8 | stored[2], picked);
    dlg.hide();

    form.applyComponent(0, c);
    EXPECT_EQ(form.lbYarn[0]->text(), QStringLiteral("1)   Melange ,  5/1"));
    // With two yarns, components 1 and 2 are enabled: sbYarn[1] is on and sbYarn[2] is off. The
    // fourth component's label still reads None.
    form.yarnNumberChanged(2);
    EXPECT_TRUE(form.sbYarn[1]->isEnabled());
    EXPECT_FALSE(form.sbYarn[2]->isEnabled());
    EXPECT_EQ(form.lbYarn[3]->text(), QStringLiteral("4)   None"));
    // Typing 120 leaves 99 in the TPI box.
    form.twistTyped(120);
    EXPECT_EQ(form.seTPI->value(), 99);

    // Enter in Yarn Number applies the number and leaves the length unit alone.
    form.show();
    // The unit is captured before Return is pressed. The length unit button is also checked not to
    // be an auto-default button, one that a dialog could trigger on Return.
    const YarnLengthUnit unit = form.maker.lengthUnit;
    form.seYarnNumber->setFocus();
    QTest::keyClick(form.seYarnNumber, Qt::Key_Return);
    EXPECT_EQ(form.maker.lengthUnit, unit);
    EXPECT_FALSE(form.sbLengthUnit->autoDefault());
}

// Exercises Save As, name clashes, reading from the table, rename and delete. The name prompt is
// scripted, and each warning or confirmation is answered from a queue.
TEST_F(YarnMakerWindows, SaveAsReadRenameAndDeleteThroughTheTable) {
    TYarnDesignForm form(Main, 1);
    YarnDesignForm = &form;
    form.sbFile->click();
    EXPECT_TRUE(YarnTableForm->isVisible());
    EXPECT_FALSE(YarnTableForm->modeButton(YarnTableMode::Save)->isEnabled()); // nothing made yet
    form.makeClick();
    // Names are handed out in order. The first Red saves Red.yan. The second Red clashes, so a
    // warning takes the queued Ok. The third, Red.YAN, gets .yan appended and is saved as
    // Red.YAN.yan.
    std::deque<QString> names{QStringLiteral("Red"), QStringLiteral("Red"), QStringLiteral("Red.YAN")};
    // Once names is empty the prompt returns an empty QString.
    TYarnDesignForm::askName = [&names](QWidget*, const QString&, const QString&, const QString&) {
        if (names.empty()) return QString();
        const QString n = names.front();
        names.pop_front();
        return n;
    };
    ScriptedAnswers answers;
    // Ok is queued for the clash warning; asked() records every message shown, and that record is
    // checked to count one.
    answers.push(QMessageBox::Ok);
    YarnTableForm->showForMaker(true);
    YarnTableForm->modeButton(YarnTableMode::SaveAs)->click(); // Red.yan
    EXPECT_TRUE(fs::exists(folder / "Red.yan"));
    YarnTableForm->modeButton(YarnTableMode::SaveAs)->click(); // Red again: warned, then Red.YAN
    EXPECT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(fs::exists(folder / "Red.YAN.yan"));
    ASSERT_EQ(YarnTableForm->designs().size(), 2u);
    // After a save the table is back in Read mode.
    EXPECT_EQ(YarnTableForm->mode(), YarnTableMode::Read);

    // Hovering design 1 fills the status panels with its count and dye state, and hovering -1
    // empties them again.
    YarnTableForm->hoverDesign(1);
    EXPECT_EQ(YarnTableForm->statusPanels()[2]->text(), QStringLiteral("5 Tex"));
    EXPECT_EQ(YarnTableForm->statusPanels()[6]->text(), QStringLiteral("Not Dyed"));
    YarnTableForm->hoverDesign(-1);
    EXPECT_TRUE(YarnTableForm->statusPanels()[1]->text().isEmpty());

    // Read from the table hides it.
    TYarnDesignForm other(Main, 2);
    // YarnDesignForm now points at the second form, so the table's choice reads into it, and
    // reading hides the table.
    YarnDesignForm = &other;
    other.sbFile->click();
    YarnTableForm->chooseDesign(1);
    EXPECT_TRUE(other.made());
    EXPECT_FALSE(YarnTableForm->isVisible());
    EXPECT_EQ(other.maker.geometry.width, 1169);

    // Rename refuses a name in the list.
    names = {QStringLiteral("Red.YAN")};
    answers.push(QMessageBox::Ok);
    YarnTableForm->setMode(YarnTableMode::Rename);
    other.fileChosen("Red.yan");
    EXPECT_TRUE(fs::exists(folder / "Red.yan"));
    // Blue is a free name, so Red.yan becomes Blue.yan.
    names = {QStringLiteral("Blue")};
    YarnTableForm->setMode(YarnTableMode::Rename);
    other.fileChosen("Red.yan");
    EXPECT_TRUE(fs::exists(folder / "Blue.yan"));
    // Delete asks first, and the queued Ok confirms it.
    answers.push(QMessageBox::Ok);
    YarnTableForm->setMode(YarnTableMode::Delete);
    other.fileChosen("Blue.yan");
    EXPECT_FALSE(fs::exists(folder / "Blue.yan"));
    // Cleared before both forms go out of scope, so the global does not point at a destroyed form.
    YarnDesignForm = nullptr;
}

TEST_F(YarnMakerWindows, RepeatWindowZoomPenAndOk) {
    TYarnDesignForm form(Main, 1);
    form.makeClick();
    // Clicks at 0 and 10 set the stretch, and with a stretch set the repeat button turns on.
    form.repeatStripClick(0);
    form.repeatStripClick(10);
    ASSERT_TRUE(form.maker.stretch);
    EXPECT_TRUE(form.sbRepeat->isEnabled());
    TCorvanBitmap f, m, b;
    ASSERT_TRUE(form.maker.repeatUnit(form.maker.stretch->first, form.maker.stretch->second, f, m, b));
    TYarnRepeatForm rep(&form);
    rep.setPalette(form.maker.colours());
    ASSERT_TRUE(rep.setUp(f, m, form.maker.geometry.scale, false, b));
    // setUp starts at level 4. A request for 9 is ignored and leaves level 4.
    EXPECT_EQ(rep.zoomLevel(), 4);
    rep.setZoomLevel(9);
    EXPECT_EQ(rep.zoomLevel(), 4);
    // At level 1 the image's zoom-in factor is 1.
    rep.setZoomLevel(1);
    EXPECT_EQ(rep.image->GetZoomIn(), 1);
    // Swatch 0 sets the pen to the maker's first colour.
    rep.swatchClicked(0);
    EXPECT_EQ(rep.editor().penColour, form.maker.colours()[0]);
    // A press and release at canvas point (3,3) paints there. CanvasToBitmapX and CanvasToBitmapY
    // give the matching bitmap pixel to check.
    rep.press(Qt::LeftButton, Qt::NoModifier, 3, 3);
    rep.release();
    const int px = rep.image->CanvasToBitmapX(3), py = rep.image->CanvasToBitmapY(3);
    EXPECT_EQ(rep.fancyPicture().GetPixel(px, py), form.maker.colours()[0]);
    // The first undo restores white. A second undo puts the painted colour back, so repeated undo
    // here switches the last stroke off and on.
    rep.undoClick();
    EXPECT_EQ(rep.fancyPicture().GetPixel(px, py), 0xFFFFFFu);
    rep.undoClick();
    EXPECT_EQ(rep.fancyPicture().GetPixel(px, py), form.maker.colours()[0]);
    TCorvanBitmap outF, outM;
    // takeUnit hands the edited unit back out, and it keeps the width of the unit passed to setUp.
    rep.takeUnit(outF, outM);
    EXPECT_EQ(outF.width(), f.width());
}

TEST_F(YarnMakerWindows, YarnListImportsAndRecolours) {
    ASSERT_TRUE(YarnListForm);
    // The table lists the sample designs, so importDesign can name one of them.
    YarnTableForm->setFolder(samples());
    ASSERT_FALSE(YarnTableForm->designs().empty());
    YarnListForm->sbYarnTable->click();
    EXPECT_TRUE(YarnTableForm->isVisible());
    // Opened from the yarn list, the table hides its mode buttons.
    EXPECT_FALSE(YarnTableForm->modeButtonsShown());
    // Row 1 holds the default yarn, so an import there replaces an existing yarn.
    YarnListForm->clickedRow = 1;
    {
        // Row A holds a yarn: the import asks first, and No keeps the yarn.
        ScriptedAnswers answers;
        // No is queued for the replace question. The first import returns false and the yarn keeps
        // hasImage 0; the message must name the design file.
        answers.push(QMessageBox::No);
        EXPECT_FALSE(YarnListForm->importDesign("melange.yan"));
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_TRUE(answers.asked()[0].contains(QStringLiteral("melange.yan")));
        EXPECT_EQ(Main->doc.velLayer->yarns[0].hasImage, 0);
        answers.push(QMessageBox::Yes);
        ASSERT_TRUE(YarnListForm->importDesign("melange.yan"));
    }
    // An empty row takes the design without a question. It adds a yarn to the table, so no
    // reference into the table is held across it.
    {
        ScriptedAnswers answers;
        YarnListForm->clickedRow = 2;
        ASSERT_TRUE(YarnListForm->importDesign("melange.yan"));
        EXPECT_TRUE(answers.asked().isEmpty());
        ASSERT_EQ(Main->doc.velLayer->yarns.size(), 2u);
    }
    // Taken only after the append above, since growing the vector can move its elements.
    const Yarn& y = Main->doc.velLayer->yarns[0];
    EXPECT_EQ(y.hasImage, 1);
    EXPECT_EQ(y.name.bytes(), "melange.yan");
    TYarnData design;
    ASSERT_EQ(readYarnDesign(design, samples() + "/melange.yan"), ReadStatus::Ok);
    // The yarn's count is the design's total count converted to denier from the design's own count
    // unit.
    EXPECT_DOUBLE_EQ(y.count, countInDenier(design.totalCount, design.countUnit));
    EXPECT_EQ(y.countUnit, countUnitCode(1));
    EXPECT_EQ(y.imageSize % 300, 0);
    EXPECT_GT(y.imageWidth(), 100);
    // A successful import hides the table.
    EXPECT_FALSE(YarnTableForm->isVisible());

    // A copy of the picture, kept to show the recolour changed its bytes but not its size.
    const std::vector<uint8_t> before = y.image;
    // Stands in for running the colour change dialog and reports it accepted. It raises the low
    // byte of the average colour by 20, capped at 255: an average of 0x2060C0 has a low byte of
    // 192, so 212 is used.
    TYarnListForm::arrangeDialog = [](QDialog* d) {
        auto* a = static_cast<TYarnArrangeForm*>(d);
        const uint32_t avg = a->change.Average();
        const uint32_t red = std::min(255u, (avg & 0xFF) + 20);
        a->colourChanged((avg & 0xFFFF00) | red); // 20 redder
        return true;
    };
    // A left click on row 1, column 6 opens the colour change dialog for the yarn that now carries
    // a picture.
    YarnListForm->gridLeftClick(1, 6);
    // Re-read after the click rather than reusing y from before it.
    const Yarn& after = Main->doc.velLayer->yarns[0];
    EXPECT_EQ(after.image.size(), before.size());
    EXPECT_NE(after.image, before);
    // The yarn's colour becomes the colour the dialog ended with.
    EXPECT_EQ(after.color, int32_t(YarnArrangeForm->chosenColour()));
}

TEST_F(YarnMakerWindows, FancyDyedPrintAndTheMenuCommand) {
    TYarnDesignForm form(Main, 1);
    form.makeClick();
    // The Fancy box turns the fancy layer on, and a dab of 0x123456 at (5,50) marks that layer.
    form.cbFancy->click();
    EXPECT_TRUE(form.maker.fancy);
    form.maker.editor.penColour = 0x123456;
    form.maker.editor.Dab(5, 50);
    ScriptedAnswers answers;
    form.setFancy(false); // Cancel keeps the layer
    EXPECT_TRUE(form.cbFancy->isChecked());
    EXPECT_EQ(form.maker.fancyLayer.GetPixel(5, 50), 0x123456u);
    // With Ok queued, switching fancy off goes ahead and clears the layer back to white.
    answers.push(QMessageBox::Ok);
    form.setFancy(false);
    EXPECT_FALSE(form.cbFancy->isChecked());
    EXPECT_EQ(form.maker.fancyLayer.GetPixel(5, 50), 0xFFFFFFu);

    // Dyed mode turns off Make and the component buttons, sets the base to 800 wide and leaves
    // nothing made. A second click restores Make, with component 0 at count 1 and the same-unit
    // box cleared.
    form.sbDyed->click();
    EXPECT_TRUE(form.maker.dyed);
    EXPECT_FALSE(form.sbMake->isEnabled());
    EXPECT_FALSE(form.sbYarn[0]->isEnabled());
    EXPECT_EQ(form.maker.base.width(), 800);
    EXPECT_FALSE(form.made());
    form.sbDyed->click();
    EXPECT_TRUE(form.sbMake->isEnabled());
    EXPECT_EQ(form.maker.components[0].count, 1);
    EXPECT_FALSE(form.cbSameUnit->isChecked());

    // Printing to a PDF file when the set-up dialog chooses one.
    form.makeClick();
    const std::string pdf = (folder / "yarn.pdf").string();
    // The printer set-up hook is saved and restored around this use. The replacement sends output
    // to a PDF file and returns true without showing a dialog.
    auto saved = TYarnPrintForm::setupPrinter;
    TYarnPrintForm::setupPrinter = [&pdf](QWidget*, QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    TCorvanBitmap pic;
    ASSERT_TRUE(form.maker.composed(pic));
    TYarnPrintForm print(&form, pic, 160 * form.maker.geometry.scale);
    print.setupClick();
    EXPECT_TRUE(print.printClick());
    TYarnPrintForm::setupPrinter = saved;
    // A file over 1000 bytes is taken as the sign that the picture was printed into the PDF.
    EXPECT_GT(fs::file_size(pdf), 1000u);

    // The main menu's command opens and closes the window.
    ASSERT_TRUE(Main->YarnMaker1->isEnabled());
    // The first trigger opens the maker and checks the menu item.
    Main->YarnMaker1->trigger();
    ASSERT_TRUE(YarnDesignForm);
    EXPECT_TRUE(Main->YarnMaker1->isChecked());
    // The second trigger closes the maker. Deferred deletes are then sent so that the window's
    // deletion has happened before YarnDesignForm is expected to be null.
    Main->YarnMaker1->trigger();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(YarnDesignForm, nullptr);
    EXPECT_FALSE(Main->YarnMaker1->isChecked());
}
