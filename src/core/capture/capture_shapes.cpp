/*
 * Builds measuring shapes click by click over the capture picture and turns them into figures,
 * labels and drawing items. MeasureSession keeps the shapes and counts, in clicks_, the clicks
 * taken by the one being built. press starts or extends the last shape and move lets its trailing
 * point follow the pointer. Each change goes through update, which recomputes figures from
 * triangleFigures, polylineLength and shoelaceArea and converts them to micrometres with the
 * calibration. draw turns every shape into lines, circles, polylines and labels.
 */
#include "core/capture/capture_shapes.h"

#include <cmath>
#include <cstdlib>

namespace kentra {

namespace {

constexpr double kPi = 3.141592653589793;
// The superscript two of "um²", in UTF-8.
constexpr const char* kSquareUnit = " um\xC2\xB2";

// Computed in doubles, so coordinate differences cannot overflow int.
double dist(PixelPoint a, PixelPoint b) {
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

std::string num(int64_t v) {
    return std::to_string(v);
}

int roundPixel(double v) {
    // Half up on either side of zero: a foot off the picture still rounds the same way.
    return int(std::floor(v + 0.5));
}

} // namespace

ShapeType shapeTypeOfChoice(int index) {
    static const ShapeType order[] = {ShapeType::Point, ShapeType::Line, ShapeType::Triangle,
                                      ShapeType::Polygon, ShapeType::Circle};
    // The box order differs from the enum values: index 3 is Polygon and 4 is Circle; any other
    // index falls back to Point.
    return (index >= 0 && index < 5) ? order[index] : ShapeType::Point;
}

TriangleFigures triangleFigures(PixelPoint v1, PixelPoint v2, PixelPoint v3) {
    TriangleFigures f;
    const double dx = double(v3.x) - v2.x, dy = double(v3.y) - v2.y;
    const double len2 = dx * dx + dy * dy;
    // When v2 equals v3 there is no direction to project on, so the foot is v2.
    if (len2 == 0) {
        f.foot = v2;
    } else {
        // t places the projection of v1 on the whole line through v2 and v3, unclamped, so the
        // foot of an obtuse triangle can lie outside the side.
        const double t = ((double(v1.x) - v2.x) * dx + (double(v1.y) - v2.y) * dy) / len2;
        f.foot = {roundPixel(v2.x + t * dx), roundPixel(v2.y + t * dy)};
    }
    // The height is measured to the rounded foot, not the exact one.
    f.height = dist(v1, f.foot);
    // Example: v1 (0, 4), v2 (0, 0), v3 (6, 0): t = 0, foot (0, 0), height 4; cross = 0·(-4) -
    // (-4)·6 = 24, area 12.
    const double cross =
        (double(v2.x) - v1.x) * (double(v3.y) - v1.y) - (double(v2.y) - v1.y) * (double(v3.x) - v1.x);
    f.area = std::fabs(cross) / 2;
    return f;
}

double polylineLength(const std::vector<PixelPoint>& pts) {
    double sum = 0;
    // Fewer than two points give 0.
    for (size_t i = 1; i < pts.size(); ++i) sum += dist(pts[i - 1], pts[i]);
    return sum;
}

double shoelaceArea(const std::vector<PixelPoint>& pts) {
    double sum = 0;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        // The last point wraps to the first; for a closed polygon, whose last point repeats the
        // first, that term is zero.
        const PixelPoint a = pts[i], b = pts[(i + 1) % n];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(sum) / 2;
}

void MeasureSession::setType(ShapeType t) {
    type_ = t;
    // The open shape keeps its points; the next press starts a new shape of the new type.
    clicks_ = 0;
}

void MeasureSession::clear() {
    shapes.clear();
    clicks_ = 0;
}

void MeasureSession::undo() {
    if (!shapes.empty()) shapes.pop_back();
    // The count is reset because the removed shape may be the open one, and press would otherwise
    // extend the shape below it.
    clicks_ = 0;
}

void MeasureSession::update(GraphicObjectHeader& s, const CaptureCalibration& cal) const {
    switch (s.type) {
    case ShapeType::Point:
        s.label.clear();
        break;
    case ShapeType::Line:
        s.label = num(cal.length(dist(s.points[0], s.points[1]))) + " um";
        break;
    // foot and height are kept for draw, which draws the height line from them.
    case ShapeType::Triangle: {
        const TriangleFigures f = triangleFigures(s.points[0], s.points[1], s.points[2]);
        s.foot = f.foot;
        s.height = f.height;
        s.label = "H = " + num(cal.length(f.height)) + " um, S = " + num(cal.area(f.area)) + kSquareUnit;
        break;
    }
    // The label uses the rounded radius r: L is the diameter 2·r·u and S is π·r²·u². Example: ends
    // (0, 0) and (10, 3) with u = 9.375 give centre (5, 2); radius 5.22 rounds to 5, L = 93.75 →
    // 94 and S ≈ 6902.9 → 6903.
    case ShapeType::Circle: {
        const PixelPoint a = s.points[0], b = s.points[1];
        s.centre = {roundPixel((double(a.x) + b.x) / 2), roundPixel((double(a.y) + b.y) / 2)};
        s.radius = int(roundHalfUp(dist(a, b) / 2));
        const double r = s.radius;
        s.label = "L = " + num(roundHalfUp(2 * r * cal.umPerDot)) +
                  " um, S = " + num(roundHalfUp(kPi * r * r * cal.umPerDot * cal.umPerDot)) + kSquareUnit;
        break;
    }
    // Only a closed polygon is labelled; its last point repeats the first, so the length includes
    // the closing side.
    case ShapeType::Polygon:
        if (s.closed)
            s.label = "L = " + num(cal.length(polylineLength(s.points))) +
                      " um, S = " + num(cal.area(shoelaceArea(s.points))) + kSquareUnit;
        else
            s.label.clear();
        break;
    }
}

void MeasureSession::press(PixelPoint p, bool ctrl, const CaptureCalibration& cal) {
    // With no open shape, a new one starts with every point at p, so its figures start at zero.
    if (clicks_ == 0) {
        GraphicObjectHeader s;
        s.type = type_;
        switch (type_) {
        case ShapeType::Point:
            s.points = {p};
            break;
        case ShapeType::Line:
        case ShapeType::Circle:
        case ShapeType::Polygon:
            s.points = {p, p};
            break;
        case ShapeType::Triangle:
            s.points = {p, p, p};
            break;
        }
        update(s, cal);
        shapes.push_back(std::move(s));
        // A point is done with its click; the others stay open for the next clicks.
        clicks_ = (type_ == ShapeType::Point) ? 0 : 1;
        return;
    }
    GraphicObjectHeader& s = shapes.back();
    switch (s.type) {
    // A point cannot be extended, so only the count is reset.
    case ShapeType::Point:
        clicks_ = 0;
        return;
    case ShapeType::Line:
    case ShapeType::Circle:
        s.points[1] = p;
        clicks_ = 0;
        break;
    case ShapeType::Triangle:
        // The second click pins v2 and moves v3 there too; the third pins v3 and finishes the
        // triangle.
        if (clicks_ == 1) {
            s.points[1] = s.points[2] = p;
            clicks_ = 2;
        } else {
            s.points[2] = p;
            clicks_ = 0;
        }
        break;
    case ShapeType::Polygon:
        // Ctrl closes the polygon by turning the trailing point into a copy of the first; the
        // position of the ctrl click itself is not added.
        if (ctrl) {
            s.points.back() = s.points.front();
            s.closed = true;
            clicks_ = 0;
        } else {
            // The trailing point is pinned at p, and a new trailing point is appended to follow
            // the pointer.
            s.points.back() = p;
            s.points.push_back(p);
            ++clicks_;
        }
        break;
    }
    update(s, cal);
}

bool MeasureSession::move(PixelPoint p, const CaptureCalibration& cal) {
    // Only an open shape follows the pointer; false means nothing changed.
    if (clicks_ == 0 || shapes.empty()) return false;
    GraphicObjectHeader& s = shapes.back();
    switch (s.type) {
    case ShapeType::Point:
        return false;
    case ShapeType::Line:
    case ShapeType::Circle:
    case ShapeType::Polygon:
        s.points.back() = p;
        break;
    case ShapeType::Triangle:
        // Before the second click, v2 and v3 move together, so the triangle stays a line from v1.
        if (clicks_ == 1) s.points[1] = p;
        s.points[2] = p;
        break;
    }
    update(s, cal);
    return true;
}

void MeasureSession::relabel(const CaptureCalibration& cal) {
    // Every shape is recomputed, the open one included.
    for (GraphicObjectHeader& s : shapes) update(s, cal);
}

std::string MeasureSession::info() const {
    if (shapes.empty()) return {};
    // When the last shape is a point, the count covers every point in the list, not only those
    // after the last other shape.
    if (shapes.back().type != ShapeType::Point) return shapes.back().label;
    int n = 0;
    for (const GraphicObjectHeader& s : shapes) n += s.type == ShapeType::Point ? 1 : 0;
    return std::to_string(n);
}

void MeasureSession::draw(CaptureDrawing& out, int pointSize) const {
    for (const GraphicObjectHeader& s : shapes) {
        switch (s.type) {
        case ShapeType::Point:
            out.circles.push_back({s.points[0], pointSize, true});
            break;
        case ShapeType::Line:
            out.lines.push_back({s.points[0], s.points[1], 1});
            out.labels.push_back({s.points[1], s.label});
            break;
        case ShapeType::Triangle:
            out.lines.push_back({s.points[0], s.points[1], 1});
            out.lines.push_back({s.points[1], s.points[2], 1});
            out.lines.push_back({s.points[2], s.points[0], 1});
            // A zero height draws no height line.
            if (s.height != 0) out.lines.push_back({s.points[0], s.foot, 1});
            out.labels.push_back({s.points[0], s.label});
            break;
        case ShapeType::Circle:
            out.lines.push_back({s.points[0], s.points[1], 1});
            out.circles.push_back({s.centre, s.radius, false});
            // The circle is drawn as its diameter, its outline and a filled dot of radius 3 at the
            // centre.
            out.circles.push_back({s.centre, 3, true});
            out.labels.push_back({s.centre, s.label});
            break;
        case ShapeType::Polygon:
            out.polylines.push_back(s.points);
            // The label goes at the next-to-last point: the last fixed point of an open polygon,
            // or the last corner before the closing copy of the first in a closed one.
            if (s.points.size() >= 2) out.labels.push_back({s.points[s.points.size() - 2], s.label});
            break;
        }
    }
}

} // namespace kentra
