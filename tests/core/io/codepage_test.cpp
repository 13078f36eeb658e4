#include "core/io/codepage.h"

#include <gtest/gtest.h>

using namespace kentra;

// Some Korean byte pairs make the converter fail after it has taken the last byte; the text must
// end there instead of the conversion running on past it.
TEST(Codepage, AFailureAfterTheLastByteEndsTheText) {
    for (const std::string bytes : {std::string("\xA2\xE8"), std::string("name \xA2\xE8"), std::string("\xA2\xE8 end")}) {
        const std::string utf8 = codepageToUtf8(bytes, "CP949");
        EXPECT_TRUE(isValidUtf8(utf8)) << utf8;
        EXPECT_LE(utf8.size(), bytes.size() * 3) << utf8;
    }
    EXPECT_EQ(codepageToUtf8("Korean \xB0\xA1", "CP949"), "Korean \xEA\xB0\x80");
}
