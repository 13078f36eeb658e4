#pragma once
// The PNG writer: rows filtered and deflated in bands on several threads, written in order to a
// sink as the bands finish.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kentra {

class TCorvanBitmap;

// Takes the next bytes of the file; false stops the writing.
using PngSink = std::function<bool(const uint8_t* data, size_t size)>;

// Writes the whole picture at its own depth (colour, or 8- and 1-bit palette). threads counts the
// calling thread; 0 uses every core. False for an empty picture, a sink that refuses or a
// compressor failure.
bool writePng(const TCorvanBitmap& pic, const PngSink& sink, int threads = 0);
// writePng straight into an atomic save: the file is never held whole in memory.
bool savePngFile(const TCorvanBitmap& pic, const std::string& path);

} // namespace kentra
