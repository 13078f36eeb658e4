#pragma once
// Paints the capture window's shapes, lattice and path (computed in core) with QPainter: on the
// screen and into the picture that Save Image and Copy take.
#include <QPainter>
#include <cstdint>

#include "core/capture/capture_shapes.h"
#include "core/imaging/corvan_bitmap.h"

namespace kentra {

// Lines, circles and polylines in the colour (0x00BBGGRR), labels in black at font size 10.
void paintCaptureDrawing(QPainter& p, const CaptureDrawing& d, uint32_t colour);
// The same into a picture (24 bits). False when its drawing surface is out.
bool paintCaptureDrawing(TCorvanBitmap& picture, const CaptureDrawing& d, uint32_t colour);

} // namespace kentra
