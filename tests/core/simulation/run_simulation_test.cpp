#include "core/simulation/run_simulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "sim_fixture.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

bool loadExample(const std::string& name, Document& doc) {
    doc.startUp(MachineDefaults{});
    return openDesign(std::string(kentra::test::examplesDir()) + "/" + name + ".trc", doc, MachineDefaults{})
        .ok();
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
        // The picture covers its whole box, however narrow the repeat.
        EXPECT_GE(pic.width(), opt.boxWidth);
        EXPECT_GE(pic.height(), opt.boxHeight);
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
    opt.threads = 2;
    // (The threads' lists of one band's segments may still grow: which bands a thread draws
    // changes from run to run.)
    auto buffers = [&] {
        return std::vector<const void*>{pic.pixels(),
                                        ctx.work.pixels(),
                                        ctx.yarnmap.quads.data(),
                                        ctx.yarnmap.quadBands.quads.data(),
                                        ctx.yarnmap.bandItems.data(),
                                        ctx.treatment.quads.data(),
                                        ctx.grid.nodes.data()};
    };
    // The picture and the work buffer take turns, so compare every second run.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    const std::vector<const void*> before = buffers();
    // Plain yarns are drawn and shaded in place: no repeat picture besides the picture itself,
    // and no list of every segment.
    for (const TCorvanBitmap& r : ctx.yarnmap.repeats) EXPECT_TRUE(r.empty());
    EXPECT_TRUE(ctx.yarnmap.meshRepeat.empty());
    for (const auto& list : ctx.yarnmap.segments) EXPECT_EQ(list.capacity(), 0u);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    EXPECT_EQ(buffers(), before);
}

TEST(RunSimulation, TreatmentsChangeTheFabricOfOneNeedleRepeats) {
    // Sharkskin repeats over one needle: the loop raising pass must still run on that grid.
    Document base;
    ASSERT_TRUE(loadExample("sharkskin", base));
    SimulationOptions opt;
    opt.seed = 11;
    opt.boxWidth = 300;
    opt.boxHeight = 200;
    auto simulate = [&](TreatmentSettings::Method method) {
        Document doc;
        EXPECT_TRUE(loadExample("sharkskin", doc));
        doc.treatment.method = method;
        doc.treatment.fitToCourses(doc.mainData.courseCount);
        for (auto& record : doc.treatment.records)
            for (int b = 0; b < doc.mainData.barCount; ++b) record[size_t(b)] = 1;
        SimulationContext ctx;
        TCorvanBitmap pic;
        const SimulationRun run = RunSimulation(doc, opt, pic, ctx);
        EXPECT_EQ(run.status, SimulationStatus::Ok);
        EXPECT_FALSE(run.passFailed);
        return pic;
    };
    const TCorvanBitmap plain = simulate(TreatmentSettings::None);
    EXPECT_FALSE(samePixels(plain, simulate(TreatmentSettings::LoopRaising)));
    EXPECT_FALSE(samePixels(plain, simulate(TreatmentSettings::Shearing)));
}

namespace {

// The picture of one run with a fresh context (the inlay side memories start alike).
TCorvanBitmap simulate(Document& doc, int threads, SimulationStatus expect = SimulationStatus::Ok) {
    SimulationContext ctx;
    SimulationOptions opt;
    opt.seed = 11;
    opt.boxWidth = 600;
    opt.boxHeight = 400;
    opt.threads = threads;
    TCorvanBitmap pic;
    EXPECT_EQ(RunSimulation(doc, opt, pic, ctx).status, expect);
    return pic;
}

// Settings that bring in every banded pass: the spandex mesh, the run-in mesh, loop raising
// and random tiling; shearing and back view on the side.
struct Variant {
    const char* what;
    int effect, treatment;
    bool back, randomness;
};
constexpr Variant kVariants[] = {
    {"plain", 0, 0, false, false},
    {"solid and loop raising", 1, 2, false, false},
    {"wave, shearing, randomness", 2, 1, false, true},
    {"back view", 1, 2, true, false},
};

void apply(Document& doc, const Variant& v) {
    SimulationData& s = doc.simulationData;
    s.effect = v.effect;
    s.backView = v.back ? 1 : 0;
    s.randomness = v.randomness ? 1 : 0;
    doc.treatment.method = TreatmentSettings::Method(v.treatment);
    doc.treatment.fitToCourses(doc.mainData.courseCount);
    for (auto& r : doc.treatment.records) r = {1, 1, 1, 1, 1, 1};
    doc.guideBarData.brightnessByRunIn[0] = 1;
}

} // namespace

TEST(RunSimulation, EveryThreadCountGivesTheSamePicture) {
    for (const char* name : {"tricot", "locknit", "reverse_locknit", "sharkskin", "queenscord", "satin_3bar",
                             "powernet", "marquisette", "el_repeat"})
        for (const Variant& v : kVariants) {
            SCOPED_TRACE(std::string(name) + ", " + v.what);
            TCorvanBitmap pictures[3];
            for (int threads = 1; threads <= 3; ++threads) {
                Document doc;
                ASSERT_TRUE(loadExample(name, doc));
                apply(doc, v);
                pictures[threads - 1] = simulate(doc, threads);
            }
            ASSERT_FALSE(pictures[0].empty());
            EXPECT_TRUE(samePixels(pictures[0], pictures[1]));
            EXPECT_TRUE(samePixels(pictures[0], pictures[2]));
        }
}

TEST(RunSimulation, LargeDesignIsTheSameOnEveryThreadCount) {
    // 5000 courses at zoom 1: a repeat of about 10,000 rows, many bands per thread.
    TCorvanBitmap pictures[3];
    for (int threads = 1; threads <= 3; ++threads) {
        Document doc;
        simtest::largeDesign(doc);
        apply(doc, kVariants[1]);
        doc.simulationData.zoomWhole = 1;
        doc.simulationData.zoomTenths = 0;
        pictures[threads - 1] = simulate(doc, threads);
    }
    ASSERT_GT(pictures[0].height(), 10000);
    EXPECT_TRUE(samePixels(pictures[0], pictures[1]));
    EXPECT_TRUE(samePixels(pictures[0], pictures[2]));
}

TEST(RunSimulation, CancelInABandedPassLeavesThePictureAndTheContextSound) {
    const std::thread::id caller = std::this_thread::get_id();
    for (int step : {int(CaptionDrawSegments), int(CaptionSpandex), int(CaptionTreatment)}) {
        SCOPED_TRACE(step);
        Document doc;
        simtest::largeDesign(doc, 400);
        apply(doc, kVariants[1]);
        SimulationContext ctx;
        SimulationOptions opt;
        opt.seed = 3;
        opt.boxWidth = 300;
        opt.boxHeight = 200;
        opt.threads = 2;
        TCorvanBitmap pic;
        ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
        const TCorvanBitmap before = pic;

        std::atomic<bool> cancel{false};
        int current = 0;
        bool offThread = false;
        opt.cancel = &cancel;
        opt.caption = [&](int c) { current = c; };
        // Progress reaches the caller's callbacks on the calling thread only.
        opt.progress = [&](int percent) {
            offThread = offThread || std::this_thread::get_id() != caller;
            if (current == step && percent > 0) cancel = true;
        };
        ctx.inlayMemory = InlayMemory{};
        EXPECT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Cancelled);
        EXPECT_TRUE(cancel.load());
        EXPECT_FALSE(offThread);
        EXPECT_TRUE(samePixels(pic, before));

        // The next run in the same context draws the whole picture again.
        opt.cancel = nullptr;
        ctx.inlayMemory = InlayMemory{};
        TCorvanBitmap again;
        ASSERT_EQ(RunSimulation(doc, opt, again, ctx).status, SimulationStatus::Ok);
        EXPECT_TRUE(samePixels(again, before));
    }
}
