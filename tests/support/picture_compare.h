#pragma once
// One comparison of a rendered picture with its stored reference, for every renderer's tests.
//
// A mismatch writes NAME_actual.png and NAME_expected.png into the test's working folder (beside
// the test log), or into KENTRA_TEST_OUTPUT when that names a folder. KENTRA_UPDATE_REFERENCES=1
// rewrites the reference from the actual picture instead of comparing.
#include "core/imaging/corvan_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kentra::test {

struct PictureTolerance {
    int channel = 0;          // largest difference allowed in one colour channel
    int64_t differingPixels = 0; // pixels allowed to exceed it
};

// The reference is a PNG or BMP file; a missing reference fails (and writes the actual picture).
::testing::AssertionResult matchesReference(const TCorvanBitmap& actual, const std::string& referenceFile,
                                            PictureTolerance tolerance = {});

} // namespace kentra::test
