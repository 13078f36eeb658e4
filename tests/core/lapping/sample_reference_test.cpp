// The lapping chart and the design view of every sample design against stored pictures.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/lapping/chart_render.h"
#include "core/lapping/design_view.h"

#include <gtest/gtest.h>

#include "support/picture_compare.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

const char* const kSamples[] = {"tricot",   "locknit",  "reverse_locknit", "sharkskin", "queenscord",
                                "satin_3bar", "powernet", "marquisette",     "el_repeat"};

std::string reference(const std::string& name) { return test::testDataDir() + "/reference/" + name + ".png"; }

} // namespace

TEST(SampleReference, ChartAndDesignViewOfEverySample) {
    for (const char* name : kSamples) {
        // Tags every failure below with the sample's name, since one test walks all nine designs.
        SCOPED_TRACE(name);
        Document doc;
        // The document is started with machine defaults before the design file is opened into it.
        doc.startUp(MachineDefaults{});
        ASSERT_TRUE(openDesign(test::examplesDir() + "/" + name + ".trc", doc, MachineDefaults{}).ok());
        // renderWholeChart reads this zoom through the document; the design view below asks
        // chartCellSize(4) for the same cell size.
        doc.chartSettings.zoom = 4; // the smallest cells keep the references small

        TCorvanBitmap chart;
        ASSERT_TRUE(renderWholeChart(doc, makeCellTile(0), chart));
        EXPECT_TRUE(test::matchesReference(chart, reference(std::string(name) + "_chart")));

        // The design view as its window shows it first, on a 1400 x 900 screen.
        VelLayer layer = *doc.velLayer;
        // prepareChartBars works on a copy of the document's layer, so the document's own layer
        // stays as openDesign left it.
        prepareChartBars(layer);
        const int cell = chartCellSize(4);
        ChartRenderer renderer;
        renderer.setTile(makeCellTile(0));
        // The grid must be sized for the design's widest bar and its course count before
        // renderDesignView reads it through renderer.grid().
        ASSERT_TRUE(renderer.updateGrid(cell, doc.mainData.velMaxWidth, doc.mainData.courseCount));
        DesignViewLayout lay;
        ASSERT_TRUE(designViewLayout(layer, cell, cell, 1400, 900, lay));
        TCorvanBitmap canvas;
        LappingPass pass;
        // The layout's verticalMax is passed as the vertical position to draw from.
        ASSERT_TRUE(renderDesignView(layer, renderer.grid(), lay, lay.verticalMax, canvas, pass));
        EXPECT_TRUE(test::matchesReference(canvas, reference(std::string(name) + "_design_view")));
    }
}
