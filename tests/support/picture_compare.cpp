/*
 * Compares a rendered bitmap with a reference file pixel by pixel, or rewrites the reference when
 * KENTRA_UPDATE_REFERENCES is exactly 1. A size mismatch fails at once; otherwise a pixel differs
 * when any colour channel is off by more than the channel tolerance, and the picture passes while
 * such pixels number no more than differingPixels. On failure both pictures are saved as PNGs for
 * inspection.
 */
#include "support/picture_compare.h"

#include "core/imaging/image_files.h"

#include <cstdlib>
#include <filesystem>

namespace kentra::test {

namespace {

bool updating() {
    const char* u = std::getenv("KENTRA_UPDATE_REFERENCES");
    return u && std::string(u) == "1";
}

// An unset or empty KENTRA_TEST_OUTPUT falls back to the current folder.
std::filesystem::path outputFolder() {
    const char* o = std::getenv("KENTRA_TEST_OUTPUT");
    return o && *o ? std::filesystem::path(o) : std::filesystem::current_path();
}

int formatOf(const std::string& file) {
    // Only a lowercase .bmp extension selects BMP; anything else is written as PNG.
    return std::filesystem::path(file).extension() == ".bmp" ? kFormatBmp : kFormatPng;
}

// Only the low three bytes count: 0x102030 against 0x10203A differs by 10, and the top byte is
// never compared.
int channelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        most = std::max(most, d);
    }
    return most;
}

} // namespace

::testing::AssertionResult matchesReference(const TCorvanBitmap& actual, const std::string& referenceFile,
                                            PictureTolerance tolerance) {
    if (updating()) {
        if (savePictureFile(actual, referenceFile, formatOf(referenceFile), 0))
            return ::testing::AssertionSuccess() << "reference rewritten";
        return ::testing::AssertionFailure() << "cannot write " << referenceFile;
    }
    const std::string stem = std::filesystem::path(referenceFile).stem().string();
    const std::filesystem::path actualFile = outputFolder() / (stem + "_actual.png");
    const std::filesystem::path expectedFile = outputFolder() / (stem + "_expected.png");

    TCorvanBitmap expected;
    if (!loadPictureFile(referenceFile, expected)) {
        // Even with no reference the actual picture is saved, so it can be inspected and promoted.
        savePictureFile(actual, actualFile.string(), kFormatPng, 0);
        return ::testing::AssertionFailure() << "no reference " << referenceFile << " (actual picture written to "
                                             << actualFile.string() << "; KENTRA_UPDATE_REFERENCES=1 creates it)";
    }
    std::string what;
    if (expected.width() != actual.width() || expected.height() != actual.height()) {
        what = "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + " instead of " +
               std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    } else {
        int64_t over = 0;
        int worst = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const int d = channelDifference(actual.GetPixel(x, y), expected.GetPixel(x, y));
                if (d <= tolerance.channel) continue;
                // The first differing pixel is kept for the message, and worst tracks the largest
                // channel gap among those over tolerance.
                if (over++ == 0) firstX = x, firstY = y;
                worst = std::max(worst, d);
            }
        // With the default tolerance of zero on both counts, a single differing channel fails.
        if (over <= tolerance.differingPixels) return ::testing::AssertionSuccess();
        what = std::to_string(over) + " pixels differ by more than " + std::to_string(tolerance.channel) +
               " (worst " + std::to_string(worst) + ", first at " + std::to_string(firstX) + "," +
               std::to_string(firstY) + ")";
    }
    savePictureFile(actual, actualFile.string(), kFormatPng, 0);
    savePictureFile(expected, expectedFile.string(), kFormatPng, 0);
    return ::testing::AssertionFailure() << stem << ": " << what << "; pictures written to " << actualFile.string()
                                         << " and " << expectedFile.string();
}

} // namespace kentra::test
