#pragma once
// Whole-file reading and atomic saving.
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/read_status.h"

namespace kentra {


// Reads a whole file. Files above maxBytes are refused (TooLarge) without allocating.
ReadStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out,
                         uint64_t maxBytes = (1ull << 31));

// Why readWholeFile failed on a path: Missing, Folder, TooLarge (given maxBytes) or Unreadable.
ReadProblem unreadableReason(const std::string& path, uint64_t maxBytes = (1ull << 31));

// Reads at most maxBytes from the start of a file (allocating no more); whole tells whether that
// was all of it. False when the file cannot be read.
bool readFileHead(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, bool& whole);

// Writes the bytes under a temporary name in the target's folder, syncs them, renames the
// temporary file over the target and syncs the folder. On any failure the target is left as
// it was and the temporary file is removed.
ReadStatus saveFileAtomic(const std::string& path, const void* data, size_t size);
inline ReadStatus saveFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    return saveFileAtomic(path, bytes.data(), bytes.size());
}

} // namespace kentra
