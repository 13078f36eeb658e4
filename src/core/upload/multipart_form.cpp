/*
 * Builds a multipart/form-data body from file parts: multipartBoundary picks a boundary whose
 * delimiter appears in no part's data, multipartBody frames each part with that boundary and its
 * headers, and multipartContentType gives the matching header value. The boundary must come from
 * the same parts later passed to multipartBody.
 */
#include "core/upload/multipart_form.h"

#include <algorithm>
#include <cstdio>

namespace kentra {

namespace {

bool contains(const std::vector<uint8_t>& data, const std::string& text) {
    return std::search(data.begin(), data.end(), text.begin(), text.end()) != data.end();
}

// A header value in quotes may not hold a quote or a line break.
std::string quotedHeaderText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

void append(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

std::string multipartBoundary(const std::vector<MultipartFile>& parts, uint64_t seed) {
    // Each seed gives a fixed 16-digit hex boundary; if "--" plus that boundary occurs in any
    // part, the next seed is tried. With no parts, the first seed is returned.
    for (;; ++seed) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "----KentraFormBoundary%016llx",
                      static_cast<unsigned long long>(seed));
        const std::string boundary = buf;
        const std::string marker = "--" + boundary;
        if (std::none_of(parts.begin(), parts.end(),
                         [&](const MultipartFile& p) { return contains(p.data, marker); }))
            return boundary;
    }
}

std::string multipartContentType(const std::string& boundary) {
    return "multipart/form-data; boundary=" + boundary;
}

std::vector<uint8_t> multipartBody(const std::vector<MultipartFile>& parts, const std::string& boundary) {
    std::vector<uint8_t> out;
    for (const MultipartFile& p : parts) {
        // Each part starts on a delimiter line, and its data is followed by CR LF so that the next
        // delimiter begins on its own line.
        append(out, "--" + boundary + "\r\n");
        append(out, "Content-Disposition: form-data; name=\"" + quotedHeaderText(p.field) +
                        "\"; filename=\"" + quotedHeaderText(p.fileName) + "\"\r\n");
        append(out, "Content-Type: " + quotedHeaderText(p.contentType) + "\r\n\r\n");
        out.insert(out.end(), p.data.begin(), p.data.end());
        append(out, "\r\n");
    }
    // The trailing "--" marks the last delimiter, which closes the body.
    append(out, "--" + boundary + "--\r\n");
    return out;
}

} // namespace kentra
