// Segment drawing of the yarn map against two general 2D rasterizers doing the same work: 10,000
// segments 3 pixels wide and 25 to 35 pixels long, a colour each, into a 2000 x 2000 24-bit
// picture; then the real segments of the sample designs at zoom 4 in their repeat picture.
// Counter per_segment: seconds per drawn segment.
#include <benchmark/benchmark.h>

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/simulation/run_simulation.h"
#include "core/yarn/yarn.h"

using namespace kentra;

namespace {

// One segment in picture pixels (y down), with its width and colour (0xBBGGRR).
struct Stroke {
    double ax, ay, bx, by, width;
    int32_t color;
};

// One drawing task in two forms, strokes for the peer rasterizers and yarn segments for ours,
// describing the same lines.
struct Workload {
    int width = 0, height = 0;
    std::vector<Stroke> strokes;   // what the peers draw
    std::vector<Yarn> yarns;       // what ours draws with
    std::vector<YarnSegment> ours; // grid coordinates, as the yarn map keeps them
    // When false, the peer strokes mirror the columns of ours.
    bool backView = true;
    double zoom = 1.0;
};

// Count of a one-filament yarn that draws exactly `width` pixels wide at zoom 1.
double countForWidth(double width) {
    // For width 3: root = 3 / 82 ≈ 0.0366, root squared ≈ 0.00134, and the constant half is
    // 1,949,940, giving a count of about 2,610.
    const double root = width / (2 * 41.0);
    return root * root * (1.38 * 3.14 * 9000 * 100) / 2;
}

Workload& synthetic() {
    static Workload w;
    // Built once: later calls return the cached workload as soon as it has strokes.
    if (!w.strokes.empty()) return w;
    w.width = w.height = 2000;
    const int kColours = 64;
    w.yarns.resize(kColours, createDefaultYarn());
    uint32_t state = 12345;
    // Linear congruential generator; the top 24 of its 32 bits are scaled to [0, 1).
    auto rnd = [&] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    for (int i = 0; i < kColours; ++i) {
        Yarn& y = w.yarns[size_t(i)];
        y.filaments = 1;
        y.count = countForWidth(3.0);
        y.color = int32_t(uint32_t(rnd() * 0xFFFFFF));
    }
    for (int i = 0; i < 10000; ++i) {
        const double len = 25 + 10 * rnd(), angle = 2 * 3.14159265358979 * rnd();
        // Start points keep 40 pixels from each edge, so a segment of at most 35 pixels ends
        // between 5 and 1995 and stays inside the 2000-pixel picture.
        const double ax = 40 + rnd() * (w.width - 80), ay = 40 + rnd() * (w.height - 80);
        const double bx = ax + len * std::cos(angle), by = ay + len * std::sin(angle);
        // Segments cycle through the 64 yarns, so each colour draws about 10,000 / 64 ≈ 156
        // segments.
        Yarn* yarn = &w.yarns[size_t(i % kColours)];
        // Ours flips rows (grid y grows upwards); backView keeps the columns.
        w.ours.push_back({0, ax, w.height - 1 - ay, bx, w.height - 1 - by, yarn});
        // Width 3.0 matches the count the yarns were given above.
        w.strokes.push_back({ax, ay, bx, by, 3.0, yarn->color});
    }
    return w;
}

Workload& example(const std::string& name) {
    // Each sample is simulated once per process; every benchmark of the same name reuses the
    // workload.
    static std::map<std::string, std::unique_ptr<Workload>> cache;
    auto& slot = cache[name];
    if (slot) return *slot;
    slot = std::make_unique<Workload>();
    Workload& w = *slot;
    // Documents live for the whole program in their own cache, since the stored segments keep yarn
    // pointers that may refer into the document.
    static std::map<std::string, std::unique_ptr<Document>> docs;
    auto& doc = docs[name];
    doc = std::make_unique<Document>();
    openDesign(std::string(KENTRA_SOURCE_DIR) + "/examples/" + name + ".trc", *doc, MachineDefaults{});
    doc->simulationData.zoomWhole = 4;
    doc->simulationData.zoomTenths = 0;
    SimulationContext ctx;
    SimulationOptions opt;
    opt.boxWidth = 800;
    opt.boxHeight = 600;
    TCorvanBitmap pic;
    // The run sets the repeat size and fills ctx.grid, which buildSegments reads below.
    const SimulationRun run = RunSimulation(*doc, opt, pic, ctx);
    const SimulationData& s = doc->simulationData;
    w.width = run.repeatWidth;
    w.height = run.repeatHeight;
    w.backView = s.backView != 0;
    w.zoom = s.zoom();
    // The segments of the run's grid (the run itself draws them band by band and keeps none).
    SimRandom r(1);
    Yarnmap map(w.width, w.height, s.background, s.fuzz, s.colorOnColor != 0, w.backView, s.zoom(), r);
    map.buildSegments(ctx.grid);
    for (const auto* list : {&map.lastBarFloats, &map.heads, &map.bodies, &map.legs, &map.firstBarFloats})
        for (const YarnSegment& seg : *list) {
            // Segments without a yarn are left out of both lists, so the two counts stay equal.
            if (!seg.yarn) continue;
            w.ours.push_back(seg);
            // Without backView the columns are mirrored: in a 100-pixel repeat, x0 = 10 becomes
            // 89.
            const double ax = w.backView ? seg.x0 : w.width - 1 - seg.x0;
            const double bx = w.backView ? seg.x1 : w.width - 1 - seg.x1;
            double width = map.yarnWidth(*seg.yarn);
            // Widths under 1 are raised toward 1 by the fourth root, so 0.5 becomes about 0.84 and
            // the peers still get a width near one pixel.
            if (width < 1) width = std::pow(width, 0.25);
            w.strokes.push_back(
                {ax, w.height - 1 - seg.y0, bx, w.height - 1 - seg.y1, width, seg.yarn->color});
        }
    return w;
}

void setCounters(benchmark::State& st, const Workload& w) {
    // Iteration-invariant rate, inverted: the time divided by segments times iterations, that is,
    // seconds per segment.
    st.counters["per_segment"] =
        benchmark::Counter(double(w.strokes.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    st.counters["segments"] = double(w.strokes.size());
}

void BM_Ours(benchmark::State& st, Workload& (*load)()) {
    Workload& w = load();
    TCorvanBitmap pic;
    // One picture for all iterations: each round draws over the last.
    pic.Create(w.width, w.height, nullptr, 24);
    SimRandom r(1);
    Yarnmap map(w.width, w.height, 0x808080, 0, false, w.backView, w.zoom, r);
    for (auto _ : st) {
        for (const YarnSegment& s : w.ours) map.drawSegment(pic, s);
        benchmark::DoNotOptimize(pic.pixels());
    }
    setCounters(st, w);
}

void BM_Agg(benchmark::State& st, Workload& (*load)()) {
    Workload& w = load();
    TCorvanBitmap pic;
    pic.Create(w.width, w.height, nullptr, 24);
    // Wraps the bitmap's own pixels with its row stride, so AGG draws into the same memory that
    // ours does.
    agg::rendering_buffer buf(pic.pixels(), unsigned(w.width), unsigned(w.height), pic.bytesPerLine());
    agg::pixfmt_bgr24 fmt(buf);
    agg::renderer_base<agg::pixfmt_bgr24> base(fmt);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgr24>> solid(base);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    for (auto _ : st) {
        for (const Stroke& s : w.strokes) {
            // A new path and stroker per segment, as each segment has its own width and colour.
            agg::path_storage path;
            path.move_to(s.ax, s.ay);
            path.line_to(s.bx, s.by);
            agg::conv_stroke<agg::path_storage> stroke(path);
            stroke.width(s.width);
            // Butt caps keep the strip as long as the segment, as Cairo's are set below.
            stroke.line_cap(agg::butt_cap);
            // Cleared each time so that a stroke fills only its own outline, in its own colour.
            ras.reset();
            ras.add_path(stroke);
            // 0xBBGGRR: the low byte is red, the high byte blue.
            solid.color(agg::rgba8(uint8_t(s.color & 0xFF), uint8_t((s.color >> 8) & 0xFF),
                                   uint8_t((s.color >> 16) & 0xFF)));
            agg::render_scanlines(ras, sl, solid);
        }
        benchmark::DoNotOptimize(pic.pixels());
    }
    setCounters(st, w);
}

void BM_Cairo(benchmark::State& st, Workload& (*load)()) {
    Workload& w = load();
    // Cairo draws into its own surface, not into a TCorvanBitmap.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.width, w.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (auto _ : st) {
        for (const Stroke& s : w.strokes) {
            cairo_set_line_width(cr, s.width);
            cairo_set_source_rgb(cr, (s.color & 0xFF) / 255.0, ((s.color >> 8) & 0xFF) / 255.0,
                                 ((s.color >> 16) & 0xFF) / 255.0);
            cairo_move_to(cr, s.ax, s.ay);
            cairo_line_to(cr, s.bx, s.by);
            cairo_stroke(cr);
        }
        // Flushed so the drawing is finished before the data pointer is taken.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    setCounters(st, w);
}

// A template per name turns each sample into a plain function pointer, the type the registration
// table needs.
template <const char* Name> Workload& exampleOf() {
    return example(Name);
}

// Named arrays with static storage, as a const char* template argument requires.
constexpr char kTricot[] = "tricot", kLocknit[] = "locknit", kSharkskin[] = "sharkskin",
               kQueenscord[] = "queenscord", kSatin[] = "satin_3bar", kPowernet[] = "powernet",
               kMarquisette[] = "marquisette", kElRepeat[] = "el_repeat";

int registerAll() {
    const std::pair<std::string, Workload& (*)()> loads[] = {
        {"synthetic", synthetic},
        {kTricot, exampleOf<kTricot>},
        {kLocknit, exampleOf<kLocknit>},
        {kSharkskin, exampleOf<kSharkskin>},
        {kQueenscord, exampleOf<kQueenscord>},
        {kSatin, exampleOf<kSatin>},
        {kPowernet, exampleOf<kPowernet>},
        {kMarquisette, exampleOf<kMarquisette>},
        {kElRepeat, exampleOf<kElRepeat>},
    };
    // Three benchmarks per workload; the workload itself loads only when one of them first runs.
    for (const auto& [name, load] : loads) {
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), BM_Ours, load)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("agg/" + name).c_str(), BM_Agg, load)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("cairo/" + name).c_str(), BM_Cairo, load)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}

// Runs during static initialisation, so the benchmarks exist before BENCHMARK_MAIN parses the
// command line.
const int registered = registerAll();

} // namespace

BENCHMARK_MAIN();
