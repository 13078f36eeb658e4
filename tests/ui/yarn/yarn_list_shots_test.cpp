// A picture of the yarn list for checking its layout by eye: written only when KENTRA_SHOTS_DIR
// names a folder.
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/yarn/yarn_list_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

// Skips unless KENTRA_SHOTS_DIR names a non-empty folder, so ordinary runs write nothing.
// Otherwise it fills five yarns with varied fields so that most columns of the grid show
// something, then grabs the whole form and saves it as yarn_list.png in that folder.
TEST(YarnListScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    resetSettings();
    ui::createWindows();
    // The form is made here only when createWindows left YarnListForm null. In that case own holds
    // it so this test deletes it; otherwise own stays null and the shared form is left alone.
    TYarnListForm* own = YarnListForm ? nullptr : new TYarnListForm(Main);
    auto& yarns = Main->doc.velLayer->yarns;
    // resize copies the default yarn into each new slot, so only the fields set below differ
    // between rows.
    yarns.resize(5, createDefaultYarn());
    yarns[0].name = CodePageText::fromBytes("Polyester 75");
    yarns[0].code = CodePageText::fromBytes("PE-75");
    yarns[0].maker = CodePageText::fromBytes("Kore");
    yarns[0].count = 75;
    yarns[0].filaments = 36;
    yarns[0].costPerKg = 3250.5;
    yarns[0].date = CodePageText::fromBytes("2024.05.01");
    yarns[1].name = CodePageText::fromBytes("Elastane 40");
    yarns[1].material = 3;
    yarns[1].opticalProperty = 6;
    yarns[1].color = 0x0000C0;
    yarns[1].contraction = -0.2;
    yarns[2].name = CodePageText::fromBytes("Nylon 6");
    yarns[2].material = 1;
    yarns[2].opticalProperty = 4;
    yarns[2].color = 0x804020;
    yarns[3].name = CodePageText::fromBytes("Fancy");
    yarns[3].material = 5;
    yarns[3].customMaterial = CodePageText::fromBytes("VISCOSE");
    yarns[3].color = 0x40A0E0;
    // A striped yarn picture, 120 pixels long.
    std::vector<uint8_t> image(120 * 100 * 3);
    // Fills a 120-wide, 100-tall buffer with three bytes per pixel in row-major order. Rows 31 to
    // 69 are the yarn body, painted in bands 8 columns wide that shift by one column every 4 rows.
    // For example, at r=32, c=0, (0+8)/8 is 1, which is odd, so that pixel takes the non-stripe
    // colour. Rows outside the body stay at 255 in every channel.
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 120; ++c) {
            uint8_t* p = &image[size_t(r * 120 + c) * 3];
            const bool body = r > 30 && r < 70;
            const bool stripe = ((c + r / 4) / 8) % 2 == 0;
            p[0] = body ? (stripe ? 40 : 200) : 255;
            p[1] = body ? (stripe ? 90 : 160) : 255;
            p[2] = body ? (stripe ? 200 : 60) : 255;
        }
    yarns[3].setImage(image);
    yarns[3].hasImage = 1;
    yarns[4].opticalProperty = 9;
    yarns[4].customOpticalProperty = CodePageText::fromBytes("MATT");
    TYarnListForm* form = YarnListForm;
    // The spec label is set directly, in the same layout showFilePreview writes, so the picture
    // shows a filled preview line.
    form->lbSpec->setText(QStringLiteral("NAME:Polyester 75   CODE:PE-75   MAKER:Kore   P/F 75/36 SD"));
    form->show();
    form->refreshGrid();
    // Selects rows 2 to 3 in column 4 so the picture also shows a selection.
    form->selectRows(2, 3, 4);
    // Five rounds of event processing with 30 ms waits give the show, refresh and selection time
    // to paint before the grab.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(30);
    }
    const QString out = QString::fromLocal8Bit(folder) + QStringLiteral("/yarn_list.png");
    // grab renders the form into a pixmap, and save picks the format from the .png suffix. A
    // failed save returns false and fails the test.
    ASSERT_TRUE(form->grab().save(out));
    // When the shared form was used, own is null and this delete does nothing.
    delete own;
    ui::destroyWindows();
}
