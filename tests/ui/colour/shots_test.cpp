// Pictures of the colour windows for checking their layout by eye: written only when
// KENTRA_SHOTS_DIR names a folder.
#include "core/colour/colour_chart.h"
#include "core/colour/colour_library.h"
#include "platform/picture_qimage.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/colour/color_chart_form.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/colour_output.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/palette_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Skipped unless KENTRA_SHOTS_DIR is set and not empty; each shoot writes one window picture into
// that folder, and the first one that cannot be written stops the test.
TEST(ColourScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    resetSettings();
    const fs::path colour = fs::path(programDir()) / "color";
    std::error_code ec;
    fs::remove_all(colour, ec);
    // The test data colour folder is copied in so the library windows have files to show; the copy
    // is removed at the end.
    fs::copy(fs::path(kentra::test::dataDir()) / "color", colour);
    // Creates the program windows whose globals (PaletteForm, ColorLibraryForm, ColorChartForm,
    // Main) are used below.
    ui::createWindows();
    TPaletteForm& f = *PaletteForm;
    // An entry is chosen first so every palette picture shows a selected entry.
    f.DIB256Palette->SetChoiceIndex(20);
    ASSERT_TRUE(shoot(&f, out, "colour_palette.png"));
    QTest::mouseClick(f.sbCMY, Qt::LeftButton);
    ASSERT_TRUE(shoot(&f, out, "colour_palette_cmy.png"));
    QTest::mouseClick(f.sbHLS, Qt::LeftButton);
    ASSERT_TRUE(shoot(&f, out, "colour_palette_hls.png"));
    QTest::mouseClick(f.sbLibrary, Qt::LeftButton);
    QTest::mouseClick(f.btLibrary[TPaletteForm::lcCvTextile], Qt::LeftButton);
    // A code is typed after picking the textile library, so the picture shows a search in
    // progress.
    QTest::keyClicks(f.edCode, QStringLiteral("131042"));
    ASSERT_TRUE(shoot(&f, out, "colour_palette_library.png"));
    f.pcLibrary->setCurrentIndex(1);
    QTest::mouseClick(f.btLibrary[TPaletteForm::lcPrinter], Qt::LeftButton);
    ASSERT_TRUE(shoot(&f, out, "colour_palette_library_print.png"));
    QTest::mouseClick(f.btSpecialSearch, Qt::LeftButton);
    f.edSpecialCode->setText(QStringLiteral("13-0042"));
    ASSERT_TRUE(shoot(&f, out, "colour_palette_special.png"));
    QTest::mouseClick(f.ExitBar, Qt::LeftButton);

    TColorLibraryForm& lib = *ColorLibraryForm;
    const char* names[4] = {"colour_library_palette.png", "colour_library_printer.png",
                            "colour_library_standard.png", "colour_library_textile.png"};
    // The view index runs 0 to 3 in the same order as names, so each picture is named after the
    // view it shows.
    for (int view = 0; view < 4; ++view) {
        lib.SetViewKind(view);
        // Views 1 and 2 are moved off their starting row and page before being shot.
        if (view == 1) lib.setGuideRow(4);
        if (view == 2) lib.setFirstPage(20);
        ASSERT_TRUE(shoot(&lib, out, names[view]));
    }
    lib.hide();
    QTest::mouseClick(f.sbChart, Qt::LeftButton);
    ASSERT_TRUE(shoot(ColorChartForm, out, "colour_chart.png"));
    // A printed sheet as the printer gets it (A4 at 150 pixels per inch).
    TCorvanBitmap sheet;
    // The sheet size is given in pixels at the resolution named in the comment above.
    const ChipSheetLayout layout = layoutChipSheet(1180, 1650, kLibraryChipsPerLine, true);
    ASSERT_TRUE(ui::renderChipSheet(sheet, layout,
                                    libraryChipLines(Main->colourLibraries->cvStandard, 20, 40), 0,
                                    QStringLiteral("<< CV  STANDARD  COLOR  LIBRARY >>")));
    // The sheet is converted to an image and saved beside the window pictures.
    ASSERT_TRUE(toQImage(sheet).save(out + QStringLiteral("/colour_print_sheet.png")));
    ui::destroyWindows();
    // The windows are destroyed and the copied folder removed, so later tests start without them.
    fs::remove_all(colour, ec);
}

} // namespace
