// kentra-cli measure density: wales and courses of a fabric picture, as the capture window's
// Auto Fit measures them.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "core/capture/capture_calibration.h"
#include "core/capture/loop_density.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kentra::cli {

// Reads the picture, finds the loop lattice, and prints either JSON or a text table. Bad options
// and arguments give a usage error; an unreadable or unmeasurable picture gives a file error.
int measureDensity(Args args) {
    const bool json = args.flag("--json");
    auto um = args.option("--um-per-dot");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1) return usageError("measure density takes one picture file");
    // The scale falls back to a default-constructed CaptureCalibration's umPerDot when
    // --um-per-dot is absent.
    double umPerDot = CaptureCalibration{}.umPerDot;
    if (um) {
        char* end = nullptr;
        umPerDot = std::strtod(um->c_str(), &end);
        // strtod must consume the whole text: "0.5um" leaves *end at 'u' and is rejected.
        // Infinity, NaN, zero and negative values are refused as well.
        if (um->empty() || *end || !std::isfinite(umPerDot) || umPerDot <= 0)
            return usageError("--um-per-dot takes a positive number of micrometres per pixel");
    }
    TCorvanBitmap picture;
    if (!loadPictureFile(pos[0], picture))
        return fileError(pos[0], "not a readable BMP, PNG or JPEG picture");
    const LoopDensity d = measureLoopDensity(picture);
    // TooSmall is tested before ok() so that an undersized picture gets its own message rather
    // than "no loop pattern found".
    if (d.status == LoopDensityStatus::TooSmall)
        return fileError(pos[0], "the picture is too small to measure");
    if (!d.ok()) return fileError(pos[0], "no loop pattern found");
    // The lattice counts are worked out from the measured density and the picture's pixel size;
    // both outputs report them.
    const CaptureLattice lattice = latticeOnLoops(d, picture.width(), picture.height());
    if (json) {
        std::printf("%s\n", loopDensityJson(d, umPerDot, lattice).c_str());
    } else {
        // Pitches and the angle print as measured in pixels. Only the per-cm and per-inch figures
        // use umPerDot.
        const LoopDensityFigures f = loopDensityFigures(d, umPerDot);
        std::printf("wale pitch    %.3f px\ncourse pitch  %.3f px\nangle         %.2f degrees\n", d.walePitch,
                    d.coursePitch, d.angleDegrees);
        std::printf("wales/cm      %.2f  (%.2f wales/inch)\ncourses/cm    %.2f  (%.2f courses/inch)\n",
                    f.walesPerCm, f.walesPerInch, f.coursesPerCm, f.coursesPerInch);
        std::printf("lattice       %d x %d points\n", lattice.wales, lattice.courses);
    }
    return Success;
}

} // namespace kentra::cli
