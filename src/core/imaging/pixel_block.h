#pragma once
// Raw or zlib-compressed pixel bytes as stored inside design files.
//
// Compression codes: 0 stores the bytes as they are; 2 stores int32 n and n bytes, a zlib stream
// when n is below the block size, else the raw bytes. Any other code is refused.
#include <cstddef>
#include <cstdint>

#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

namespace kentra {

// False (and nothing written) for an unknown code or a block too large for an int32 length.
bool writePixelBlock(BinWriter& w, const uint8_t* bytes, size_t size, int compression);

// Fills out[0..size) or fails. A short input sets the reader's error; a stream that does not expand
// to exactly `size` bytes fails without it (the stream's bytes are consumed, so the reader stays in
// step and the owner can treat the picture as missing). On failure `out` may hold partial data.
bool readPixelBlock(BinReader& r, uint8_t* out, size_t size, int compression);

// Whether the block at the reader's position can fill `size` bytes: raw bytes must all be there,
// and a zlib stream expands at most about 1032:1, so a stream of n bytes present can fill at most
// that much. Asked before a picture is allocated, so a short file never costs a large allocation.
// The reader does not move.
bool pixelBlockCanFill(const BinReader& r, uint64_t size, int compression);

// Whether the block at the reader's position really gives exactly `size` bytes: raw bytes must be
// there, a zlib stream is inflated into a small scratch buffer and its output counted. Asked before
// a large picture is allocated, because the ratio bound alone lets a few hundred kilobytes of
// damaged stream claim a gigabyte. The reader does not move.
bool pixelBlockExpandsTo(const BinReader& r, uint64_t size, int compression);

// Steps over the block a failed pixelBlockExpandsTo left unread, as readPixelBlock would have
// consumed it; false (with the reader's error set) when the block is cut short.
bool skipPixelBlock(BinReader& r, uint64_t size, int compression);

} // namespace kentra
