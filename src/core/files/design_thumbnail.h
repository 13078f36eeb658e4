#pragma once
// The picture a file manager shows for a design file: the simulated fabric, else the preview
// stored in the file, else the corner of the lapping chart where course 1 and needle 0 meet.
#include "core/imaging/corvan_bitmap.h"

namespace kentra {

struct Document;

enum class ThumbnailSource { Simulation, StoredPreview, Chart };

// Scales a 24-bit picture so that its longer side is `size` pixels, keeping its proportions:
// shrinking averages every source pixel a target pixel covers (no aliasing of fine yarn lines),
// enlarging repeats pixels (a computed picture stays crisp). False for an empty source or a size
// below 1.
bool scaleToFit(const TCorvanBitmap& src, int size, TCorvanBitmap& out);

// Whether a picture holds anything but zero bytes (a preview of a design never simulated does not).
bool pictureHasContent(const TCorvanBitmap& pic);

// The lapping chart's bottom-right corner: as many needles as the lapping reaches (at least 8,
// at most the chart's width) and as many courses, at the chart's largest cell size, no cursor.
// The document is not changed. False when nothing can be drawn.
bool renderChartCorner(const Document& doc, const TCorvanBitmap& tile, TCorvanBitmap& out);

// The thumbnail of an opened design, its longer side `size` pixels. storedPreview may be empty.
bool designThumbnail(const Document& doc, const TCorvanBitmap& storedPreview, const TCorvanBitmap& tile,
                     int size, TCorvanBitmap& out, ThumbnailSource* source = nullptr);

} // namespace kentra
