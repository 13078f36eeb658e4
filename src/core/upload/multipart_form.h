#pragma once
// A multipart/form-data request body with file parts, built as bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace kentra {

struct MultipartFile {
    std::string field;       // form field name
    std::string fileName;    // UTF-8; quotes and line breaks are percent-escaped in the header
    std::string contentType; // as the server expects it
    std::vector<uint8_t> data;
};

// A boundary built from seed that occurs in none of the parts' data (the seed is stepped until it
// does not). seed comes from a random source in the program and is fixed in tests.
std::string multipartBoundary(const std::vector<MultipartFile>& parts, uint64_t seed);
// "multipart/form-data; boundary=" + boundary.
std::string multipartContentType(const std::string& boundary);
// The body: each part opened by "--boundary", its disposition and type headers, a blank line and
// the data; closed by "--boundary--". Lines end in CR LF.
std::vector<uint8_t> multipartBody(const std::vector<MultipartFile>& parts, const std::string& boundary);

} // namespace kentra
