#include "core/simulation/run_simulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

bool loadExample(const std::string& name, Document& doc) {
    doc.startUp(MachineDefaults{});
    return openDesign(std::string(kentra::test::examplesDir()) + "/" + name + ".trc", doc, MachineDefaults{}).ok();
}

bool samePixels(const TCorvanBitmap& a, const TCorvanBitmap& b) {
    return a.width() == b.width() && a.height() == b.height() && a.pixelBytes() == b.pixelBytes() &&
           std::memcmp(a.pixels(), b.pixels(), a.pixelBytes()) == 0;
}

} // namespace

TEST(RunSimulation, ExamplesGiveTiledReproduciblePictures) {
    const char* shots = std::getenv("KENTRA_SHOTS_DIR");
    // One context through every example: a grid left by another design must not show.
    SimulationContext shared;
    for (const char* name : {"tricot", "locknit", "reverse_locknit", "sharkskin", "queenscord", "satin_3bar",
                             "powernet", "marquisette", "el_repeat"}) {
        SCOPED_TRACE(name);
        Document doc;
        ASSERT_TRUE(loadExample(name, doc));
        SimulationContext ctx;
        SimulationOptions opt;
        opt.seed = 7;
        opt.boxWidth = 600;
        opt.boxHeight = 400;
        TCorvanBitmap pic;
        const SimulationRun run = RunSimulation(doc, opt, pic, ctx);
        ASSERT_EQ(run.status, SimulationStatus::Ok);
        EXPECT_FALSE(run.passFailed);
        ASSERT_EQ(pic.width(), run.repeatWidth * doc.simulationData.tilesAcross);
        ASSERT_EQ(pic.height(), run.repeatHeight * doc.simulationData.tilesDown);
        // Every tile is a copy of the first.
        for (int y = 0; y < pic.height(); y += 7)
            for (int x = 0; x < pic.width(); x += 5)
                ASSERT_EQ(pic.GetPixel(x, y), pic.GetPixel(x % run.repeatWidth, y % run.repeatHeight));
        // Yarn covers a good part of the background.
        int yarn = 0, total = 0;
        for (int y = 0; y < run.repeatHeight; ++y)
            for (int x = 0; x < run.repeatWidth; ++x, ++total) yarn += pic.GetPixel(x, y) != 0x808080;
        EXPECT_GT(yarn * 3, total);
        if (shots) {
            pic.SaveToFile(std::string(shots) + "/sim_" + name + ".png", 75);
            // A close-up at the machine's own wale density, for looking at the loops.
            Document close;
            ASSERT_TRUE(loadExample(name, close));
            close.simulationData.fabricWidth = close.mainData.width;
            close.simulationData.zoomWhole = 16;
            TCorvanBitmap big;
            SimulationOptions o2 = opt;
            o2.boxWidth = 800;
            ASSERT_EQ(RunSimulation(close, o2, big, ctx).status, SimulationStatus::Ok);
            big.SaveToFile(std::string(shots) + "/sim_" + name + "_x16.png", 75);
        }

        // The same seed and context state give the same picture, reusing the buffers.
        Document again;
        ASSERT_TRUE(loadExample(name, again));
        SimulationContext ctx2;
        TCorvanBitmap pic2;
        ASSERT_EQ(RunSimulation(again, opt, pic2, ctx2).status, SimulationStatus::Ok);
        EXPECT_TRUE(samePixels(pic, pic2));
        Document third;
        ASSERT_TRUE(loadExample(name, third));
        shared.inlayMemory = InlayMemory{}; // the side memories rightly carry over; start them alike
        TCorvanBitmap pic3;
        ASSERT_EQ(RunSimulation(third, opt, pic3, shared).status, SimulationStatus::Ok);
        EXPECT_TRUE(samePixels(pic, pic3));
    }
}

TEST(RunSimulation, StepsCancelInvalidSettingsAndBufferReuse) {
    Document doc;
    ASSERT_TRUE(loadExample("locknit", doc));
    SimulationContext ctx;
    SimulationOptions opt;
    opt.boxWidth = 300;
    opt.boxHeight = 200;
    std::vector<int> captions;
    opt.caption = [&](int c) { captions.push_back(c); };
    TCorvanBitmap pic;
    ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    EXPECT_EQ(captions, (std::vector<int>{CaptionBuildLinks, CaptionRelax, CaptionDrawSegments,
                                          CaptionSpandex, CaptionRunIn, CaptionTreatment}));
    const uint8_t* first = pic.pixels();
    ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    EXPECT_EQ(pic.pixels(), first); // two buffers take turns: nothing new is allocated

    const TCorvanBitmap before = pic;
    std::atomic<bool> cancel{true};
    opt.cancel = &cancel;
    EXPECT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Cancelled);
    EXPECT_TRUE(samePixels(pic, before));
    opt.cancel = nullptr;

    SimulationSettingTexts texts = simulationSettingTexts(doc.simulationData);
    texts.zoom = "1.2.3";
    opt.texts = &texts;
    EXPECT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::InvalidSettings);
    texts = simulationSettingTexts(doc.simulationData);
    texts.zoom = "250";
    ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    EXPECT_EQ(texts.zoom, "100");
    EXPECT_EQ(doc.simulationData.zoomWhole, 100);
    opt.texts = nullptr;

    doc.mainData.gauge = 0;
    EXPECT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::InvalidSettings);
}

TEST(RunSimulation, RepeatedRunsOfOneSizeKeepEveryPictureBuffer) {
    Document doc;
    ASSERT_TRUE(loadExample("powernet", doc));
    doc.simulationData.randomness = 1; // the random tiling
    doc.simulationData.effect = 1;     // the mesh repeat
    SimulationContext ctx;
    SimulationOptions opt;
    opt.boxWidth = 300;
    opt.boxHeight = 200;
    TCorvanBitmap pic;
    auto buffers = [&] {
        std::vector<const uint8_t*> b{pic.pixels(), ctx.work.pixels(), ctx.yarnmap.meshRepeat.pixels(),
                                      ctx.treatment.work.pixels()};
        for (const TCorvanBitmap& r : ctx.yarnmap.repeats) b.push_back(r.pixels());
        for (const auto& list : ctx.yarnmap.segments)
            b.push_back(reinterpret_cast<const uint8_t*>(list.data()));
        b.push_back(reinterpret_cast<const uint8_t*>(ctx.grid.nodes.data()));
        return b;
    };
    // The picture and the work buffer take turns, so compare every second run.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    const std::vector<const uint8_t*> before = buffers();
    EXPECT_FALSE(ctx.yarnmap.repeats[0].empty());
    EXPECT_FALSE(ctx.yarnmap.meshRepeat.empty());
    for (int i = 0; i < 2; ++i) ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    EXPECT_EQ(buffers(), before);
}
