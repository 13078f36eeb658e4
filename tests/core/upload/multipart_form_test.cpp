/*
 * Tests for the multipart/form-data helpers. The expected body gives each part as a boundary line,
 * a Content-Disposition header, a Content-Type header, a blank line, the raw bytes and CRLF, and
 * closes with the boundary followed by two dashes. The boundary test shows that a number is
 * zero-padded into the boundary text and moved to the next number when a part's data contains the
 * candidate.
 */
#include "core/upload/multipart_form.h"

#include <gtest/gtest.h>

namespace kentra {
namespace {

std::vector<uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(MultipartForm, BodyLayout) {
    const std::vector<MultipartFile> parts{
        {"project", "ABC.xml", "text/xml", bytes("<a/>")},
        {"design", "A\"B\r\n.jpg", "jpg", bytes(std::string("\xff\xd8\0\x01", 4))},
    };
    const std::string body = [&] {
        const auto b = multipartBody(parts, "XYZ");
        return std::string(b.begin(), b.end());
    }();
    const std::string expected =
        std::string("--XYZ\r\n"
                    "Content-Disposition: form-data; name=\"project\"; filename=\"ABC.xml\"\r\n"
                    "Content-Type: text/xml\r\n"
                    "\r\n"
                    "<a/>\r\n"
                    "--XYZ\r\n"
                    "Content-Disposition: form-data; name=\"design\"; "
                    "filename=\"A%22B%0D%0A.jpg\"\r\n"
                    "Content-Type: jpg\r\n"
                    "\r\n") +
        std::string("\xff\xd8\0\x01", 4) + "\r\n--XYZ--\r\n";
    EXPECT_EQ(body, expected);
    EXPECT_EQ(multipartContentType("XYZ"), "multipart/form-data; boundary=XYZ");
}

TEST(MultipartForm, BoundaryAvoidsTheData) {
    // With no parts the seed itself is used: seed 7 becomes sixteen zero-padded digits after the
    // fixed prefix.
    const std::string first = multipartBoundary({}, 7);
    EXPECT_EQ(first, "----KentraFormBoundary0000000000000007");
    // Data that holds the first choice moves the boundary on.
    const std::vector<MultipartFile> parts{{"f", "f", "t", bytes("x--" + first + "y")}};
    // The data embeds the seed-7 boundary between other bytes, so the search must look inside the
    // data and not only at its start.
    const std::string next = multipartBoundary(parts, 7);
    EXPECT_NE(next, first);
    EXPECT_EQ(next, "----KentraFormBoundary0000000000000008");
}

} // namespace
} // namespace kentra
