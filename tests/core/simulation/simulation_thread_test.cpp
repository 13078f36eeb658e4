// The simulation as the window runs it: on a thread of its own (which then shares bands out to the
// pool), while the calling thread polls the progress it is handed and presses Cancel. Run under
// ThreadSanitizer by tools/tsan.sh.
#include "core/simulation/run_simulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/document/document.h"
#include "sim_fixture.h"

namespace kentra {
namespace {

bool samePixels(const TCorvanBitmap& a, const TCorvanBitmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.bits() != b.bits()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.scanLine(y), b.scanLine(y), size_t(a.bytesPerLine())) != 0) return false;
    return true;
}

SimulationOptions options() {
    SimulationOptions opt;
    opt.seed = 11;
    opt.boxWidth = 300;
    opt.boxHeight = 200;
    opt.threads = 3;
    return opt;
}

TEST(SimulationThread, AWorkerThreadRunsTheBandedPassesLikeTheCaller) {
    Document doc;
    simtest::largeDesign(doc, 120);
    doc.simulationData.zoomWhole = 1;
    doc.simulationData.zoomTenths = 0;
    SimulationContext ctx;
    TCorvanBitmap here;
    ASSERT_EQ(RunSimulation(doc, options(), here, ctx).status, SimulationStatus::Ok);

    // A copy of the design goes to the worker, as the window hands it over.
    Document work;
    work.mainData = doc.mainData;
    *work.velLayer = *doc.velLayer;
    work.guideBarData = doc.guideBarData;
    work.treatment = doc.treatment;
    work.simulationData = doc.simulationData;
    std::atomic<int> lastPercent{-1};
    SimulationOptions opt = options();
    opt.progress = [&](int p) { lastPercent.store(p, std::memory_order_relaxed); };
    SimulationContext workerCtx;
    TCorvanBitmap there;
    SimulationRun run;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        run = RunSimulation(work, opt, there, workerCtx);
        done = true;
    });
    // The caller keeps reading what the worker reports, as the progress window does.
    while (!done.load()) std::this_thread::yield();
    EXPECT_GE(lastPercent.load(), 0);
    worker.join();
    ASSERT_EQ(run.status, SimulationStatus::Ok);
    EXPECT_TRUE(samePixels(here, there));
}

TEST(SimulationThread, CancelFromTheCallingThreadStopsTheWorker) {
    Document doc;
    simtest::largeDesign(doc, 300);
    doc.simulationData.zoomWhole = 1;
    doc.simulationData.zoomTenths = 0;
    std::atomic<bool> cancel{false};
    std::atomic<int> reports{0};
    SimulationOptions opt = options();
    opt.cancel = &cancel;
    opt.progress = [&](int) { reports.fetch_add(1); };
    SimulationContext ctx;
    TCorvanBitmap pic;
    SimulationRun run;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        run = RunSimulation(doc, opt, pic, ctx);
        done = true;
    });
    while (reports.load() < 3 && !done.load()) std::this_thread::yield();
    cancel.store(true);
    worker.join();
    EXPECT_EQ(run.status, SimulationStatus::Cancelled);

    // The same context serves the next run, on yet another thread.
    opt.cancel = nullptr;
    opt.progress = nullptr;
    std::thread again([&] { run = RunSimulation(doc, opt, pic, ctx); });
    again.join();
    EXPECT_EQ(run.status, SimulationStatus::Ok);
    EXPECT_GT(pic.height(), 0);
}

} // namespace
} // namespace kentra
