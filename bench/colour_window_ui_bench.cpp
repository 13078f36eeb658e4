// Full repaint of the colour library window in each of its views, and of a page change in the
// CV views, painted offscreen into a picture as the screen would get it.
#include "core/colour/colour_library.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/palette_form.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Members are destroyed in reverse order of declaration, so the library and palette forms go
// before the libraries they were given a pointer to.
struct Windows {
    std::unique_ptr<kentra::ColourLibraries> libraries;
    std::unique_ptr<TPaletteForm> palette;
    std::unique_ptr<TColorLibraryForm> library;
};

Windows& windows() {
    // Built on the first call and shared by every benchmark, so the libraries are loaded and the
    // window is created once per run.
    static Windows w = [] {
        Windows x;
        x.libraries = std::make_unique<kentra::ColourLibraries>(KENTRA_DATA_DIR);
        x.palette = std::make_unique<TPaletteForm>(x.libraries.get());
        x.library = std::make_unique<TColorLibraryForm>(x.libraries.get());
        x.library->resize(720, 520);
        // Shown at a fixed 720 x 520, so every grab paints a window of the same size.
        x.library->show();
        return x;
    }();
    return w;
}

void BM_LibraryWindowRepaint(benchmark::State& state) {
    TColorLibraryForm& form = *windows().library;
    form.SetViewKind(int(state.range(0)));
    // Lets the events queued by the view change run before timing, so the loop measures only the
    // repaint.
    QApplication::processEvents();
    for (auto _ : state) {
        QPixmap shot = form.grab();
        // The pixmap's cache key goes through DoNotOptimize so the grab counts as used.
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    state.SetLabel(state.range(0) == 0   ? "palette list"
                   : state.range(0) == 1 ? "printer guide"
                   : state.range(0) == 2 ? "CV Standard"
                                         : "CV Textile");
}
// DenseRange(0, 3) registers the arguments 0, 1, 2 and 3, one for each label above.
BENCHMARK(BM_LibraryWindowRepaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_LibraryPageChangeAndRepaint(benchmark::State& state) {
    TColorLibraryForm& form = *windows().library;
    form.SetViewKind(int(state.range(0)));
    int page = 0;
    for (auto _ : state) {
        form.setFirstPage(page);
        // Steps through 0, 5, …, 95 and then wraps: (95 + 5) % 100 = 0, so 20 first pages take
        // turns.
        page = (page + 5) % 100;
        QPixmap shot = form.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_LibraryPageChangeAndRepaint)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, which is when Qt chooses its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
