// Cost of the simulation stages on the sample designs at zoom 4 and on a large six-bar design
// (5000 courses, 48-needle repeat). Counters: seconds per node update of the relaxation and per
// drawn segment, so that small and large designs compare directly; the whole run also as a
// multiple of one memset over its finished picture.
//
// Instructions per node update of the relaxation (steady, unlike the timings):
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/relax.cg --toggle-collect='kentra::Tricot::relax*'
//       build/bench/simulation_bench --relax-once
//   callgrind_annotate /tmp/relax.cg | grep 'PROGRAM TOTALS'
// then divide the total Ir by the "node updates" figure the program prints (nodes x 32 sweeps).
// --relax-once relaxes the six-bar design at 500 courses (24,000 nodes) once.
//
// --threads-speedup [rounds]: the large design on 1 and 2 threads, wall and CPU time, speed-up
// and a byte comparison of the two pictures. --write-large FILE: the large design as a file,
// with the bytes of its picture and grid (bench/simulate_peak_memory.sh uses it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/core/simulation/sim_fixture.h"
#include "core/bar_setup/treatment.h"
#include "core/bar_setup/treatment_pass.h"
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/simulation/run_simulation.h"

#include <sys/resource.h>
#include <time.h>

using namespace kentra;

namespace {

constexpr int kBoxWidth = 800;
constexpr int kBoxHeight = 600;

void makeLarge(Document& doc, int courses = 5000) {
    simtest::largeDesign(doc, courses);
}

struct Prepared {
    Document doc;
    int wales = 0, courses = 0, rw = 0, rh = 0;
    double wp = 0, cp = 0;
    TCorvanBitmap picture;
    std::unique_ptr<Tricot> built;   // after buildLinks
    std::unique_ptr<Tricot> relaxed; // after relax
    int64_t segments = 0;
};

Prepared& prepared(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Prepared>> cache;
    auto& slot = cache[name];
    if (slot) return *slot;
    slot = std::make_unique<Prepared>();
    Prepared& p = *slot;
    if (name == "large")
        makeLarge(p.doc);
    else if (name == "default")
        p.doc.startUp(MachineDefaults{}); // the design the program starts with
    else if (name == "large_200")
        makeLarge(p.doc, 200); // the same lapping over one period of its wandering bar
    else
        openDesign(std::string(KENTRA_SOURCE_DIR) + "/examples/" + name + ".trc", p.doc, MachineDefaults{});
    p.doc.simulationData.zoomWhole = 4;
    p.doc.simulationData.zoomTenths = 0;
    SimulationSettingTexts texts = simulationSettingTexts(p.doc.simulationData);
    SimulationGeometry g;
    g.gauge = p.doc.mainData.gauge;
    g.mainWidth = p.doc.mainData.width;
    g.repeatWales = p.doc.velLayer->repeatWidth();
    g.courseCount = p.doc.mainData.courseCount;
    g.boxWidth = kBoxWidth;
    g.boxHeight = kBoxHeight;
    applySimulationSettings(p.doc.simulationData, texts, g);
    const SimulationData& s = p.doc.simulationData;
    p.wales = g.repeatWales;
    p.courses = g.courseCount;
    p.wp = s.walePixels;
    p.cp = s.coursePixels;
    p.rw = int(p.wales * p.wp);
    p.rh = int(p.courses * p.cp);
    p.picture.Create(p.rw * s.tilesAcross, p.rh * s.tilesDown, nullptr, 24);
    InlayMemory memory;
    p.built = std::make_unique<Tricot>(p.wales, p.courses, p.wp, p.cp);
    p.built->buildLinks(*p.doc.velLayer, p.doc.guideBarData.brightnessByRunIn, memory);
    p.relaxed = std::make_unique<Tricot>(*p.built);
    p.relaxed->relax(true, false, nullptr, p.doc.guideBarData.noTension);
    return p;
}

Yarnmap makeMap(Prepared& p, SimRandom& r, YarnmapScratch& scratch) {
    const SimulationData& s = p.doc.simulationData;
    return Yarnmap(p.rw, p.rh, s.background, s.fuzz, s.colorOnColor, s.backView, s.zoom(), r, &scratch);
}

void BM_BuildLinks(benchmark::State& st, std::string name) {
    Prepared& p = prepared(name);
    // The grid is reset for every round and keeps its memory, as the program's grid does from
    // run to run; the first round (untimed) is the one that allocates.
    Tricot t;
    auto build = [&] {
        t.reset(p.wales, p.courses, p.wp, p.cp);
        InlayMemory memory;
        t.buildLinks(*p.doc.velLayer, p.doc.guideBarData.brightnessByRunIn, memory);
        benchmark::DoNotOptimize(t.nodes.data());
    };
    build();
    for (auto _ : st) build();
    st.counters["nodes"] = double(p.wales) * p.courses;
    st.counters["per_node"] =
        benchmark::Counter(double(p.wales) * p.courses,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Enough grids per timed round that timer overhead does not count on the small samples.
int batchFor(int64_t perGrid, int64_t target) {
    return int(std::max<int64_t>(1, target / std::max<int64_t>(1, perGrid)));
}

void BM_Relax(benchmark::State& st, std::string name) {
    Prepared& p = prepared(name);
    const int batch = batchFor(int64_t(p.wales) * p.courses, 20000);
    std::vector<Tricot> grids;
    // One untimed round first: the grids keep their working memory from then on, as the
    // program's grid does from run to run.
    grids.assign(size_t(batch), *p.built);
    for (Tricot& t : grids) t.relax(true, false, nullptr, p.doc.guideBarData.noTension);
    for (auto _ : st) {
        st.PauseTiming();
        grids.assign(size_t(batch), *p.built);
        st.ResumeTiming();
        for (Tricot& t : grids) {
            t.relax(true, false, nullptr, p.doc.guideBarData.noTension);
            benchmark::DoNotOptimize(t.nodes.data());
        }
    }
    // Seconds per node update (32 sweeps over every node, preparation and shading included).
    st.counters["per_node_update"] =
        benchmark::Counter(32.0 * p.wales * p.courses * batch,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // An update costs a fixed part plus one step per pull on the node (links, their mirrors and
    // the two vertical neighbours): designs with more bars have more pulls per node.
    const Tricot& g = *p.relaxed;
    double pulls = 0;
    for (int c = 0; c < g.courses; ++c)
        for (int w = 0; w < g.wales; ++w) {
            const Octopus& n = g.nodeAt(w, c);
            if (!n.active) continue;
            for (const YarnLink& l : n.yarnLinks)
                pulls +=
                    l.kind != LinkKind::Off && !(l.bar >= 0 && l.bar < 6 && p.doc.guideBarData.noTension[size_t(l.bar)]);
            pulls += double(g.mirrorLinks(w, c).size());
            pulls += n.continues || g.nodeAt(w, c + 1).active;
            const Octopus& down = g.nodeAt(w, c - 1);
            pulls += down.active && down.continues;
        }
    st.counters["pulls_per_node"] = pulls / (double(p.wales) * p.courses);
    st.counters["per_pull"] = benchmark::Counter(
        32.0 * pulls * batch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildSegments(benchmark::State& st, std::string name) {
    Prepared& p = prepared(name);
    YarnmapScratch scratch;
    for (auto _ : st) {
        st.PauseTiming();
        Tricot t(*p.relaxed);
        st.ResumeTiming();
        SimRandom r(1);
        Yarnmap m = makeMap(p, r, scratch);
        m.buildSegments(t);
        p.segments = int64_t(m.heads.size() + m.bodies.size() + m.legs.size() + m.firstBarFloats.size() +
                             m.lastBarFloats.size());
    }
    st.counters["segments"] = double(p.segments);
}

// Process CPU seconds (every thread).
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Drawing as the simulation draws: segments made band by band from the grid (nothing stored),
// background, segments and tiling, on `threads` threads.
void BM_DrawSegments(benchmark::State& st, std::string name, bool randomness, int threads) {
    Prepared& p = prepared(name);
    YarnmapScratch scratch;
    BandPool pool(threads);
    Tricot t(*p.relaxed);
    SimRandom r(1);
    Yarnmap m = makeMap(p, r, scratch);
    m.streamed = true;
    m.setPool(&pool);
    m.buildSegments(t);
    const double segments = double(m.segmentCount()) * (randomness ? 8 : 1);
    m.drawSegments(p.picture, nullptr, randomness); // warm: the scratch grows once
    const double cpu0 = cpuSeconds();
    for (auto _ : st) m.drawSegments(p.picture, nullptr, randomness);
    st.counters["cpu_per_segment"] =
        benchmark::Counter((cpuSeconds() - cpu0) / segments, benchmark::Counter::kAvgIterations);
    st.counters["per_segment"] = benchmark::Counter(segments, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
    st.counters["segments"] = segments;
}

// Pixels written by segment drawing per second against a plain fill of as many pixels in the
// same picture (the memory bound). Pixels written are the area of the yarn strips (length x
// drawn width) summed over the segments; the counter "ratio" is drawing time over fill time.
void BM_PixelsVsFill(benchmark::State& st, std::string name) {
    Prepared& p = prepared(name);
    YarnmapScratch scratch, stored;
    Tricot t(*p.relaxed), t2(*p.relaxed);
    SimRandom r(1), r2(1);
    Yarnmap m = makeMap(p, r, scratch);
    m.streamed = true;
    m.buildSegments(t);
    Yarnmap lists = makeMap(p, r2, stored);
    lists.buildSegments(t2);
    double pixels = 0;
    for (const auto* l :
         {&lists.heads, &lists.bodies, &lists.legs, &lists.firstBarFloats, &lists.lastBarFloats})
        for (const YarnSegment& s : *l) {
            if (!s.yarn) continue;
            double w = lists.yarnWidth(*s.yarn);
            if (w < 1) w = std::pow(w, 0.25);
            pixels += std::hypot(s.x1 - s.x0, s.y1 - s.y0) * w;
        }
    using Clock = std::chrono::steady_clock;
    auto best = [](auto&& fn) {
        Clock::duration b = Clock::duration::max();
        for (int i = 0; i < 3; ++i) {
            const Clock::time_point t0 = Clock::now();
            fn();
            b = std::min(b, Clock::now() - t0);
        }
        return std::chrono::duration<double>(b).count();
    };
    double draw = 0, fill = 0;
    for (auto _ : st) {
        draw = best([&] { m.drawSegments(p.picture, nullptr, false); });
        // The same number of pixels, three bytes each, row after row through the picture.
        fill = best([&] {
            const size_t rowBytes = size_t(p.picture.width()) * 3;
            double left = pixels * 3;
            uint8_t v = 0;
            for (int y = 0; left > 0; y = (y + 1) % p.picture.height(), left -= double(rowBytes)) {
                std::memset(p.picture.scanLine(y), ++v, std::min<size_t>(rowBytes, size_t(left)));
            }
            benchmark::ClobberMemory();
        });
    }
    st.counters["pixels"] = pixels;
    st.counters["draw_pixels_per_s"] = pixels / draw;
    st.counters["fill_pixels_per_s"] = pixels / fill;
    st.counters["ratio"] = draw / fill;
}

// The segments alone, drawn into the repeat as the yarn map draws them (no background fill and
// no tiling, whose cost goes with the picture, not with the segments).
void BM_SegmentsOnly(benchmark::State& st, std::string name) {
    Prepared& p = prepared(name);
    YarnmapScratch scratch;
    Tricot t(*p.relaxed);
    SimRandom r(1);
    Yarnmap m = makeMap(p, r, scratch);
    m.buildSegments(t);
    TCorvanBitmap repeat;
    repeat.Create(p.rw, p.rh, nullptr, 24);
    const std::vector<YarnSegment>* lists[5] = {&m.firstBarFloats, &m.legs, &m.bodies, &m.heads,
                                                &m.lastBarFloats};
    size_t segments = 0;
    for (const auto* l : lists) segments += l->size();
    const int batch = batchFor(int64_t(segments), 10000);
    for (auto _ : st)
        for (int k = 0; k < batch; ++k)
            for (const auto* l : lists)
                for (const YarnSegment& s : *l) m.drawSegment(repeat, s);
    st.counters["per_segment"] =
        benchmark::Counter(double(segments) * batch,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    st.counters["segments"] = double(segments);
}

void BM_MeshPass(benchmark::State& st, std::string name, bool spandex, int threads) {
    Prepared& p = prepared(name);
    YarnmapScratch scratch;
    BandPool pool(threads);
    Tricot t(*p.relaxed);
    SimRandom r(1);
    Yarnmap m = makeMap(p, r, scratch);
    m.streamed = true;
    m.setPool(&pool);
    m.buildSegments(t);
    m.drawSegments(p.picture, nullptr, false);
    BarFlags flags{};
    flags[0] = 1;
    if (!spandex)
        for (Octopus& n : t.nodes) n.runInShift = n.active ? -5 : 0;
    for (auto _ : st) {
        if (spandex)
            m.spandexEffect(p.picture, SpandexEffect::Solid, nullptr, false, 4);
        else
            m.runInBrightness(p.picture, flags, nullptr);
    }
}

void BM_Treatment(benchmark::State& st, std::string name, int method, int threads) {
    Prepared& p = prepared(name);
    TreatmentSettings t = p.doc.treatment;
    t.method = TreatmentSettings::Method(method);
    t.fitToCourses(p.courses);
    for (auto& rec : t.records) rec = {0, 1, 1, 1, 1, 1};
    TreatmentScratch scratch;
    BandPool pool(threads);
    SimRandom r(1);
    for (auto _ : st) {
        st.PauseTiming();
        Tricot g(*p.relaxed);
        st.ResumeTiming();
        treatmentPrePass(t, g, false);
        treatmentImagePass(t, g, false, p.picture, p.rw, p.rh, r, nullptr, &scratch, &pool);
    }
}

void BM_RunSimulation(benchmark::State& st, std::string name, int threads) {
    Prepared& p = prepared(name);
    SimulationContext ctx;
    SimulationOptions opt;
    opt.boxWidth = kBoxWidth;
    opt.boxHeight = kBoxHeight;
    opt.threads = threads;
    TCorvanBitmap pic;
    using Clock = std::chrono::steady_clock;
    // Best run against best memset: the machine may be shared, and both are measured warm.
    Clock::duration spent = Clock::duration::max();
    double cpu = 1e300;
    for (auto _ : st) {
        const Clock::time_point t0 = Clock::now();
        const double c0 = cpuSeconds();
        RunSimulation(p.doc, opt, pic, ctx);
        spent = std::min(spent, Clock::now() - t0);
        cpu = std::min(cpu, cpuSeconds() - c0);
    }
    st.counters["width"] = pic.width();
    st.counters["height"] = pic.height();
    st.counters["cpu_s"] = cpu;
    // The yardstick: one memset over the finished picture (warm, best of several).
    if (!pic.empty()) {
        Clock::duration best = Clock::duration::max();
        for (int i = 0; i < 20; ++i) {
            const Clock::time_point t0 = Clock::now();
            std::memset(pic.pixels(), i, pic.pixelBytes());
            benchmark::ClobberMemory();
            best = std::min(best, Clock::now() - t0);
        }
        st.counters["memsets"] =
            std::chrono::duration<double>(spent).count() / std::chrono::duration<double>(best).count();
    }
}

const char* const kDesigns[] = {"default",    "tricot",     "locknit",  "sharkskin",
                                "queenscord", "satin_3bar", "powernet", "marquisette",
                                "el_repeat",  "large_200",  "large"};

int registerAll() {
    for (const char* d : kDesigns) {
        const std::string n(d);
        const bool large = n == "large";
        auto unit = [&](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond);
            if (large) b->Iterations(1);
        };
        unit(benchmark::RegisterBenchmark(("buildLinks/" + n).c_str(), BM_BuildLinks, n));
        unit(benchmark::RegisterBenchmark(("relax/" + n).c_str(), BM_Relax, n));
        unit(benchmark::RegisterBenchmark(("buildSegments/" + n).c_str(), BM_BuildSegments, n));
        unit(benchmark::RegisterBenchmark(("segmentsOnly/" + n).c_str(), BM_SegmentsOnly, n));
        for (int threads : {1, 2}) {
            const std::string t = "/threads:" + std::to_string(threads);
            unit(benchmark::RegisterBenchmark(("drawSegments/" + n + t).c_str(), BM_DrawSegments, n, false,
                                              threads));
            unit(benchmark::RegisterBenchmark(("spandexSolid/" + n + t).c_str(), BM_MeshPass, n, true,
                                              threads));
            unit(benchmark::RegisterBenchmark(("loopRaising/" + n + t).c_str(), BM_Treatment, n, 2, threads));
            unit(benchmark::RegisterBenchmark(("runSimulation/" + n + t).c_str(), BM_RunSimulation, n,
                                              threads));
        }
        unit(benchmark::RegisterBenchmark(("drawSegments_random/" + n).c_str(), BM_DrawSegments, n, true, 1));
        unit(benchmark::RegisterBenchmark(("runInBrightness/" + n).c_str(), BM_MeshPass, n, false, 1));
        unit(benchmark::RegisterBenchmark(("shearing/" + n).c_str(), BM_Treatment, n, 1, 1));
        unit(benchmark::RegisterBenchmark(("pixelsVsFill/" + n).c_str(), BM_PixelsVsFill, n));
    }
    return 0;
}

// One relaxation of a fixed mid-sized design, for instruction counts under callgrind.
int relaxOnce() {
    Document doc;
    makeLarge(doc, 500);
    const int wales = doc.velLayer->repeatWidth(), courses = doc.mainData.courseCount;
    Tricot t(wales, courses, 12.0, 10.0);
    InlayMemory memory;
    t.buildLinks(*doc.velLayer, doc.guideBarData.brightnessByRunIn, memory);
    t.relax(true, false, nullptr, doc.guideBarData.noTension);
    std::printf("nodes %d x %d, node updates %lld\n", wales, courses, 32LL * wales * courses);
    return 0;
}

// Time of the relaxation's steps on the six-bar design at 200 and 5000 courses, per node.
int relaxPhases() {
    using Clock = std::chrono::steady_clock;
    for (const char* name : {"locknit", "powernet", "el_repeat", "large_200", "large"}) {
        Prepared& p = prepared(name);
        const Tricot& built = *p.built;
        const BarFlags& noTension = p.doc.guideBarData.noTension;
        const double nodes = double(p.wales) * p.courses;
        // Best of a few rounds on grids that keep their memory from round to round, as the
        // program's grid does from run to run.
        const int rounds = nodes < 100000 ? int(std::max(20.0, 200000 / nodes)) : 3;
        double prep = 1e9, shade = 1e9, full = 1e9;
        Tricot a, b, c;
        for (int r = 0; r < rounds; ++r) {
            a = built, b = built, c = built;
            auto t0 = Clock::now();
            a.prepareLinks(noTension);
            auto t1 = Clock::now();
            b.relax(false, false, nullptr, noTension);
            auto t2 = Clock::now();
            c.relax(true, false, nullptr, noTension);
            auto t3 = Clock::now();
            prep = std::min(prep, std::chrono::duration<double>(t1 - t0).count());
            shade = std::min(shade, std::chrono::duration<double>(t2 - t1).count());
            full = std::min(full, std::chrono::duration<double>(t3 - t2).count());
        }
        const double k = 1e9 / nodes;
        std::printf(
            "%-10s %7.0f nodes: prepare %.1f ns/node, prepare+shade %.1f, relax %.1f (%.2f ns/update)\n",
            name, nodes, prep * k, shade * k, full * k, full * k / 32);
    }
    return 0;
}

// The whole run of the large design on 1 and on 2 threads, alternately, best of `rounds` each:
// wall time, CPU time of the process, the speed-up, and whether the pictures are byte for byte
// the same.
int threadsSpeedup(int rounds) {
    Prepared& p = prepared("large");
    SimulationOptions opt;
    opt.boxWidth = kBoxWidth;
    opt.boxHeight = kBoxHeight;
    opt.seed = 1;
    SimulationContext ctx[2];
    TCorvanBitmap pic[2];
    double wall[2] = {1e300, 1e300}, cpu[2] = {1e300, 1e300};
    // Per step (caption): wall and process CPU seconds of the best round.
    const int kSteps = 7;
    const char* stepNames[kSteps] = {"links", "relax+sides", "draw", "spandex", "run-in", "treatment", "end"};
    auto stepOf = [](int caption) {
        switch (caption) {
        case CaptionBuildLinks:
            return 0;
        case CaptionRelax:
            return 1;
        case CaptionDrawSegments:
            return 2;
        case CaptionSpandex:
            return 3;
        case CaptionRunIn:
            return 4;
        case CaptionTreatment:
            return 5;
        default:
            return -1;
        }
    };
    double stepWall[2][kSteps] = {}, stepCpu[2][kSteps] = {};
    using Clock = std::chrono::steady_clock;
    for (int r = 0; r <= rounds; ++r)
        for (int k = 0; k < 2; ++k) {
            opt.threads = k + 1;
            ctx[k].inlayMemory = InlayMemory{};
            double w[kSteps] = {}, c[kSteps] = {};
            int step = -1;
            Clock::time_point mark = Clock::now();
            double cmark = cpuSeconds();
            auto close = [&](int next) {
                const Clock::time_point now = Clock::now();
                const double cnow = cpuSeconds();
                if (step >= 0) {
                    w[step] += std::chrono::duration<double>(now - mark).count();
                    c[step] += cnow - cmark;
                }
                step = next, mark = now, cmark = cnow;
            };
            opt.caption = [&](int caption) {
                if (stepOf(caption) >= 0) close(stepOf(caption));
            };
            const Clock::time_point t0 = Clock::now();
            const double c0 = cpuSeconds();
            RunSimulation(p.doc, opt, pic[k], ctx[k]);
            close(-1);
            if (r == 0) continue; // the first round allocates
            const double total = std::chrono::duration<double>(Clock::now() - t0).count();
            if (total < wall[k]) {
                for (int i = 0; i < kSteps; ++i) stepWall[k][i] = w[i], stepCpu[k][i] = c[i];
            }
            wall[k] = std::min(wall[k], total);
            cpu[k] = std::min(cpu[k], cpuSeconds() - c0);
        }
    const bool same = pic[0].pixelBytes() == pic[1].pixelBytes() && !pic[0].empty() &&
                      std::memcmp(pic[0].pixels(), pic[1].pixels(), pic[0].pixelBytes()) == 0;
    std::printf("large design, %d x %d picture, best of %d:\n", pic[0].width(), pic[0].height(), rounds);
    std::printf("  1 thread : %.3f s wall, %.3f s CPU\n", wall[0], cpu[0]);
    std::printf("  2 threads: %.3f s wall, %.3f s CPU\n", wall[1], cpu[1]);
    std::printf("  speed-up %.2fx; pictures %s\n", wall[0] / wall[1], same ? "identical" : "DIFFER");
    std::printf("  step          1 thread wall/CPU     2 threads wall/CPU\n");
    for (int i = 0; i < kSteps - 1; ++i)
        std::printf("  %-12s %8.3f / %-8.3f     %8.3f / %-8.3f\n", stepNames[i], stepWall[0][i],
                    stepCpu[0][i], stepWall[1][i], stepCpu[1][i]);
    return same ? 0 : 1;
}

// Writes the large design with the simulation settings of the benchmarks (zoom 4, the box
// 800 x 600) to path, and prints the bytes of its finished picture and of its grid (nodes and
// their records after a run), for bench/simulate_peak_memory.sh.
int writeLarge(const char* path) {
    Prepared& p = prepared("large");
    SimulationContext ctx;
    SimulationOptions opt;
    opt.boxWidth = kBoxWidth;
    opt.boxHeight = kBoxHeight;
    TCorvanBitmap pic;
    if (RunSimulation(p.doc, opt, pic, ctx).status != SimulationStatus::Ok) return 1;
    const Tricot& g = ctx.grid;
    double grid = double(g.nodes.capacity()) * sizeof(Octopus) + double(g.mirrorCount()) * sizeof(MirrorLink);
    for (const Octopus& n : g.nodes)
        grid += double(n.yarnLinks.capacity()) * sizeof(YarnLink) +
                double(n.inlayLinks.capacity()) * sizeof(InlayLink) +
                double(n.loops.capacity()) * sizeof(LoopRecord);
    Document doc;
    makeLarge(doc);
    doc.simulationData = p.doc.simulationData;
    if (!saveDesign(path, doc, 0)) return 1;
    std::printf("picture %zu\ngrid %.0f\n", pic.pixelBytes(), grid);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--relax-once") == 0) return relaxOnce();
        if (std::strcmp(argv[i], "--relax-phases") == 0) return relaxPhases();
        if (std::strcmp(argv[i], "--threads-speedup") == 0)
            return threadsSpeedup(i + 1 < argc ? std::max(1, std::atoi(argv[i + 1])) : 2);
        if (std::strcmp(argv[i], "--write-large") == 0 && i + 1 < argc) return writeLarge(argv[i + 1]);
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
