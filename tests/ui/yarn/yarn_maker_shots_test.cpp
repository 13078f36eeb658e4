// Pictures of the Yarn Maker with every sample design, its dialogs, the repeat window at each
// zoom, the colour change window and the yarn table, for checking by eye: written only when
// KENTRA_SHOTS_DIR names a folder.
#include "support/test_paths.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/yarn/base_yarn_design_form.h"
#include "ui/yarn/yarn_arrange_form.h"
#include "ui/yarn/yarn_design_form.h"
#include "ui/yarn/yarn_repeat_form.h"
#include "ui/yarn/yarn_table_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QSpinBox>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

// Skipped without KENTRA_SHOTS_DIR. Otherwise it writes one picture per sample design. It then
// writes pictures of a remade Z-plied yarn, the component dialog, the repeat window at zoom levels
// 1 to 4, the colour change window in both panel states, and the yarn table.
TEST(YarnMakerScreenshots, WrittenWhenAsked) {
    const char* env = std::getenv("KENTRA_SHOTS_DIR");
    if (!env || !*env) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    // fromLocal8Bit decodes the variable in the platform's local encoding, so a folder name
    // outside ASCII keeps its characters.
    const QString folder = QString::fromLocal8Bit(env);
    resetSettings();
    ui::createWindows();
    const std::string dir = dataDir() + "/tricot";
    {
        // The forms in this block live on the stack. YarnDesignForm points at the local form while
        // it exists and is set back to nullptr before the block ends and the form is destroyed.
        TYarnDesignForm form(Main, 1);
        YarnDesignForm = &form;
        for (const char* name : {"melange", "rainbow_space_dyed", "two_ply_s_on_z", "three_ply_segments",
                                 "hairy_woollen", "slub_fancy", "dyed_painted", "untwisted_filament"}) {
            // Every sample must read as Ok; the streamed name tells which one did not.
            ASSERT_EQ(form.readDesign(dir + "/" + name + ".yan"), ReadStatus::Ok) << name;
            const std::string shot = std::string("yarn_maker_") + name + ".png";
            EXPECT_TRUE(shoot(&form, folder, shot.c_str()));
        }
        // A Z-plied yarn of the two-ply sample, made anew.
        form.readDesign(dir + "/two_ply_s_on_z.yan");
        // The two-ply sample is read again, its twist direction is changed, and makeClick rebuilds
        // the yarn so the picture shows the remade ply.
        form.maker.twistDirection = 1;
        form.makeClick();
        EXPECT_TRUE(shoot(&form, folder, "yarn_maker_two_ply_z.png"));

        // The dialog edits component 0 with lengths in centimetres. Rainbow with four colours
        // gives it a filled set of colour cells for the picture.
        TBaseYarnDesignForm dlg(&form, form.maker.components[0], YarnLengthUnit::Cm);
        dlg.cbType->setCurrentIndex(kYarnRainbow);
        dlg.seColorCount->setValue(4);
        EXPECT_TRUE(shoot(&dlg, folder, "yarn_component_dialog.png"));
        dlg.close();

        form.readDesign(dir + "/slub_fancy.yan");
        // Two clicks on the repeat strip mark a stretch. repeatUnit then cuts f, m and b from the
        // stretch's first and second ends, and the test stops if it cannot.
        form.repeatStripClick(5);
        form.repeatStripClick(40);
        TCorvanBitmap f, m, b;
        ASSERT_TRUE(form.maker.repeatUnit(form.maker.stretch->first, form.maker.stretch->second, f, m, b));
        TYarnRepeatForm rep(&form);
        rep.setPalette(form.maker.colours());
        ASSERT_TRUE(rep.setUp(f, m, form.maker.geometry.scale, false, b));
        // The maker test shows that a request for level 9 leaves the level at 4, so 1 to 4 covers
        // every level this window takes.
        for (int level = 1; level <= 4; ++level) {
            rep.setZoomLevel(level);
            const std::string shot = "yarn_repeat_zoom" + std::to_string(level) + ".png";
            EXPECT_TRUE(shoot(&rep, folder, shot.c_str()));
        }
        rep.close();

        form.readDesign(dir + "/rainbow_space_dyed.yan");
        // The colour change window works on the image the maker imports. One colourChanged call
        // gives it a recoloured state, and togglePanel switches panels for the second picture.
        TYarnArrangeForm arrange(&form, form.maker.importImage());
        arrange.colourChanged(0x2060C0);
        EXPECT_TRUE(shoot(&arrange, folder, "yarn_colour_change.png"));
        arrange.togglePanel();
        EXPECT_TRUE(shoot(&arrange, folder, "yarn_colour_change_cmy.png"));
        arrange.close();
        form.close();
        YarnDesignForm = nullptr;
    }
    // The table is pointed at the samples folder and shown in the maker's mode. Design 2 is
    // hovered so that the status panels hold text in the picture.
    YarnTableForm->setFolder(dir);
    YarnTableForm->showForMaker(true);
    YarnTableForm->hoverDesign(2);
    EXPECT_TRUE(shoot(YarnTableForm, folder, "yarn_table.png"));
    YarnTableForm->hide();
    ui::destroyWindows();
}
