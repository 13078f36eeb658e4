/*
 * Builds a quadrilateral cell for each grid node from it and its right, diagonal and upper
 * neighbours, with the four edges as line equations. bandQuads then groups the cells by the
 * picture row bands they reach, so shading can run band by band on a pool. shadeQuadBands drives a
 * caller's band shader and can tile each finished band's rows straight away. The tiling and
 * copying helpers move 24-bit rows of 3 bytes per pixel.
 */
#include "core/simulation/mesh_grid.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/simulation/band_pool.h"
#include "core/simulation/progress.h"
#include "core/simulation/tricot.h"

namespace kentra {

namespace {

int truncInt(double v) {
    // NaN and values outside the int range become 0, so the cast never overflows.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return int(v);
}

// The line through p and q in the form a x + b y + c = 0, worked in double so that products of int
// coordinates cannot overflow. Equal points give length 0, which makes the quad not drawable.
MeshEdge edgeOf(const MeshCorner& p, const MeshCorner& q) {
    MeshEdge e;
    e.a = double(p.y) - double(q.y);
    e.b = double(q.x) - double(p.x);
    e.c = double(p.x) * double(q.y) - double(q.x) * double(p.y);
    e.length = std::sqrt(e.a * e.a + e.b * e.b);
    return e;
}

} // namespace

void buildMeshQuads(const Tricot& grid, const std::vector<uint8_t>& present, int repeatWidth,
                    int repeatHeight, std::vector<MeshQuad>& quads) {
    const int W = grid.wales, C = grid.courses;
    quads.resize(size_t(W) * size_t(C));
    auto at = [&](int w, int c) -> MeshQuad& { return quads[size_t(c) * size_t(W) + size_t(w)]; };
    auto isPresent = [&](int w, int c) { return present[size_t(c) * size_t(W) + size_t(w)] != 0; };

    for (int c = 0; c < C; ++c)
        for (int w = 0; w < W; ++w) {
            MeshQuad& q = at(w, c);
            if (isPresent(w, c)) {
                const Octopus& n = grid.nodes[size_t(c) * size_t(W) + size_t(w)];
                q.own = {truncInt(n.x), truncInt(n.y)};
            } else {
                q.own = {truncInt(w * grid.walePitch), truncInt(c * grid.coursePitch)};
            }
        }
    // Absent nodes borrow x from the nearest present node above (cyclically): walk down twice.
    for (int w = 0; w < W; ++w) {
        bool seen = false;
        int x = 0;
        // Writes happen only on the second lap (i < C), once the wrapped nearest value is known.
        // Example with C = 4 and only course 1 present: the first lap records x at course 1, and
        // the second lap writes it into courses 3, 2 and 0.
        for (int i = 2 * C - 1; i >= 0; --i) {
            const int c = i % C;
            if (isPresent(w, c)) {
                seen = true;
                x = at(w, c).own.x;
            } else if (i < C && seen) {
                at(w, c).own.x = x;
            }
        }
    }
    for (int c = 0; c < C; ++c) {
        bool seen = false;
        int y = 0;
        for (int i = 2 * W - 1; i >= 0; --i) {
            const int w = i % W;
            if (isPresent(w, c)) {
                seen = true;
                y = at(w, c).own.y;
            } else if (i < W && seen) {
                at(w, c).own.y = y;
            }
        }
    }
    // The offsets on the last wale and course keep each cell on the far side of the seam, instead
    // of stretching back across the repeat.
    for (int c = 0; c < C; ++c)
        for (int w = 0; w < W; ++w) {
            MeshQuad& q = at(w, c);
            const int w1 = (w + 1) % W, c1 = (c + 1) % C;
            q.right = at(w1, c).own;
            q.diagonal = at(w1, c1).own;
            q.up = at(w, c1).own;
            if (w == W - 1) {
                q.right.x += repeatWidth;
                q.diagonal.x += repeatWidth;
            }
            if (c == C - 1) {
                q.diagonal.y += repeatHeight;
                q.up.y += repeatHeight;
            }
            // own, right, diagonal and up are walked in that order around the cell, and each edge
            // joins consecutive corners.
            q.bottom = edgeOf(q.own, q.right);
            q.top = edgeOf(q.diagonal, q.up);
            q.left = edgeOf(q.up, q.own);
            q.rightEdge = edgeOf(q.right, q.diagonal);
        }
}

void tileRepeat(const TCorvanBitmap& repeat, TCorvanBitmap& picture, BandPool* pool) {
    const int rw = repeat.width(), rh = repeat.height();
    if (rw < 1 || rh < 1 || picture.empty()) return;
    const int pw = picture.width(), ph = picture.height();
    const int rows = bandRowsFor(rw, rh, pool ? pool->threads() : 1);
    const int bands = (rh + rows - 1) / rows;
    // Band b copies repeat rows b x rows .. into the same rows of every tile row j, so different
    // bands write different picture rows.
    auto band = [&](int b, int) {
        for (int j = 0; j <= ph / rh; ++j)
            for (int y = b * rows; y < std::min(rh, (b + 1) * rows); ++y) {
                const int py = j * rh + y;
                if (py >= ph) break;
                const uint8_t* src = repeat.scanLine(y);
                uint8_t* dst = picture.scanLine(py);
                for (int i = 0; i <= pw / rw; ++i) {
                    const int px = i * rw;
                    // The last tile in a row is clipped, e.g. pw 250 and rw 100 copy 100, 100 and
                    // then 50 pixels.
                    const int n = std::min(rw, pw - px);
                    if (n <= 0) break;
                    std::memcpy(dst + size_t(px) * 3, src, size_t(n) * 3);
                }
            }
    };
    if (pool)
        pool->run(bands, band);
    else
        for (int b = 0; b < bands; ++b) band(b, 0);
}

void tileRowsInPlace(TCorvanBitmap& picture, int rw, int rh, int firstRow, int lastRow) {
    if (rw < 1 || rh < 1 || picture.empty()) return;
    const int pw = picture.width(), ph = picture.height();
    for (int j = 0; j <= ph / rh; ++j)
        for (int y = firstRow; y < lastRow; ++y) {
            const int py = j * rh + y;
            if (py >= ph) break;
            const uint8_t* src = picture.scanLine(y);
            uint8_t* dst = picture.scanLine(py);
            // In tile row 0 the copying starts at tile 1, because tile 0 holds the source rows
            // themselves.
            for (int i = j == 0 ? 1 : 0; i <= pw / rw; ++i) {
                const int px = i * rw;
                const int n = std::min(rw, pw - px);
                if (n <= 0) break;
                std::memcpy(dst + size_t(px) * 3, src, size_t(n) * 3);
            }
        }
}

bool shadeQuadBands(const QuadBands& qb, BandPool* pool, PercentReporter& report,
                    const std::function<void(int band)>& shadeBand, TCorvanBitmap* tiled, int repeatWidth) {
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    auto task = [&](int b, int) {
        // Once a cancel has been seen, tasks that start afterwards return without shading.
        if (stop.load(std::memory_order_relaxed)) return;
        if (report.cancelled()) {
            stop.store(true);
            return;
        }
        shadeBand(b);
        if (tiled) {
            // Rows y mod height in [lo, hi] are picture rows height - 1 - hi .. height - 1 - lo.
            const int h = qb.height, lo = b * qb.bandRows, hi = std::min(h, lo + qb.bandRows) - 1;
            // For example, h = 100 and 10 rows a band: band 0 tiles picture rows 90 .. 99.
            tileRowsInPlace(*tiled, repeatWidth, h, h - 1 - hi, h - lo);
        }
        done.fetch_add(1, std::memory_order_relaxed);
    };
    // The 64-bit product keeps done x 100 from overflowing, and max(1, ...) guards against zero
    // bands.
    auto tick = [&] { report(int(int64_t(done.load()) * 100 / std::max(1, qb.bands))); };
    if (pool) {
        pool->run(qb.bands, task, tick);
    } else {
        for (int b = 0; b < qb.bands; ++b) {
            task(b, 0);
            tick();
        }
    }
    return !stop.load() && !report.cancelled();
}

int bandRowsFor(int width, int height, int threads) {
    const int64_t rowBytes = std::max<int64_t>(1, int64_t(width) * 3);
    // The target is 256 KiB per band. Width 1000 gives 3000-byte rows, so 87 rows. With 4 threads
    // and height 2000 the cap is 2000 / 32 = 62.
    int rows = int(std::clamp<int64_t>((int64_t(256) << 10) / rowBytes, 8, 4096));
    // Several bands per thread, so that uneven bands even out.
    if (threads > 1) rows = std::min(rows, std::max(8, height / (8 * threads)));
    return std::max(1, std::min(rows, std::max(1, height)));
}

void bandQuads(const std::vector<MeshQuad>& quads, int wales, bool halfOpen, int height, int bandRows,
               QuadBands& out) {
    out.height = std::max(1, height);
    out.bandRows = std::max(1, bandRows);
    // Two passes of a counting sort build a compact layout: first holds bands + 2 counters during
    // building, and quads holds every band's list back to back.
    out.bands = (out.height + out.bandRows - 1) / out.bandRows;
    const int bands = out.bands;
    const int64_t h = out.height;
    out.first.assign(size_t(bands) + 2, 0);
    std::vector<int64_t> last(size_t(bands), -1);
    // Calls add(b) for each band the quad reaches, once each.
    auto forBands = [&](size_t i, auto&& add) {
        const MeshQuad& q = quads[i];
        if (!q.drawable()) return;
        int y0, y1;
        quadRows(q, halfOpen, y0, y1);
        if (y1 < y0) return;
        auto once = [&](int b) {
            // A quad whose rows wrap past the height can reach the same band twice; last[b] keeps
            // it listed only once per band.
            if (last[size_t(b)] == int64_t(i)) return;
            last[size_t(b)] = int64_t(i);
            add(b);
        };
        // A quad spanning the whole height touches every band.
        if (int64_t(y1) - y0 + 1 >= h) {
            for (int b = 0; b < bands; ++b) once(b);
            return;
        }
        // For example, h = 100, 10 rows a band, y0 = -5, y1 = 12: a = 95 and e = 112, giving band
        // 9, then bands 0 and 1 from the wrapped part.
        const int64_t a = ((int64_t(y0) % h) + h) % h, e = a + (int64_t(y1) - y0);
        for (int64_t b = a / out.bandRows; b <= std::min<int64_t>(e, h - 1) / out.bandRows; ++b) once(int(b));
        if (e >= h)
            for (int64_t b = 0; b <= (e - h) / out.bandRows; ++b) once(int(b));
    };
    // The passes go wale by wale, course by course within a wale.
    const size_t W = size_t(std::max(1, wales)), C = quads.size() / W;
    auto eachQuad = [&](auto&& fn) {
        for (size_t w = 0; w < W; ++w)
            for (size_t c = 0; c < C; ++c) fn(c * W + w);
    };
    eachQuad([&](size_t i) { forBands(i, [&](int b) { ++out.first[size_t(b) + 2]; }); });
    // After this prefix sum, first[b + 1] is the start of band b, because first[0] and first[1]
    // stay 0.
    for (int b = 0; b < bands; ++b) out.first[size_t(b) + 2] += out.first[size_t(b) + 1];
    out.quads.resize(out.first[size_t(bands) + 1]);
    // The second pass must see the same bands again, so the duplicate marks are cleared.
    std::fill(last.begin(), last.end(), -1);
    // first[b + 1] serves as the cursor of band b; afterwards it is band b's end.
    eachQuad(
        [&](size_t i) { forBands(i, [&](int b) { out.quads[out.first[size_t(b) + 1]++] = uint32_t(i); }); });
    out.first.pop_back();
}

bool copyFirstRepeat(const TCorvanBitmap& picture, TCorvanBitmap& repeat, int repeatWidth, int repeatHeight) {
    // Fails for an empty picture or one that is not 24-bit, and when repeat cannot be sized. Only
    // the part of the repeat that overlaps the picture is copied.
    if (picture.empty() || picture.bits() != 24) return false;
    if (repeat.bits() != 24 && !repeat.empty()) repeat.Clear();
    if (!repeat.EnsureSize(repeatWidth, repeatHeight, nullptr, 24)) return false;
    const int w = std::min(repeatWidth, picture.width());
    const int h = std::min(repeatHeight, picture.height());
    for (int y = 0; y < h; ++y) std::memcpy(repeat.scanLine(y), picture.scanLine(y), size_t(w) * 3);
    return true;
}

} // namespace kentra
