// Pictures of the production windows for checking their layout by eye: written only when
// KENTRA_SHOTS_DIR names a folder.
#include "core/production/composition.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/production/cost_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

TEST(ProductionScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    // Both an unset and an empty variable skip the test, so an ordinary run writes no files.
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    // fromLocal8Bit decodes the folder path's bytes in the system locale's encoding.
    const QString out = QString::fromLocal8Bit(folder);
    resetSettings();
    ui::createWindows();
    Document& doc = Main->doc;
    // Three bars, one for each threading set below, which index bars 0 to 2.
    doc.setBarCount(3);
    doc.mainData.fileName = "/designs/powernet.trc";
    doc.mainData.fabricCode = CodePageText::fromBytes("PN-2201");
    auto& layer = *doc.velLayer;
    // resize keeps yarn 0 as it is and appends two copies of the default yarn, which the next
    // lines then vary.
    layer.yarns.resize(3, createDefaultYarn());
    layer.yarns[1].name = CodePageText::fromBytes("Elastane 40");
    layer.yarns[1].material = 3;
    layer.yarns[2].count = 30;
    layer.yarns[2].filaments = 12;
    layer.bars[0].threading = {WaleState{0, 1, 1, 0}, WaleState{2, 1, 1, 0}};
    layer.bars[1].threading = {WaleState{1, 1, 1, 0}};
    layer.bars[2].threading = {WaleState{0, 1, 1, 0}};
    auto* comp = new TYarnCompositionData_F(Main);
    auto* sheet = new TMetaDataForm(Main);
    auto* cost = new TCost_F(Main);
    comp->refresh();
    // Total ends for up to four uses; the loop stops at whichever runs out first, the use count or
    // the four entries, so a design with fewer uses just fills fewer rows.
    const int ends[] = {320, 160, 320, 480};
    for (size_t i = 0; i < layer.yarnUses.size() && i < 4; ++i)
        enterUseEnds(layer.yarnUses[i], kColTotalEnds, ends[i]);
    ASSERT_TRUE(shoot(comp, out, "production_composition.png"));

    doc.metaData.machineName = CodePageText::fromBytes("KS-3");
    doc.metaData.department = CodePageText::fromBytes("Knitting");
    doc.metaData.rpm = 1770;
    doc.metaData.remarks = {CodePageText::fromBytes("Sample run for the spring range")};
    // Daily yards derive from the record, so they are recomputed after rpm is set and before Load
    // copies the record into the sheet.
    doc.metaData.updateDailyYards();
    sheet->Load();
    ASSERT_TRUE(shoot(sheet, out, "production_property.png"));

    doc.cost.setCostName(0, CodePageText::fromBytes("Labour"));
    doc.cost.costValues[0] = 12500000;
    doc.cost.setCostName(1, CodePageText::fromBytes("Power"));
    doc.cost.costValues[1] = 3400000;
    doc.cost.capa = 450;
    doc.cost.machineCount = 6;
    cost->RefreshControls();
    ASSERT_TRUE(shoot(cost, out, "production_cost.png"));

    // The forms are deleted before destroyWindows; a deleted Qt child leaves its parent's child
    // list, so Main, passed to each constructor, does not delete them a second time.
    delete cost;
    delete sheet;
    delete comp;
    ui::destroyWindows();
}

} // namespace
