// The palette window as the colour picker, its CMY and HLS panels, undo, the library panel, and
// the colour library window and colour chart it opens.
#include "core/colour/colour_chart.h"
#include "core/colour/colour_library.h"
#include "core/imaging/corvan_bitmap.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/colour/color_chart_form.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/colour_output.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/nearest_colour_form.h"
#include "ui/colour/palette_form.h"
#include "ui/imaging/cv_shape.h"
#include "ui/ui_test_env.h"

#include "ui/colour/user_color_lib_form.h"

#include "support/test_paths.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Fixture for the palette window tests. The window is built by ui::createWindows against reset
// settings and an emptied colour folder under the program directory, so no test sees files or
// palette entries left behind by another test.
class PaletteTest : public ::testing::Test {
protected:
    // Without the colour folder the window builds its default palette and the libraries are empty.
    virtual bool withColourData() const { return false; }
    // Settings and the colour folder are reset before the windows are built, because the windows
    // read them while they are being created. The copy runs only when a subclass asks for the
    // colour data.
    void SetUp() override {
        resetSettings();
        std::error_code ec;
        // remove_all with an error_code does not throw when the folder is absent, which is the
        // usual case for the first test.
        fs::remove_all(colourDir(), ec);
        if (withColourData()) fs::copy(fs::path(kentra::test::dataDir()) / "color", colourDir());
        ui::createWindows();
        PaletteForm->show();
    }
    void TearDown() override {
        // The hooks are cleared before the windows go. The print test installs lambdas that
        // capture its local variables by reference, and leaving them set would hand those dangling
        // captures to later tests.
        ui::colourPrinterSetup = nullptr;
        ui::pictureFileChooser = nullptr;
        ui::destroyWindows();
        std::error_code ec;
        // Removing the folder again keeps copied library files out of PaletteTest cases, which
        // expect no libraries.
        fs::remove_all(colourDir(), ec);
    }
    static fs::path colourDir() { return fs::path(programDir()) / "color"; }

    // Dereferences the global window pointer, so it is only valid between SetUp and TearDown.
    TPaletteForm& form() { return *PaletteForm; }
    // Returns a reference into the palette, so edits made through the window show up here without
    // reloading.
    TColorData& entry(int i) { return form().palette.GetColorData(i); }
    // Sets the grid's chosen entry directly, without a mouse click. The panels and the library
    // window are expected to follow the new choice.
    void choose(int i) { form().DIB256Palette->SetChoiceIndex(i); }
};

// Runs the same fixture with the test data's colour folder copied in, so the libraries reached
// through Main hold pages.
class LibraryPaletteTest : public PaletteTest {
protected:
    bool withColourData() const override { return true; }
    // Main owns the loaded libraries, and the tests compare against them to stay independent of
    // the data's exact contents.
    const ColourLibraries& libs() { return *Main->colourLibraries; }
};

TEST_F(PaletteTest, StartsWithTheDefaultPaletteAndOnlyTheGrid) {
    EXPECT_EQ(form().palette.GetColor(0), kBlack);
    EXPECT_EQ(form().palette.GetColor(1), kWhite);
    EXPECT_EQ(form().palette.GetColor(2), kBlack);
    EXPECT_EQ(form().palette.GetColor(255), kWhite);
    EXPECT_EQ(form().size(), QSize(248, 158));
    EXPECT_EQ(form().DIB256Palette->Columns(), 7);
    EXPECT_EQ(form().DIB256Palette->Rows(), 4);
    // The palette file manager, the user colour library and the colour books are there.
    EXPECT_TRUE(form().sbFile->isEnabled());
    EXPECT_TRUE(form().btLibrary[TPaletteForm::lcUser]->isEnabled());
    EXPECT_TRUE(form().btLibrary[TPaletteForm::lcBook]->isEnabled());
    // A click on the background box chooses entry 1; labels count from 0.
    QTest::mouseClick(form().BGColor, Qt::LeftButton);
    EXPECT_EQ(form().choiceIndex(), 1);
    EXPECT_EQ(form().lbChoice->text(), QStringLiteral("0"));
}

TEST_F(PaletteTest, ModeButtonsOpenOnePanelAtATime) {
    struct Step {
        QToolButton* button;
        int mode, height;
    };
    TPaletteForm& f = form();
    // The steps run in order and each depends on the one before. The fourth step clicks the
    // library button again, which closes its panel and returns to mode 0. Chart mode 5 opens a
    // separate window and leaves the palette at 158. The last step pins the CMY height to an
    // absolute 354.
    for (const Step& s : {Step{f.sbCMY, 1, 158 + TPaletteForm::kCmyPanelHeight},
                          Step{f.sbHLS, 2, 158 + TPaletteForm::kHlsPanelHeight},
                          Step{f.sbLibrary, 3, 158 + TPaletteForm::kLibraryPanelHeight},
                          Step{f.sbLibrary, 0, 158}, Step{f.sbChart, 5, 158}, Step{f.sbCMY, 1, 354}}) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(f.mode(), s.mode);
        EXPECT_EQ(f.height(), s.height);
        EXPECT_EQ(f.pnCMY->isVisible(), s.mode == 1);
        EXPECT_EQ(f.pnHLS->isVisible(), s.mode == 2);
        EXPECT_EQ(f.pnLibrary->isVisible(), s.mode == 3);
        EXPECT_EQ(ColorChartForm->isVisible(), s.mode == 5);
    }
    // The exit bar closes whatever panel is open and shrinks the window back to the grid height.
    QTest::mouseClick(f.ExitBar, Qt::LeftButton);
    EXPECT_EQ(f.mode(), 0);
    EXPECT_EQ(f.height(), 158);
    // Closing the chart releases the chart button.
    QTest::mouseClick(f.sbChart, Qt::LeftButton);
    // The chart button put the form in mode 5; closing the chart window by itself must bring the
    // mode back to 0.
    ColorChartForm->close();
    EXPECT_EQ(f.mode(), 0);
}

TEST_F(PaletteTest, CmyPanelWritesPlainColoursAndClamps) {
    choose(30);
    // CMY is shown as 255 minus each channel, so RGB (10,20,30) gives C = 245 and Y = 225 in the
    // spin boxes.
    form().palette.SetCvStandardColor(30, 21, 1, 10, 20, 30);
    QTest::mouseClick(form().sbCMY, Qt::LeftButton);
    EXPECT_EQ(form().seCMY[0]->value(), 245);
    EXPECT_EQ(form().seCMY[2]->value(), 225);

    // CMY (0,255,255) gives RGB (255,0,0). Writing through the panel turns the entry into a plain
    // colour: kind and page drop to 0 and the library reference is lost.
    form().setCMY(0, 255, 255);
    EXPECT_EQ(entry(30).GetKind(), 0);
    EXPECT_EQ(entry(30).page, 0);
    EXPECT_EQ(entry(30).GetColor(), RGB2TColor(255, 0, 0));

    form().seCMY[1]->selectAll();
    // The spin boxes hold 0..255, so typing 300 clamps to 255.
    QTest::keyClicks(form().seCMY[1], QStringLiteral("300"));
    EXPECT_EQ(form().seCMY[1]->value(), 255);

    // Gauges: (140 - y) * 255 / 140.
    struct Case {
        int y, value;
    };
    // Integer division truncates: y = 70 gives 70*255/140 = 127.5, cut to 127; y = 139 gives
    // 255/140 ≈ 1.8, cut to 1. The gauge writes yellow, so rgbBlue is 255 minus the value.
    for (const Case& c : {Case{0, 255}, Case{70, 127}, Case{139, 1}, Case{140, 0}}) {
        QTest::mouseClick(form().cmyGauge[2], Qt::LeftButton, {}, QPoint(5, c.y));
        EXPECT_EQ(form().seCMY[2]->value(), c.value) << c.y;
        EXPECT_EQ(entry(30).color.rgbBlue, 255 - c.value) << c.y;
    }
    // The starting colour box brings the colour back.
    QTest::mouseClick(form().cmyStartColor, Qt::LeftButton);
    EXPECT_EQ(entry(30).GetColor(), RGB2TColor(10, 20, 30));
}

TEST_F(PaletteTest, UndoRestoresEachEditedEntry) {
    choose(40);
    const TColorData before40 = entry(40);
    QTest::mouseClick(form().sbCMY, Qt::LeftButton);
    form().setCMY(10, 20, 30);
    form().setCMY(40, 50, 60);
    // Two edits of the same chosen entry merge into one undo record, which holds the state from
    // before the first edit.
    EXPECT_EQ(form().undoList().size(), 1u);
    choose(41);
    const TColorData before41 = entry(41);
    form().setCMY(1, 2, 3);
    ASSERT_EQ(form().undoList().size(), 2u);
    EXPECT_TRUE(form().sbUndo->isEnabled());

    // Undo is last in, first out: entry 41 comes back while entry 40 keeps its edits.
    QTest::mouseClick(form().sbUndo, Qt::LeftButton);
    EXPECT_EQ(entry(41), before41);
    EXPECT_NE(entry(40), before40);
    choose(45);
    // The record names its own entry, so undo restores entry 40 even though 45 is chosen. It also
    // chooses 40 again, and the CMY panel reloads from it.
    QTest::mouseClick(form().sbUndo, Qt::LeftButton);
    EXPECT_EQ(entry(40), before40);
    EXPECT_EQ(form().choiceIndex(), 40);
    EXPECT_EQ(form().seCMY[0]->value(), 255 - before40.color.rgbRed);
    EXPECT_TRUE(form().undoList().empty());
    EXPECT_FALSE(form().sbUndo->isEnabled());
}

TEST_F(PaletteTest, HlsPanelMapsRingAndTriangle) {
    struct Ring {
        QPoint at;
        int hue;
    };
    // The ring points lie 70 pixels from (70,70). Top gives 90, left 180 and bottom 270, so hue
    // grows counter-clockwise on screen. (129,50) is 59 right of and 20 above the centre;
    // atan(20/59) ≈ 18.7°, which is expected as 19.
    for (const Ring& c : {Ring{{70, 0}, 90}, Ring{{0, 70}, 180}, Ring{{70, 140}, 270}, Ring{{140, 70}, 359},
                          Ring{{129, 70 - 20}, 19}}) {
        int h = -1;
        EXPECT_TRUE(THlsWheel::hueAt(c.at, h));
        EXPECT_EQ(h, c.hue) << c.at.x() << "," << c.at.y();
    }
    struct Inside {
        QPoint at;
        int l, s;
    };
    // L = (118 - y) * 100 / 96, S = (x - 42) * 100 / q, q = (336 - 7 |y - 70|) / 4.
    for (const Inside& c : {Inside{{84, 70}, 50, 50}, Inside{{125, 70}, 50, 98}, Inside{{42, 70}, 50, 0},
                            Inside{{50, 30}, 91, 57}, Inside{{20, 70}, 50, 0}, Inside{{70, 118}, 0, 0}}) {
        int l = -1, s = -1;
        EXPECT_TRUE(THlsWheel::lightSatAt(c.at, l, s));
        EXPECT_EQ(l, c.l) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(s, c.s) << c.at.x() << "," << c.at.y();
    }
    int h, l, s;
    // (2,2) is a corner outside both the ring and the triangle; both lookups report false there.
    EXPECT_FALSE(THlsWheel::hueAt(QPoint(2, 2), h));
    EXPECT_FALSE(THlsWheel::lightSatAt(QPoint(2, 2), l, s));

    // Through the window: a hue, then a grey keeps it.
    choose(50);
    // Pure blue reads as H 240, L 50, S 100 when the HLS panel opens.
    form().palette.SetNormal(50, 0, 0, 255);
    QTest::mouseClick(form().sbHLS, Qt::LeftButton);
    EXPECT_EQ(form().seH->value(), 240);
    EXPECT_EQ(form().seL->value(), 50);
    EXPECT_EQ(form().seS->value(), 100);
    // A ring click changes only the hue and keeps L and S, hence HLS2TColor(90, 0.5, 1.0).
    QTest::mouseClick(form().HLSImage, Qt::LeftButton, {}, QPoint(70, 0));
    EXPECT_EQ(form().seH->value(), 90);
    EXPECT_EQ(entry(50).GetColor(), HLS2TColor(90, 0.5, 1.0));
    // The outside click changes neither the hue nor the undo list.
    QTest::mouseClick(form().HLSImage, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(form().seH->value(), 90);
    EXPECT_EQ(form().undoList().size(), 1u);
    choose(51);
    // SetNormal bypasses the window, so choosing 50 and then 51 again makes the panel reload entry
    // 51. A grey has no hue of its own: S shows 0 and L 50, while the hue box keeps 90 from the
    // previous colour.
    form().palette.SetNormal(51, 128, 128, 128);
    choose(50);
    choose(51);
    EXPECT_EQ(form().seH->value(), 90);
    EXPECT_EQ(form().seS->value(), 0);
    EXPECT_EQ(form().seL->value(), 50);
}

TEST_F(PaletteTest, PickingReturnsTheChosenColourAfterOK) {
    form().palette.SetNormal(12, 1, 2, 3);
    // pickColour runs its own event loop until the window closes. Zero-delay timer callbacks
    // queued beforehand run inside that loop and act as the user.
    QTimer::singleShot(0, [this] {
        choose(12);
        QTest::mouseClick(form().BitBtnOK, Qt::LeftButton);
    });
    uint32_t colour = 0;
    // pickColour returns true and fills the colour only on OK, and the window is hidden
    // afterwards.
    EXPECT_TRUE(form().pickColour(Main, colour));
    EXPECT_EQ(colour, RGB2TColor(1, 2, 3));
    EXPECT_FALSE(form().isVisible());

    // A double click on the grid ends the picking with OK too; closing does not.
    form().palette.SetNormal(2, 9, 8, 7);
    // The double click at (5,5) returns entry 2's colour, so the grid's top-left cell is entry 2.
    QTimer::singleShot(
        0, [this] { QTest::mouseDClick(form().DIB256Palette, Qt::LeftButton, {}, QPoint(5, 5)); });
    EXPECT_TRUE(form().pickColour(nullptr, colour));
    EXPECT_EQ(colour, RGB2TColor(9, 8, 7));
    QTimer::singleShot(0, [this] { form().close(); });
    colour = 77;
    // Closing the window ends the loop with false and leaves the caller's value, 77, untouched.
    EXPECT_FALSE(form().pickColour(nullptr, colour));
    EXPECT_EQ(colour, 77u);

    // Preselected: the entry holding the caller's colour is the chosen one, so OK returns it.
    form().palette.SetNormal(40, 4, 5, 6);
    choose(12);
    QTimer::singleShot(0, [this] { QTest::mouseClick(form().BitBtnOK, Qt::LeftButton); });
    colour = RGB2TColor(4, 5, 6);
    // With the third argument true, the caller's colour is looked up in the palette, so the choice
    // moves from 12 to entry 40, which holds (4,5,6).
    EXPECT_TRUE(form().pickColour(nullptr, colour, true));
    EXPECT_EQ(form().choiceIndex(), 40);
    EXPECT_EQ(colour, RGB2TColor(4, 5, 6));
}

TEST_F(LibraryPaletteTest, LibraryWindowsTakeClicksWhileThePaletteIsPicking) {
    bool chartClosed = false, modalWasPalette = false;
    // The callback runs while pickColour's modal session is active. It records that the palette is
    // the modal widget, then checks that a real click still reaches the chart's close button.
    QTimer::singleShot(0, [&] {
        modalWasPalette = QApplication::activeModalWidget() == &form();
        ColorChartForm->show();
        QCoreApplication::processEvents();
        // A click through the window system, where a modal session blocks other windows.
        QTest::mouseClick(ColorChartForm->btClose, Qt::LeftButton);
        chartClosed = !ColorChartForm->isVisible();
        QTest::mouseClick(form().BitBtnOK, Qt::LeftButton);
    });
    uint32_t colour = 0;
    form().pickColour(Main, colour);
    EXPECT_TRUE(modalWasPalette);
    EXPECT_TRUE(chartClosed);
    // Afterwards the library windows belong to the main window again.
    EXPECT_EQ(ColorChartForm->parentWidget(), Main);
    EXPECT_EQ(ColorLibraryForm->parentWidget(), Main);
    EXPECT_EQ(UserColorLibForm->parentWidget(), Main);
}

TEST_F(LibraryPaletteTest, CodeSearchesEnableOKAndWriteLibraryKinds) {
    choose(60);
    // Opening the library panel also shows the library window. The first library offers no code
    // field.
    QTest::mouseClick(form().sbLibrary, Qt::LeftButton);
    EXPECT_FALSE(form().edCode->isEnabled()); // "Color Guide"
    EXPECT_TRUE(ColorLibraryForm->isVisible());

    QTest::mouseClick(form().btLibrary[TPaletteForm::lcPrinter], Qt::LeftButton);
    // The six digits are shown as "05-12:30" and each part is read one-based. 05, 12 and 30 become
    // 4, 11 and 29, the zero-based values passed to PageOf and PositionRGB.
    QTest::keyClicks(form().edCode, QStringLiteral("051230"));
    EXPECT_EQ(form().edCode->displayText(), QStringLiteral("05-12:30"));
    ASSERT_TRUE(form().btLibraryOK->isEnabled());
    QTest::mouseClick(form().btLibraryOK, Qt::LeftButton);
    // Printer colours are stored as kind 0 with a page and a number; CV Standard gets its own kind
    // below.
    EXPECT_EQ(entry(60).GetKind(), 0);
    EXPECT_EQ(entry(60).page, TPrinterColor::PageOf(4, 11));
    EXPECT_EQ(entry(60).number, 29);
    uint8_t r, g, b;
    TPrinterColor::PositionRGB(4, 11, 29, r, g, b);
    EXPECT_EQ(entry(60).GetColor(), RGB2TColor(r, g, b));
    EXPECT_EQ(form().undoList().size(), 1u);

    // A grey row code past its steps is refused.
    form().edCode->clear();
    // Row 37 is zero-based row 36, the grey row that has seven steps in the chip sheet test. Step
    // 08 lies past them, so OK stays off and the swatch falls back to white.
    QTest::keyClicks(form().edCode, QStringLiteral("370801"));
    EXPECT_FALSE(form().btLibraryOK->isEnabled());
    EXPECT_TRUE(form().lbSwatch->styleSheet().contains(QStringLiteral("#ffffff")));

    QTest::mouseClick(form().btLibrary[TPaletteForm::lcCvStandard], Qt::LeftButton);
    QTest::keyClicks(form().edCode, QStringLiteral("0211"));
    ASSERT_TRUE(form().btLibraryOK->isEnabled());
    QTest::mouseClick(form().btLibraryOK, Qt::LeftButton);
    EXPECT_EQ(entry(60).GetKind(), ckCvStandard);
    EXPECT_EQ(entry(60).page, 21);
    EXPECT_EQ(entry(60).number, 1);
    // The library window shows the found page third from the top.
    QTest::mouseClick(form().btDisplayLibrary, Qt::LeftButton);
    EXPECT_EQ(ColorLibraryForm->viewKind(), TColorLibraryForm::vwCvStandard);
    form().edCode->clear();
    QTest::keyClicks(form().edCode, QStringLiteral("0501"));
    int page = -1, index = -1;
    ASSERT_TRUE(libs().cvStandard.SearchCode("0501", page, index));
    EXPECT_EQ(ColorLibraryForm->firstPage(), page - 2);

    // setText rather than key clicks: the search follows any text change, not only typing.
    form().edCode->setText(QStringLiteral("9999"));
    EXPECT_FALSE(form().btLibraryOK->isEnabled());

    // Special search: PT 1000 first, then PT Textile.
    QTest::mouseClick(form().btSpecialSearch, Qt::LeftButton);
    // The special search panel replaces the library panel, so the height grows by its own constant
    // instead.
    EXPECT_EQ(form().height(), 158 + TPaletteForm::kSpecialLibraryHeight);
    // The code is read from page 3, entry 2 of the loaded Textile book, so the expectation follows
    // whatever data was copied.
    const std::string textileCode = libs().ptTextile.Code(libs().ptTextile.Page(3).entries[2]);
    form().edSpecialCode->setText(QString::fromStdString(textileCode));
    EXPECT_EQ(form().lbSpecialResult->text(), QStringLiteral("found"));
    QTest::mouseClick(form().btSpecialOK, Qt::LeftButton);
    EXPECT_EQ(entry(60).GetKind(), ckPantoneTextile);
    EXPECT_EQ(entry(60).page, libs().ptTextile.Page(3).key);
    form().edSpecialCode->setText(QStringLiteral("no such colour"));
    EXPECT_EQ(form().lbSpecialResult->text(), QStringLiteral("not found"));
    EXPECT_FALSE(form().btSpecialOK->isEnabled());
    // Choosing another library closes the special search and restores the library panel height.
    QTest::mouseClick(form().btLibrary[TPaletteForm::lcCvTextile], Qt::LeftButton);
    EXPECT_FALSE(form().specialSearchShown());
    EXPECT_EQ(form().height(), 158 + TPaletteForm::kLibraryPanelHeight);
}

TEST_F(LibraryPaletteTest, NearestLibraryColourPicksTheCloserLibrary) {
    // Exactly a CV Textile colour: the textile library wins; a standard colour: the standard.
    const TColorLibraryEntry& textile = libs().cvTextile.Page(10).entries[3];
    const TColorLibraryEntry& standard = libs().cvStandard.Page(30).entries[4];
    struct Case {
        const TColorLibraryEntry* e;
        int kind;
        uint16_t page;
    };
    choose(70);
    // Each case sets entry 70 to a library entry's exact RGB. The exact match, with ΔE 0, decides
    // the kind, and page key and number come from that same entry.
    for (const Case& c : {Case{&textile, ckCvTextile, libs().cvTextile.Page(10).key},
                          Case{&standard, ckCvStandard, libs().cvStandard.Page(30).key}}) {
        form().palette.SetNormal(70, c.e->red, c.e->green, c.e->blue);
        QTest::mouseClick(form().btToLibrary, Qt::LeftButton);
        EXPECT_EQ(entry(70).GetKind(), c.kind);
        EXPECT_EQ(entry(70).page, c.page);
        EXPECT_EQ(entry(70).number, c.e->number);
    }
    form().palette.SetNormal(70, textile.red, textile.green, textile.blue);
    // The PT button searches only the two PT books, and the textile RGB may lie nearest either
    // one, so either kind passes.
    QTest::mouseClick(form().btToPT, Qt::LeftButton);
    EXPECT_TRUE(entry(70).GetKind() == ckPantone1000 || entry(70).GetKind() == ckPantoneTextile);
    // Each of the three library writes to entry 70 leaves its own undo record.
    EXPECT_EQ(form().undoList().size(), 3u);
}

TEST_F(LibraryPaletteTest, NearestListFollowsTheChosenColourAndTypedColours) {
    choose(30);
    QTest::mouseClick(form().sbCMY, Qt::LeftButton);
    // Opens the nearest colour window, which the form holds in NearestColourForm.
    form().btNearestClick();
    TNearestColourForm* nearest = form().NearestColourForm;
    ASSERT_TRUE(nearest && nearest->isVisible());
    auto row = [&](int i, int column) { return nearest->lvNearest->topLevelItem(i)->text(column); };

    // A CV Standard colour typed in finds itself first.
    nearest->edColour->setText(QStringLiteral("#ffd9e3"));
    // searchNow runs the search at once instead of waiting for queued events.
    nearest->searchNow();
    ASSERT_EQ(nearest->lvNearest->topLevelItemCount(), TNearestColourForm::kTop);
    EXPECT_EQ(row(0, TNearestColourForm::colCode), QStringLiteral("0211"));
    // ΔE is shown with two decimals and an exact colour gives 0.00. Rows are sorted ascending, so
    // row 0 never exceeds row 11.
    EXPECT_EQ(row(0, TNearestColourForm::colDeltaE), QStringLiteral("0.00"));
    EXPECT_LE(row(0, TNearestColourForm::colDeltaE).toDouble(),
              row(11, TNearestColourForm::colDeltaE).toDouble());

    // Dragging a CMY control: every step becomes the query, the list catches up once the events
    // are handled, and only one search runs for the steps of one turn.
    for (int c = 0; c < 40; c += 8) form().setCMY(c, 200, 120);
    EXPECT_EQ(nearest->edColour->text(), QStringLiteral("#DF3787"));
    QCoreApplication::processEvents();
    ASSERT_EQ(nearest->lvNearest->topLevelItemCount(), TNearestColourForm::kTop);
    // The expected ΔE comes from a separate index over all libraries, formatted the way the list
    // formats it.
    const LabValue target = labOfColour(RGB2TColor(0xDF, 0x37, 0x87));
    NearestColourIndex all;
    addNearestLibrary(all, libs(), programDir(), "all");
    EXPECT_EQ(row(0, TNearestColourForm::colDeltaE),
              QString::number(all.nearest(target, 1).at(0).deltaE, 'f', 2));

    // One library only; a text that is no colour empties the list.
    nearest->cbLibrary->setCurrentIndex(nearest->cbLibrary->findData(QStringLiteral("pt1000")));
    nearest->searchNow();
    for (int i = 0; i < nearest->lvNearest->topLevelItemCount(); ++i)
        EXPECT_EQ(row(i, TNearestColourForm::colLibrary), QStringLiteral("PT 1000 Color"));
    // "60,-5" is not read as a colour, so the list is emptied rather than keeping its old rows.
    nearest->edColour->setText(QStringLiteral("60,-5"));
    nearest->searchNow();
    EXPECT_EQ(nearest->lvNearest->topLevelItemCount(), 0);
}

TEST_F(PaletteTest, NearestLibraryColourWithoutLibrariesKeepsThePlainColour) {
    choose(70);
    // There are no library files to match, so the textile reference is dropped and the entry
    // becomes plain with its RGB (40,50,60) kept.
    form().palette.SetCvTextileColor(70, 1001, 1, 40, 50, 60);
    QTest::mouseClick(form().btToLibrary, Qt::LeftButton);
    EXPECT_EQ(entry(70).GetKind(), 0);
    EXPECT_EQ(entry(70).page, 0);
    EXPECT_EQ(entry(70).GetColor(), RGB2TColor(40, 50, 60));
}

TEST_F(LibraryPaletteTest, LibraryWindowViewsAndTakingColours) {
    TColorLibraryForm& lib = *ColorLibraryForm;
    choose(80);
    lib.SetViewKind(TColorLibraryForm::vwPalette);
    lib.show();
    // Entry 1 is listed as number 0; the current row follows the chosen entry.
    EXPECT_EQ(lib.sgPalette->item(0, 0)->text(), QStringLiteral("0"));
    // Chosen entry 80 is row 79 because rows start at entry 1. After the library panel opens,
    // choosing 91 moves the row to 90.
    EXPECT_EQ(lib.sgPalette->currentRow(), 79);
    choose(90);
    QTest::mouseClick(form().sbLibrary, Qt::LeftButton);
    choose(91);
    EXPECT_EQ(lib.sgPalette->currentRow(), 90);

    lib.SetViewKind(TColorLibraryForm::vwPrinter);
    // setGuideRow is zero-based: row 36 shows "37" and holds 7 grid rows of 36 columns. The next
    // row has 12 columns.
    lib.setGuideRow(36);
    EXPECT_EQ(lib.sgPrinter->rowCount(), 7);
    EXPECT_EQ(lib.sgPrinter->columnCount(), 36);
    EXPECT_EQ(lib.edPage->text(), QStringLiteral("37"));
    lib.btNextClick();
    EXPECT_EQ(lib.sgPrinter->columnCount(), 12);
    // End followed by Next stays at the last guide row, 72.
    lib.btEndClick();
    lib.btNextClick();
    EXPECT_EQ(lib.guideRow(), 72);
    choose(92);
    lib.show();
    // A double click at (2,5) writes PageOf(72,2) with number 5, and the window hides once a
    // colour is taken.
    lib.sgPrinterDblClick(2, 5);
    EXPECT_EQ(entry(92).page, TPrinterColor::PageOf(72, 2));
    EXPECT_EQ(entry(92).number, 5);
    EXPECT_FALSE(lib.isVisible());

    lib.SetViewKind(TColorLibraryForm::vwCvTextile);
    // The page box shows the page key, 1001 for the first textile page. The scroll range stops
    // PageCount - 5 pages in.
    EXPECT_EQ(lib.edPage->text(), QStringLiteral("1001"));
    EXPECT_EQ(lib.sbPages->maximum(), libs().cvTextile.PageCount() - 5);
    lib.edPage->setText(QStringLiteral("1050"));
    // Return in the page box jumps to the page index that SearchPage finds for the key 1050.
    QTest::keyClick(lib.edPage, Qt::Key_Return);
    EXPECT_EQ(lib.firstPage(), libs().cvTextile.SearchPage(1050));
    lib.btEndClick();
    EXPECT_EQ(lib.firstPage(), libs().cvTextile.PageCount() - 5);
    // Next at the end stays at PageCount - 5.
    lib.btNextClick();
    EXPECT_EQ(lib.firstPage(), libs().cvTextile.PageCount() - 5);
    lib.btFirstClick();
    // After First, chips[1][3] is page index 1, entry 3. Clicking it copies that colour into entry
    // 92 and marks the chip with the scissors shape.
    QTest::mouseClick(lib.chips[1][3], Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(entry(92).GetKind(), ckCvTextile);
    EXPECT_EQ(entry(92).page, libs().cvTextile.Page(1).key);
    EXPECT_EQ(entry(92).number, libs().cvTextile.Page(1).entries[3].number);
    EXPECT_EQ(lib.chips[1][3]->Shape(), cvstScissors);
}

TEST_F(PaletteTest, LibraryWindowWithFewPagesShowsWhatThereIs) {
    // No library files: no pages, the scroll range stays at 0.
    ColorLibraryForm->SetViewKind(TColorLibraryForm::vwCvStandard);
    // With no pages the computed maximum may go negative, yet the scroll bar stops at 0, End keeps
    // page 0 and the chips stay hidden.
    EXPECT_LE(ColorLibraryForm->pageScrollMax(), 0);
    EXPECT_EQ(ColorLibraryForm->sbPages->maximum(), 0);
    ColorLibraryForm->btEndClick();
    EXPECT_EQ(ColorLibraryForm->firstPage(), 0);
    EXPECT_FALSE(ColorLibraryForm->chips[0][0]->isVisibleTo(ColorLibraryForm));
}

TEST_F(LibraryPaletteTest, ChartShowsEntriesAndDescribesThem) {
    TColorChartForm& chart = *ColorChartForm;
    // The size makes each cell 40 by 24 pixels. Column 0 maps to entry 0. (45,5) is column 1, row
    // 0, giving entry 1; row 15, column 11 gives 251; row 15, column 16 lies past the last entry
    // and gives 0.
    chart.resize(10 + 17 * 40, 50 + 16 * 24);
    chart.show();
    EXPECT_EQ(chart.Chart->columnWidth(), 40);
    EXPECT_EQ(chart.Chart->rowHeight(), 24);
    EXPECT_EQ(chart.Chart->entryAt(QPoint(45, 5)), 1);
    EXPECT_EQ(chart.Chart->entryAt(QPoint(5, 5)), 0);
    EXPECT_EQ(chart.Chart->entryAt(QPoint(16 * 40 + 5, 15 * 24 + 5)), 0);
    EXPECT_EQ(chart.Chart->entryAt(QPoint(11 * 40 + 5, 15 * 24 + 5)), 251);
    form().palette.SetNormal(32, 10, 20, 30);
    // The move lands in column 16, row 1: 1*16 + 16 = 32, the entry set to (10,20,30), so the
    // label shows its CMY 245-235-225.
    QMouseEvent move(QEvent::MouseMove, QPointF(16 * 40 + 5, 1 * 24 + 5), QPointF(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart.Chart, &move);
    EXPECT_EQ(chart.lbColorText->text().toStdString(), "Normal Color   245 - 235 - 225");
}

TEST_F(LibraryPaletteTest, PrintsChipSheetsAndSavesViewPictures) {
    const std::string pdf = scratchDir() + "/chips.pdf";
    std::error_code ec;
    fs::remove(pdf, ec);
    // The hook replaces the printer set-up dialog. Choosing PDF output and returning true makes
    // the print land in the scratch file.
    ui::colourPrinterSetup = [&](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    QTest::mouseClick(form().sbLibrary, Qt::LeftButton);
    QTest::mouseClick(form().btLibrary[TPaletteForm::lcCvStandard], Qt::LeftButton);
    form().sePages->setValue(40);
    QTest::mouseClick(form().btPrint, Qt::LeftButton);
    ASSERT_TRUE(fs::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    // A PDF file starts with "%PDF-".
    EXPECT_EQ(head, "%PDF-");
    // Cancelling the printer set-up prints nothing.
    fs::remove(pdf, ec);
    // Returning false acts as a cancelled set-up: btPrintClick reports false and no file is
    // written.
    ui::colourPrinterSetup = [](QWidget*, QPrinter&) { return false; };
    EXPECT_FALSE(ColorChartForm->btPrintClick());
    EXPECT_FALSE(fs::exists(pdf));

    struct Case {
        const char* name;
        const char* magic;
    };
    ColorLibraryForm->SetViewKind(TColorLibraryForm::vwCvStandard);
    ColorLibraryForm->show();
    // The extension picks the format, checked by each file's magic bytes: PNG, BMP and
    // little-endian TIFF. A name without an extension gets ".bmp" appended.
    for (const Case& c :
         {Case{"view.png", "\x89PNG"}, Case{"view.bmp", "BM"}, Case{"view", "BM"}, Case{"view.tif", "II*"}}) {
        const std::string path = scratchDir() + "/" + c.name;
        ui::pictureFileChooser = [&](QWidget*, const QString&) { return QString::fromStdString(path); };
        ASSERT_TRUE(ColorLibraryForm->btSaveClick()) << c.name;
        const std::string saved = std::string(c.name).find('.') == std::string::npos ? path + ".bmp" : path;
        std::ifstream file(saved, std::ios::binary);
        std::string bytes(std::strlen(c.magic), '\0');
        file.read(bytes.data(), std::streamsize(bytes.size()));
        EXPECT_EQ(bytes, c.magic) << c.name;
    }
}

TEST(ChartFigures, EntriesLabelsAndListTexts) {
    // chartEntry(row, column) is row*16 + column. Column 0 gives 0, and anything past 251 gives 0:
    // (15,12) would be 252. Labels show entries minus one, so row 0 holds 1..16 as "0-15" and row
    // 15 holds 241..251 as "240-250".
    EXPECT_EQ(chartEntry(0, 1), 1);
    EXPECT_EQ(chartEntry(0, 0), 0);
    EXPECT_EQ(chartEntry(15, 11), 251);
    EXPECT_EQ(chartEntry(15, 12), 0);
    EXPECT_EQ(chartRowLabel(0), "0-15");
    EXPECT_EQ(chartRowLabel(15), "240-250");
    EXPECT_EQ(chartPrintRowLabel(15), "240 -> 250");

    TColorData grey;
    grey.SetNormal(128, 128, 128);
    grey.SetProtect(true);
    // Entry 1 shows as "0", and CMY is 255 - 128 = 127 per channel. A grey reads as hue 0, L 50, S
    // 0. The percent stays empty unless given, and 12.5 is shown with three decimals.
    PaletteListRow row = paletteListRow(grey, 1, nullptr);
    EXPECT_EQ(row.number, "0");
    EXPECT_EQ(row.cmy, "127 - 127 - 127");
    EXPECT_EQ(row.hls, "0 / 50 / 0");
    EXPECT_TRUE(row.percent.empty());
    EXPECT_TRUE(row.protect);
    EXPECT_EQ(paletteListRow(grey, 5, nullptr, 12.5).percent, "12.500 %");

    TColorData user;
    user.SetUserColor(ckNormal, 0, 0, 1, 2, 3, "lib.ucl", "Red");
    // A user colour's code is "file - name" followed by a space. A book colour puts the book code
    // in ":(…)" in place of that space.
    EXPECT_EQ(paletteListRow(user, 2, nullptr).code, "lib.ucl - Red ");
    user.SetUserColor(ckBook, 0, 0, 1, 2, 3, "lib.ucl", "Red", "186 C");
    EXPECT_EQ(paletteListRow(user, 2, nullptr).code, "lib.ucl - Red:(186 C)");
}

TEST(ChipSheets, SheetsSplitLinesAndPrintGuideRows) {
    // For a 1200 by 1700 sheet, the last chip of the last line plus its text must stay on the
    // page, and the right edge of a full line must fit the width.
    const ChipSheetLayout l = layoutChipSheet(1200, 1700, kGuideChipsPerLine, false);
    EXPECT_GE(l.linesPerSheet, 1);
    EXPECT_LE(l.chipRect(l.linesPerSheet - 1, kGuideChipsPerLine - 1).bottom + l.textHeight, 1700);
    EXPECT_LE(l.chipRect(0, kGuideChipsPerLine - 1).right, 1200);
    // A guide row of 36 numbers takes three lines a step; the grey row has 7 steps; light rows one.
    EXPECT_EQ(printerGuideLines(0, 1).size(), 45u);
    EXPECT_EQ(printerGuideLines(36, 1).size(), 21u);
    EXPECT_EQ(printerGuideLines(72, 5).size(), 15u);
    EXPECT_EQ(printerGuideLines(0, 1)[0].chips[0].code, "1-1:1");
    // sheetCount rounds up: one line more than a sheet holds needs 2 sheets, and no lines need no
    // sheets.
    EXPECT_EQ(l.sheetCount(size_t(l.linesPerSheet) + 1), 2);
    EXPECT_EQ(l.sheetCount(0), 0);

    TCorvanBitmap sheet;
    ASSERT_TRUE(ui::renderChipSheet(sheet, l, printerGuideLines(0, 1), 0, QStringLiteral("Title")));
    EXPECT_EQ(sheet.width(), 1200);
    const PixelRect chip = l.chipRect(0, 0);
    uint8_t r, g, b;
    TPrinterColor::PositionRGB(0, 0, 0, r, g, b);
    // A pixel 3 in from the first chip's corner must be the colour PositionRGB gives for 0,0,0.
    EXPECT_EQ(sheet.GetPixel(chip.left + 3, chip.top + 3), RGB2TColor(r, g, b));
}

} // namespace
