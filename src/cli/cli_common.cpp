#include "cli/cli_common.h"

#include "core/imaging/image_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kentra::cli {

bool Args::flag(const std::string& name) {
    for (size_t i = 0; i < words_.size(); ++i) {
        if (words_[i] == name) {
            words_.erase(words_.begin() + long(i));
            return true;
        }
    }
    return false;
}

std::optional<std::string> Args::option(const std::string& name) {
    for (size_t i = 0; i < words_.size(); ++i) {
        const std::string& w = words_[i];
        if (w == name) {
            if (i + 1 >= words_.size()) {
                error_ = name + " needs a value";
                words_.erase(words_.begin() + long(i));
                return std::nullopt;
            }
            std::string v = words_[i + 1];
            words_.erase(words_.begin() + long(i), words_.begin() + long(i) + 2);
            return v;
        }
        if (w.rfind(name + "=", 0) == 0) {
            std::string v = w.substr(name.size() + 1);
            words_.erase(words_.begin() + long(i));
            return v;
        }
    }
    return std::nullopt;
}

std::optional<int> Args::intOption(const std::string& name, int lo, int hi) {
    auto v = option(name);
    if (!v) return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || end != v->data() + v->size() || n < lo || n > hi) {
        error_ = name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return std::nullopt;
    }
    return n;
}

std::vector<std::string> Args::positionals() {
    for (const auto& w : words_) {
        if (w.size() > 1 && w[0] == '-' && error_.empty()) error_ = "unknown option " + w;
    }
    return words_;
}

bool pictureFormatOf(const std::string& path, int& code, int& quality) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    quality = 0;
    if (ext == "png")
        code = kFormatPng;
    else if (ext == "bmp")
        code = kFormatBmp;
    else if (ext == "jpg" || ext == "jpeg") {
        code = kFormatJpeg;
        quality = 2; // the encoder's best quality
    } else
        return false;
    return true;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "kentra-cli: %s (see kentra-cli --help)\n", message.c_str());
    return Usage;
}

int fileError(const std::string& path, const std::string& message) {
    std::fprintf(stderr, "kentra-cli: %s: %s\n", path.c_str(), message.c_str());
    return BadFile;
}

} // namespace kentra::cli
