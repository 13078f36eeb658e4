// Frame time of the 3D view on the OpenGL driver at hand (Mesa's software renderer under Xvfb on
// the build machines), drawing from buffers made once per model:
//  - frame time per million triangles from about 0.1 to 5 million triangles (the locknit sample
//    tiled), framed whole at 1280 x 800;
//  - an orbiting frame of a 48 x 48-needle piece of the three-bar satin at 1280 x 800, shaded,
//    against the same triangles unlit;
//  - the same piece at the detail a whole-width view asks for (fewer tube sides) against full
//    detail.
// The closing lines print the ratios measured in this one run. Needs a display with OpenGL
// (QT_QPA_PLATFORM=offscreen works where Qt's offscreen platform reaches GLX, e.g. under Xvfb).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/fabric3d/fabric_model.h"
#include "core/fabric3d/fabric_view.h"
#include "ui/fabric3d/fabric_renderer.h"

using namespace kentra;
using namespace kentra::ui;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

struct Gl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    FabricRenderer renderer;
    bool ok = false;
};

std::unique_ptr<Gl>& glHolder() {
    static std::unique_ptr<Gl> g;
    return g;
}

Gl& gl() {
    if (!glHolder()) {
        glHolder() = std::make_unique<Gl>();
        Gl& g = *glHolder();
        QSurfaceFormat f;
        f.setDepthBufferSize(24);
        g.surface.setFormat(f);
        g.surface.create();
        g.context.setFormat(f);
        if (g.context.create() && g.context.makeCurrent(&g.surface)) {
            QOpenGLFramebufferObjectFormat ff;
            ff.setAttachment(QOpenGLFramebufferObject::Depth);
            g.target = std::make_unique<QOpenGLFramebufferObject>(kWidth, kHeight, ff);
            g.ok = g.target->isValid() && g.target->bind() && g.renderer.initialize();
        }
    }
    return *glHolder();
}

// The context's objects go while it is current, and before the application.
void closeGl() {
    if (!glHolder()) return;
    Gl& g = *glHolder();
    if (g.ok && g.context.makeCurrent(&g.surface)) {
        g.renderer.release();
        g.target.reset();
        g.context.doneCurrent();
    }
    glHolder().reset();
}

const Document& sample(const char* name) {
    static std::map<std::string, Document> docs;
    auto it = docs.find(name);
    if (it == docs.end()) {
        Document d;
        if (!openDesign(std::string(KENTRA_SOURCE_DIR) + "/examples/" + name + ".trc", d, MachineDefaults{})
                 .ok())
            std::abort();
        it = docs.emplace(name, std::move(d)).first;
    }
    return it->second;
}

struct Loaded {
    int64_t triangles = 0;
    OrbitCamera camera;
};

// Builds the model and puts it into the buffers (not timed).
bool load(const Document& doc, int across, int down, TubeDetail detail, Loaded& out) {
    ModelOptions o;
    o.tilesAcross = across;
    o.tilesDown = down;
    o.tubeSides = detail.sides;
    o.samplesPerSpan = detail.samplesPerSpan;
    o.maxVertices = int64_t(1) << 28;
    FabricModel model;
    if (!buildFabricModel(doc, o, model).ok()) return false;
    gl().renderer.upload(model, doc.velLayer->yarns);
    out.triangles = gl().renderer.triangles();
    out.camera.frame(modelBounds(model), double(kWidth) / kHeight);
    return true;
}

void frame(const OrbitCamera& camera, bool lit) {
    FabricStyle style;
    style.lit = lit;
    gl().renderer.draw(camera, kWidth, kHeight, style);
    // The frame is done when the driver has drawn it, not when the calls were queued.
    QOpenGLContext::currentContext()->functions()->glFinish();
}

struct Figures {
    double secondsPerMillion = 0;
    double seconds = 0;
    int64_t triangles = 0;
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> f;
    return f;
}

void report(benchmark::State& state, const std::string& key, int64_t triangles) {
    state.counters["triangles"] = double(triangles);
    state.counters["s/Mtri"] = benchmark::Counter(double(triangles) / 1e6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    figures()[key].triangles = triangles;
}

// Locknit: 2 ends a repeat, 2 courses; tiles t x t give about 2,050 t^2 triangles at full detail.
constexpr int kLargestTiles = 47;

// Every size is seen from as far as the largest piece is framed from, so a triangle covers the
// same pixels in each and the figure measures the cost of triangles, not of filling the frame.
const OrbitCamera& sharedCamera() {
    static const OrbitCamera camera = [] {
        ModelOptions o;
        o.tilesAcross = o.tilesDown = kLargestTiles;
        o.maxVertices = int64_t(1) << 28;
        FabricModel paths;
        Bounds b;
        if (buildYarnPaths(sample("locknit"), o, paths).ok())
            for (const YarnPath& p : paths.paths)
                for (size_t i = p.firstControl; i <= p.lastControl && i < p.controls.size(); ++i) {
                    const Vec3 v{-p.controls[i].x, p.controls[i].y, p.controls[i].z}; // as the face shows it
                    if (b.empty) b.min = b.max = v;
                    b.min = {std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z)};
                    b.max = {std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z)};
                    b.empty = false;
                }
        OrbitCamera c;
        c.frame(b, double(kWidth) / kHeight);
        return c;
    }();
    return camera;
}

void BM_FramePerMillionTriangles(benchmark::State& state) {
    if (!gl().ok) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const int tiles = int(state.range(0));
    Loaded m;
    if (!load(sample("locknit"), tiles, tiles, {}, m)) {
        state.SkipWithError("model refused");
        return;
    }
    // Centred on this piece, at the distance that frames the largest.
    OrbitCamera camera = sharedCamera();
    camera.target = m.camera.target;
    frame(camera, true); // the driver compiles its shaders at their first use
    for (auto _ : state) frame(camera, true);
    report(state, "size " + std::to_string(tiles), m.triangles);
}
BENCHMARK(BM_FramePerMillionTriangles)
    ->Arg(7)
    ->Arg(14)
    ->Arg(21)
    ->Arg(30)
    ->Arg(kLargestTiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// The satin's repeat is 2 wales wide and 2 courses long: 24 x 24 repeats make 48 x 48 needles.
constexpr int kPieceTiles = 24;

void BM_OrbitingPiece(benchmark::State& state) {
    if (!gl().ok) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const bool lit = state.range(0) != 0;
    const bool viewDetail = state.range(1) != 0;
    Loaded m;
    TubeDetail detail;
    if (viewDetail) {
        // The detail the framed whole piece asks for, as the window chooses it.
        Loaded full;
        if (!load(sample("satin_3bar"), kPieceTiles, kPieceTiles, {}, full)) {
            state.SkipWithError("model refused");
            return;
        }
        double radius = 0;
        ModelOptions o;
        FabricModel paths;
        if (buildYarnPaths(sample("satin_3bar"), o, paths).ok())
            for (const YarnPath& p : paths.paths) radius = std::max(radius, p.radius);
        detail = tubeDetailForView(2 * radius * full.camera.pixelsPerMm(kHeight));
    }
    if (!load(sample("satin_3bar"), kPieceTiles, kPieceTiles, detail, m)) {
        state.SkipWithError("model refused");
        return;
    }
    // The driver compiles its shaders at their first use: not part of a frame.
    frame(m.camera, lit);
    int step = 0;
    for (auto _ : state) {
        OrbitCamera c = m.camera;
        c.orbit(0.05 * (step++ % 60), 0);
        frame(c, lit);
    }
    state.counters["sides"] = detail.sides;
    report(state, std::string(lit ? "lit" : "unlit") + (viewDetail ? " view detail" : ""), m.triangles);
}
BENCHMARK(BM_OrbitingPiece)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto tri = r.counters.find("triangles");
            if (tri == r.counters.end() || r.iterations == 0 || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            std::string key;
            if (name.find("FramePerMillion") != std::string::npos)
                key = "size " + name.substr(name.find('/') + 1,
                                            name.find('/', name.find('/') + 1) - name.find('/') - 1);
            else if (name.find("/1/0") != std::string::npos)
                key = "lit";
            else if (name.find("/0/0") != std::string::npos)
                key = "unlit";
            else
                key = "lit view detail";
            Figures& f = figures()[key];
            f.seconds = r.GetAdjustedRealTime() / 1e3; // ms to s
            f.triangles = int64_t(tri->second.value);
            f.secondsPerMillion = f.seconds / (double(f.triangles) / 1e6);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!gl().ok)
        std::fprintf(stderr, "no OpenGL context: run under a display (Xvfb) with Mesa\n");
    else
        std::printf("OpenGL: %s\n",
                    reinterpret_cast<const char*>(
                        QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER)));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::vector<std::pair<int64_t, Figures>> sizes;
    for (const auto& [key, f] : figures())
        if (key.rfind("size ", 0) == 0 && f.triangles > 0) sizes.emplace_back(f.triangles, f);
    std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!sizes.empty()) {
        double lo = 1e300, hi = 0;
        std::printf("\ntriangles   ms per frame   ms per million triangles (x smallest model)\n");
        for (const auto& [n, f] : sizes) {
            std::printf("%-11lld %12.2f   %8.2f (%.2f)\n", (long long)n, f.seconds * 1e3,
                        f.secondsPerMillion * 1e3,
                        f.secondsPerMillion / sizes.front().second.secondsPerMillion);
            lo = std::min(lo, f.secondsPerMillion);
            hi = std::max(hi, f.secondsPerMillion);
        }
        std::printf("largest / smallest time per million triangles: %.2f\n", hi / lo);
    }
    const auto& f = figures();
    auto lit = f.find("lit"), unlit = f.find("unlit"), coarse = f.find("lit view detail");
    if (lit != f.end() && unlit != f.end() && unlit->second.seconds > 0)
        std::printf("48 x 48 needles, %lld triangles: shaded / unlit frame time %.2f\n",
                    (long long)lit->second.triangles, lit->second.seconds / unlit->second.seconds);
    if (lit != f.end() && coarse != f.end() && lit->second.seconds > 0)
        std::printf("whole-width detail: %lld triangles, frame time x %.2f of full detail\n",
                    (long long)coarse->second.triangles, coarse->second.seconds / lit->second.seconds);
    std::fflush(stdout);
    closeGl();
    return 0;
}
