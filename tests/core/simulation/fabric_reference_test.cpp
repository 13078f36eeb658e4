// The simulated fabric of every sample design, front and back, against stored pictures: the
// program's main output must not change unnoticed.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/simulation/run_simulation.h"

#include <gtest/gtest.h>

#include "support/picture_compare.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

const char* const kSamples[] = {"tricot",   "locknit",  "reverse_locknit", "sharkskin", "queenscord",
                                "satin_3bar", "powernet", "marquisette",     "el_repeat"};

} // namespace

TEST(FabricReference, EverySampleFrontAndBack) {
    SimulationContext ctx;
    for (const char* name : kSamples) {
        for (const bool back : {false, true}) {
            const std::string ref = std::string(name) + (back ? "_fabric_back" : "_fabric_front");
            SCOPED_TRACE(ref);
            Document doc;
            doc.startUp(MachineDefaults{});
            ASSERT_TRUE(openDesign(test::examplesDir() + "/" + name + ".trc", doc, MachineDefaults{}).ok());
            // Small pictures that still show the loops: zoom 8 in a box of 200 x 160; the
            // 240-course repeat at zoom 2.
            doc.simulationData.zoomWhole = std::string(name) == "el_repeat" ? 2 : 8;
            doc.simulationData.zoomTenths = 0;
            doc.simulationData.backView = back;
            SimulationOptions opt;
            opt.seed = 11;
            opt.boxWidth = 200;
            opt.boxHeight = 160;
            TCorvanBitmap pic;
            ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
            EXPECT_TRUE(test::matchesReference(pic, test::testDataDir() + "/reference/" + ref + ".png"));
        }
    }
}
