#pragma once
// Outline geometry of the shape control: the rectangle a shape is drawn in, and the "scissors"
// outline, a rectangle whose edges are cut in a zigzag like cloth cut with pinking shears.
#include "core/imaging/pixel_region.h"

#include <vector>

namespace kentra {

enum TCvShapeType : int {
    cvstRectangle = 0,
    cvstSquare = 1,
    cvstRoundRect = 2,
    cvstRoundSquare = 3,
    cvstEllipse = 4,
    cvstCircle = 5,
    cvstScissors = 6,
};

// Tooth sizes SetSciSize accepts; a new control has the smaller default kDefaultSciSize.
constexpr int kMinSciSize = 4;
constexpr int kMaxSciSize = 14;
constexpr int kDefaultSciSize = 3;

struct CvShapeGeometry {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Width and height of the corner ellipses of the rounded shapes.
    int corner = 0;
};

// Where a control of width x height with the given pen width draws its shape: the pen's half
// width is kept inside the control, and the square kinds are centred.
CvShapeGeometry cvShapeGeometry(TCvShapeType shape, int width, int height, int penWidth);

// The scissors outline of (left, top, right, bottom) with teeth of `tooth` pixels (below 3 taken
// as 3): 2 x (vertical teeth + horizontal teeth) points, left side down, bottom side right, right
// side up, top side left; even points on the inner line, odd points on the edge.
std::vector<PixelPoint> scissorsOutline(int left, int top, int right, int bottom, int tooth);

} // namespace kentra
