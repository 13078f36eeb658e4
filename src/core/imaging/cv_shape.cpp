#include "core/imaging/cv_shape.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kentra {

CvShapeGeometry cvShapeGeometry(TCvShapeType shape, int width, int height, int penWidth) {
    CvShapeGeometry g;
    const int p = std::max(0, penWidth);
    g.x1 = g.y1 = p / 2;
    int w = width - p + (p != 0 ? 1 : 0);
    int h = height - p + (p != 0 ? 1 : 0);
    const int s = std::min(w, h);
    g.corner = std::max(0, s / 4);
    if (shape == cvstSquare || shape == cvstRoundSquare || shape == cvstCircle) {
        g.x1 += (w - s) / 2;
        g.y1 += (h - s) / 2;
        w = h = s;
    }
    g.x2 = g.x1 + w;
    g.y2 = g.y1 + h;
    return g;
}

std::vector<PixelPoint> scissorsOutline(int x1, int y1, int x2, int y2, int c) {
    c = std::max(c, 3);
    int R = x2 - 1, B = y2 - 1;
    if (R < x1) std::swap(R, x1);
    if (B < y1) std::swap(B, y1);
    const int nv = std::abs(B - y1 - c) / c;
    const int nh = std::abs(R - x1 - c) / c;
    std::vector<PixelPoint> pts;
    pts.reserve(size_t(2 * (nv + nh)));
    int k = 0;
    auto add = [&](int x, int y) {
        pts.push_back({x, y});
        ++k;
    };
    auto prev = [&]() { return pts.empty() ? PixelPoint{x1, y1} : pts.back(); };
    // A point that overshoots its side's far end (tiny controls) is moved onto it; after a short
    // step it would leave a sliver of a tooth, so it goes to the inner corner instead.

    for (int j = 0; j < nv; ++j) { // left side, down
        int x = (k % 2 == 0) ? x1 + c : x1;
        int y = y1 + (k + 1) * c;
        if (y > B - c) {
            const int step = std::abs(y - prev().y);
            y = B - c;
            if (step < 4) x = x1 + c;
        }
        add(x, y);
    }
    for (int j = 0; j < nh; ++j) { // bottom side, right
        int y = (k % 2 == 0) ? B - c : B;
        int x = x1 + (j + 1) * c;
        if (x > R - c) {
            const int step = std::abs(x - prev().x);
            x = R - c;
            if (step < 4) y = B - c;
        }
        add(x, y);
    }
    for (int j = 0; j < nv; ++j) { // right side, up
        int x = (k % 2 == 0) ? R - c : R;
        int y = B - (j + 1) * c;
        if (y < y1 + c) {
            const int step = std::abs(y - prev().y);
            y = y1 + c;
            if (step < 4) x = R - c;
        }
        add(x, y);
    }
    for (int j = 0; j < nh; ++j) { // top side, left
        int y = (k % 2 == 0) ? y1 + c : y1;
        int x = R - (j + 1) * c;
        if (x < x1 + c) {
            const int step = std::abs(x - prev().x);
            x = x1 + c;
            if (step < 3) y = y1 + c;
        }
        add(x, y);
    }
    return pts;
}

} // namespace kentra
