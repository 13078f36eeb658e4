/*
 * Makes a design's thumbnail by trying three pictures in order: the document's 24-bit simulation
 * image, a stored preview holding some non-zero byte, and finally a freshly drawn bottom-right
 * corner of the lapping chart. The chosen picture goes through scaleToFit, which shrinks by exact
 * area averaging with per-axis spans from shrinkAxis and leaves any enlargement to StretchPicture.
 * The chart corner is drawn from a copy of the lapping layer, so the document itself is read only.
 */
#include "core/files/design_thumbnail.h"

#include "core/document/document.h"
#include "core/lapping/chart_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kentra {

namespace {

// Area-average shrinking with weights in 1/256 of a source pixel per axis.
struct AxisSpan {
    // The first source pixel the target pixel overlaps.
    int first = 0;
    std::vector<int> weights; // one per source pixel from `first`
};

// Only shrinking calls this (d <= s). Example s = 3, d = 2: pixel 0 covers [0, 384) and gets
// weights {256, 128}; pixel 1 covers [384, 768), starts at 1 and gets {128, 256}.
std::vector<AxisSpan> shrinkAxis(int s, int d) {
    std::vector<AxisSpan> spans(static_cast<size_t>(d));
    for (int i = 0; i < d; ++i) {
        // The target pixel covers [i * s / d, (i + 1) * s / d) in 1/256ths of a source pixel.
        const int64_t a = int64_t(i) * s * 256 / d, b = int64_t(i + 1) * s * 256 / d;
        AxisSpan& sp = spans[size_t(i)];
        sp.first = int(a / 256);
        // The p < s test keeps the last span inside the source.
        for (int64_t p = sp.first; p * 256 < b && p < s; ++p) {
            const int64_t lo = std::max<int64_t>(a, p * 256), hi = std::min<int64_t>(b, (p + 1) * 256);
            sp.weights.push_back(int(hi - lo));
        }
    }
    return spans;
}

} // namespace

bool scaleToFit(const TCorvanBitmap& src, int size, TCorvanBitmap& out) {
    if (src.empty() || size < 1 || src.bits() != 24) return false;
    const int sw = src.width(), sh = src.height();
    int dw = size, dh = size;
    // The longer side becomes size and the other side is scaled with rounding, never below 1. For
    // 400x100 at size 64: (6400 + 200) / 400 = 16, giving 64x16.
    if (sw >= sh)
        dh = std::max(1, int((int64_t(sh) * size + sw / 2) / sw));
    else
        dw = std::max(1, int((int64_t(sw) * size + sh / 2) / sh));
    if (!out.Create(dw, dh, nullptr, 24)) return false;
    // If either axis would grow, the whole picture is stretched instead, because shrinkAxis
    // handles only shrinking.
    if (dw > sw || dh > sh) return StretchPicture(src, out, false);

    const std::vector<AxisSpan> xs = shrinkAxis(sw, dw), ys = shrinkAxis(sh, dh);
    // Per target row, weighted channel sums and total weights; 64 bits hold 255 times up to 65536
    // per source pixel over many pixels.
    std::vector<uint64_t> row(static_cast<size_t>(dw) * 3);
    std::vector<uint64_t> total(static_cast<size_t>(dw));
    for (int y = 0; y < dh; ++y) {
        std::fill(row.begin(), row.end(), 0);
        std::fill(total.begin(), total.end(), 0);
        const AxisSpan& ry = ys[size_t(y)];
        for (size_t j = 0; j < ry.weights.size(); ++j) {
            const uint8_t* line = src.scanLine(ry.first + int(j));
            // The row's weight times each column weight is the overlapped area of that source
            // pixel.
            const uint64_t wy = uint64_t(ry.weights[j]);
            for (int x = 0; x < dw; ++x) {
                const AxisSpan& rx = xs[size_t(x)];
                for (size_t k = 0; k < rx.weights.size(); ++k) {
                    const uint8_t* p = line + size_t(rx.first + int(k)) * 3;
                    const uint64_t w = wy * uint64_t(rx.weights[k]);
                    row[size_t(x) * 3] += p[0] * w;
                    row[size_t(x) * 3 + 1] += p[1] * w;
                    row[size_t(x) * 3 + 2] += p[2] * w;
                    total[size_t(x)] += w;
                }
            }
        }
        uint8_t* o = out.scanLine(y);
        for (int x = 0; x < dw; ++x) {
            // Rounded division; the floor of 1 keeps an empty total from dividing by zero.
            const uint64_t t = std::max<uint64_t>(1, total[size_t(x)]);
            for (int c = 0; c < 3; ++c) o[x * 3 + c] = uint8_t((row[size_t(x) * 3 + size_t(c)] + t / 2) / t);
        }
    }
    return true;
}

bool pictureHasContent(const TCorvanBitmap& pic) {
    // Each line is checked over bytesPerLineFor(width, bits) bytes, stopping at the first non-zero
    // one; a picture with no lines has no content.
    const int bytes = TCorvanBitmap::bytesPerLineFor(pic.width(), pic.bits());
    for (int y = 0; y < pic.height(); ++y) {
        const uint8_t* line = pic.scanLine(y);
        if (std::any_of(line, line + bytes, [](uint8_t b) { return b != 0; })) return true;
    }
    return false;
}

bool renderChartCorner(const Document& doc, const TCorvanBitmap& tile, TCorvanBitmap& out) {
    // Without lapping bars, courses or needles there is no chart to draw.
    if (!doc.velLayer || doc.velLayer->bars.empty()) return false;
    const int courses = doc.mainData.courseCount, needles = doc.mainData.velMaxWidth;
    if (courses <= 0 || needles <= 0) return false;
    // The lapping of tricot bars stays within a few needles of the right edge.
    int reach = 0;
    for (const Vel& bar : doc.velLayer->bars) {
        for (const CourseLap& lap : bar.laps)
            reach = std::max({reach, std::abs(lap.first), std::abs(lap.second)});
    }
    // Three needles beyond the reach, at least 8 and at most the chart's width: reach 2 gives 8,
    // reach 10 gives 13.
    const int across = std::clamp(reach + 3, 8, needles);
    // Square where the courses allow: as many courses as needles, capped by the course count.
    const int down = std::min(courses, across);
    const int cell = chartCellSize(4);
    const int height = cell * courses, bandRows = cell * down, width = cell * needles;

    // prepareChartBars works on this copy, so the document's layer is left unchanged.
    VelLayer layer = *doc.velLayer;
    prepareChartBars(layer);
    TCorvanBitmap grid, band;
    if (!buildChartGrid(tile, cell, needles, courses, grid)) return false;
    if (!band.Create(width, bandRows, nullptr, 24)) return false;
    // Only the bottom bandRows of the full-height chart are tiled, starting at height - bandRows.
    tileChartGrid(grid, band, height - bandRows, height);
    LappingPass pass;
    LappingBand where;
    where.cell = cell;
    where.pictureHeight = height;
    where.bandTop = height - bandRows;
    where.rowLimit = courses;
    where.show = doc.chartSettings.overlap.data();
    where.repeat = doc.chartSettings.repeat.data();
    // bandTop and pictureHeight let the pass place course rows of the full chart into this band.
    pass.draw(band, layer, where);
    if (!out.Create(cell * across, bandRows, nullptr, 24)) return false;
    // Copies the rightmost cell * across columns of the band, which is the bottom-right corner.
    return out.Blit(0, 0, out.width(), out.height(), band, width - out.width(), 0);
}

bool designThumbnail(const Document& doc, const TCorvanBitmap& storedPreview, const TCorvanBitmap& tile,
                     int size, TCorvanBitmap& out, ThumbnailSource* source) {
    // The source is reported before scaling, so it is set even when scaling fails.
    auto from = [&](const TCorvanBitmap& pic, ThumbnailSource s) {
        if (source) *source = s;
        return scaleToFit(pic, size, out);
    };
    // A 24-bit simulation image is used without a content check.
    if (!doc.simulationImage.empty() && doc.simulationImage.bits() == 24)
        return from(doc.simulationImage, ThumbnailSource::Simulation);
    if (!storedPreview.empty() && storedPreview.bits() == 24 && pictureHasContent(storedPreview))
        return from(storedPreview, ThumbnailSource::StoredPreview);
    TCorvanBitmap chart;
    // When the chart cannot be drawn, source is left as it was.
    if (!renderChartCorner(doc, tile, chart)) return false;
    return from(chart, ThumbnailSource::Chart);
}

} // namespace kentra
