// Writing the large fabric picture (the six-bar, 5000-course design of simulate_peak_memory.sh,
// zoom 4) as BMP and PNG through the program's savers, and PNG as the reference library's simple
// writer makes it at its default settings (what the program used before). Each iteration writes
// all three to one folder, so the counters compare them within one run:
//   png_over_bmp      time of the PNG save / time of the BMP save (goal: at most 1.3)
//   libpng_over_bmp   the same for the reference writer
//   size_over_libpng  bytes of our PNG / bytes of the reference PNG (goal: at most 1.1)
// --check: writes once, decodes our PNG and compares every pixel with the picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <png.h>
#include <string>
#include <unistd.h>

#include "../tests/core/simulation/sim_fixture.h"
#include "core/document/document.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/io/file_io.h"
#include "core/simulation/run_simulation.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

const TCorvanBitmap& largePicture() {
    static TCorvanBitmap pic = [] {
        Document doc;
        simtest::largeDesign(doc, 5000);
        SimulationContext ctx;
        SimulationOptions opt;
        opt.boxWidth = 800;
        opt.boxHeight = 600;
        TCorvanBitmap p;
        if (RunSimulation(doc, opt, p, ctx).status != SimulationStatus::Ok) std::abort();
        return p;
    }();
    return pic;
}

// The reference, as the program wrote PNG before: libpng's simplified writer at its default
// compression and filters, one pass to size the buffer and one to fill it.
bool saveLibpngPng(const TCorvanBitmap& pic, const std::string& path) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(pic.width());
    img.height = png_uint_32(pic.height());
    img.format = PNG_FORMAT_BGR;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_get_memory_size(img, bytes, 0, pic.pixels(), pic.bytesPerLine(), nullptr))
        return false;
    std::vector<uint8_t> data(bytes);
    if (!png_image_write_to_memory(&img, data.data(), &bytes, 0, pic.pixels(), pic.bytesPerLine(), nullptr))
        return false;
    data.resize(bytes);
    return saveFileAtomic(path, data) == ReadStatus::Ok;
}

std::string folder() {
    static const std::string dir = [] {
        const fs::path d = fs::temp_directory_path() / ("kentra_picture_write_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d.string();
    }();
    return dir;
}

template <class F> double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!f()) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LargePictureWrites(benchmark::State& state) {
    const TCorvanBitmap& pic = largePicture();
    const std::string bmp = folder() + "/large.bmp", png = folder() + "/large.png",
                      ref = folder() + "/ref.png";
    double tBmp = 0, tPng = 0, tRef = 0;
    for (auto _ : state) {
        tBmp += seconds([&] { return savePictureFile(pic, bmp, kFormatBmp, 0); });
        tPng += seconds([&] { return savePictureFile(pic, png, kFormatPng, 0); });
        tRef += seconds([&] { return saveLibpngPng(pic, ref); });
    }
    state.counters["bmp_s"] = tBmp / double(state.iterations());
    state.counters["png_s"] = tPng / double(state.iterations());
    state.counters["png_over_bmp"] = tPng / tBmp;
    state.counters["libpng_over_bmp"] = tRef / tBmp;
    state.counters["size_over_libpng"] = double(fs::file_size(png)) / double(fs::file_size(ref));
    state.counters["picture_MB"] = double(pic.pixelBytes()) / 1e6;
    fs::remove_all(folder());
}
BENCHMARK(BM_LargePictureWrites)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Decoded with the reference library: the program's own reader refuses pictures this tall.
int check() {
    const TCorvanBitmap& pic = largePicture();
    const std::string png = folder() + "/large.png";
    bool ok = savePictureFile(pic, png, kFormatPng, 0);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    ok = ok && png_image_begin_read_from_file(&img, png.c_str());
    if (ok) {
        img.format = PNG_FORMAT_BGR;
        pixels.resize(PNG_IMAGE_SIZE(img));
        ok = png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr);
    }
    ok = ok && int(img.width) == pic.width() && int(img.height) == pic.height();
    const size_t row = size_t(pic.width()) * 3;
    for (int y = 0; ok && y < pic.height(); ++y)
        ok = std::memcmp(pixels.data() + size_t(y) * row, pic.scanLine(y), row) == 0;
    fs::remove_all(folder());
    std::printf("%s: %d x %d, decoded pixels %s\n", png.c_str(), pic.width(), pic.height(),
                ok ? "identical" : "DIFFER");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0) return check();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
