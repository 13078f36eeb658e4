#pragma once
// Single-yarn files (*.yn): one yarn record block and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/file_io.h"
#include "core/yarn/yarn.h"

namespace kentra {

// Newest yarn record block version this program reads and writes.
constexpr int32_t kYarnBlockVersion = 4;
// Largest yarn file read: a long Yarn Maker image stays well below it.
constexpr uint64_t kMaxYarnFileBytes = 256ull << 20;

// The bytes of a yarn file holding y.
std::vector<uint8_t> encodeYarnFile(const Yarn& y);
// Reads a yarn file's block over y: fields the block does not carry keep y's values. y is
// changed only when the result is Ok. Bytes after the block are ignored.
ReadStatus decodeYarnFile(const uint8_t* data, size_t size, Yarn& y);
ReadStatus readYarnFile(const std::string& path, Yarn& y);
// Saves atomically: a failed save leaves an older file as it was.
ReadStatus saveYarnFile(const std::string& path, const Yarn& y);

// The open dialog's preview of a yarn: "NAME:name   CODE:code   MAKER:maker   " followed by
// specText(y), in UTF-8.
std::string yarnFilePreviewText(const Yarn& y);
// The yarn a file preview shows: the file's yarn over a default one, or the default yarn when
// the file cannot be read whole.
Yarn previewYarnFile(const std::string& path);

} // namespace kentra
