// Live simulation and autosave as the interface thread sees them, as ratios within one run:
//   edit_to_picture/run  time from a lapping edit to the new picture shown (the pause after the
//                        last edit set to 0) against the pipeline's own run time: target <= 1.2
//   ui_block/run         the longest the interface thread was held during a live run, against
//                        the run: target < 0.1
//   ui_block/write       what an autosave of a 5,000-course design holds the interface thread
//                        (the copy) against the write on the worker: target < 0.1
#include "core/document/design_file.h"
#include "core/settings/registry.h"
#include "core/settings/user_folders.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/recovery/autosave.h"
#include "ui/simulation/simulation_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using kentra::ui::Autosave;

namespace {

const char* const kSamples[] = {"tricot",     "locknit",         "queenscord",  "sharkskin",
                                "satin_3bar", "marquisette",     "powernet",    "six_bar",
                                "el_repeat",  "reverse_locknit", "yarn_picture"};

// Runs the event loop until done() or the time is up, measuring the longest stretch in which the
// interface thread did not come back to its loop.
qint64 spinUntil(const std::function<bool()>& done, qint64& longestBlockNs) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    longestBlockNs = 0;
    QTimer tick;
    QEventLoop loop;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestBlockNs = std::max(longestBlockNs, now - last);
        last = now;
        if (done() || now > 30'000'000'000) loop.quit();
    });
    tick.start(0);
    loop.exec();
    return clock.nsecsElapsed();
}

void BM_LiveEditToPicture(benchmark::State& state) {
    const std::string sample = kSamples[state.range(0)];
    Main->openDesign(std::string(KENTRA_SOURCE_DIR) + "/examples/" + sample + ".trc");
    SimulationForm->liveDelay = std::chrono::milliseconds(0);
    SimulationForm->liveSlowLimit = std::chrono::hours(1);
    SimulationForm->waitForLive();
    double edit = 0, run = 0, block = 0;
    int n = 0, turn = 0;
    for (auto _ : state) {
        // A lapping edit as the text editor makes it: the document, then the session's signal.
        kentra::CourseLap& lap = Main->doc.velLayer->bars[0].laps[0];
        lap.first = (turn++ % 2) ? lap.first + 1 : lap.first - 1;
        bool shown = false;
        const auto c = QObject::connect(SimulationForm, &TSimulationForm::liveShown, [&] { shown = true; });
        QElapsedTimer clock;
        clock.start();
        Main->session().lappingEdited();
        // The edit's own handling (the chart redraw) is the editor's, not the live run's: the
        // interface thread is watched from the start of the run.
        qint64 longest = 0;
        spinUntil([] { return SimulationForm->liveRunning(); }, longest);
        spinUntil([&] { return shown; }, longest);
        const qint64 total = clock.nsecsElapsed();
        QObject::disconnect(c);
        edit += double(total);
        run += double(SimulationForm->lastLiveRunTime.count());
        block += double(longest);
        ++n;
    }
    state.counters["run_ms"] = run / n / 1e6;
    state.counters["edit_to_picture/run"] = edit / run;
    state.counters["handling_ms"] = (edit - run) / n / 1e6;
    state.counters["ui_block/run"] = block / run;
    state.SetLabel(sample);
}
BENCHMARK(BM_LiveEditToPicture)->DenseRange(0, int(std::size(kSamples)) - 1)->Unit(benchmark::kMillisecond);

void BM_AutosaveLargeDesign(benchmark::State& state) {
    Main->doc.setCourseCount(5000);
    for (kentra::Vel& bar : Main->doc.velLayer->bars)
        for (size_t c = 0; c < bar.laps.size(); ++c) bar.laps[c] = {int(c % 3), int(c % 3) + 1, 0};
    Main->session().barRefresh();
    double copy = 0, write = 0;
    int turn = 0;
    for (auto _ : state) {
        Main->doc.velLayer->bars[0].laps[size_t(turn++ % 5000)].first ^= 1;
        Autosave->autosave();
        qint64 longest = 0;
        spinUntil([] { return !Autosave->writing(); }, longest);
        copy += double(Autosave->lastCopyTime.count());
        write += double(Autosave->lastWriteTime.count());
    }
    state.counters["ui_block/write"] = copy / write;
    state.counters["write_ms"] = write / double(state.iterations()) / 1e6;
}
BENCHMARK(BM_AutosaveLargeDesign)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // A private program directory and state folder: the user's settings and copies stay untouched.
    char pattern[] = "/tmp/kentra-live-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 2;
    const fs::path root = pattern;
    const fs::path program = root / "program";
    fs::create_directories(program);
    for (const char* name : {"English.tdw", "splash.bmp", "cell.bmp"}) {
        std::error_code ec;
        fs::copy_file(fs::path(KENTRA_DATA_DIR) / name, program / name, ec);
    }
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    {
        kentra::Registry registry;
        registry.openDefault(kentra::systemEnvironment());
        registry.writeString(kentra::kRegCommon, kentra::kRegDefaultDir, program.string());
    }
    QApplication app(argc, argv);
    kentra::ui::initProgram(program.string());
    kentra::ui::createWindows();
    Main->resize(1300, 860);
    Main->show();
    SimulationForm->subWindow()->showNormal();
    QApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kentra::ui::destroyWindows();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
