#pragma once
// Measuring shapes of the capture window: the records, the click-by-click building of each kind,
// their figures and labels, and what is drawn for them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/capture/capture_calibration.h"
#include "core/imaging/pixel_region.h"

namespace kentra {

enum class ShapeType : int32_t { Point = 0, Line = 1, Triangle = 2, Circle = 4, Polygon = 6 };

// Order of the shape choice box: "POINT", "LINE", "TRIANGLE", "POLYGON", "CIRCLE".
ShapeType shapeTypeOfChoice(int index);

struct GraphicObjectHeader {
    ShapeType type = ShapeType::Point;
    // Point: {p}; line: {p1, p2}; triangle: {v1, v2, v3}; circle: the two ends of a diameter;
    // polygon: every point, the last one following the pointer until the polygon is closed.
    std::vector<PixelPoint> points;
    PixelPoint foot;     // triangle: foot of the height from v1, rounded to whole pixels
    double height = 0;   // triangle: |v1 - foot|
    PixelPoint centre;   // circle
    int radius = 0;      // circle
    bool closed = false; // polygon
    std::string label;   // UTF-8
};

// Triangle figures of the vertices: foot, height and the pixel area.
struct TriangleFigures {
    PixelPoint foot;
    double height = 0;
    double area = 0;
};
TriangleFigures triangleFigures(PixelPoint v1, PixelPoint v2, PixelPoint v3);
// Sum of the distances between consecutive points; half the absolute shoelace sum.
double polylineLength(const std::vector<PixelPoint>& pts);
double shoelaceArea(const std::vector<PixelPoint>& pts);

// Plain drawing items over the picture, in the grid colour unless noted; labels are black.
struct CaptureDrawing {
    struct Line {
        PixelPoint a, b;
        int width = 1;
    };
    struct Circle {
        PixelPoint centre;
        int radius = 0;
        bool filled = false;
    };
    struct Label {
        PixelPoint at;
        std::string text;
    };
    std::vector<Line> lines;
    std::vector<std::vector<PixelPoint>> polylines;
    std::vector<Circle> circles;
    std::vector<Label> labels;
    void clear() { *this = CaptureDrawing(); }
};

// The shapes of the measure tool and the state of the shape being built.
class MeasureSession {
public:
    std::vector<GraphicObjectHeader> shapes;

    // Choosing a shape type restarts the click count.
    void setType(ShapeType t);
    ShapeType type() const { return type_; }
    // A left press on the picture (ctrl: closes a polygon).
    void press(PixelPoint p, bool ctrl, const CaptureCalibration& cal);
    // The pointer moved: the open shape follows it. True when something changed.
    bool move(PixelPoint p, const CaptureCalibration& cal);
    // Removes the last shape ("Undo").
    void undo();
    void clear();
    bool building() const { return clicks_ > 0; }
    // The last shape's label, or, when the last shape is a point, the number of points.
    std::string info() const;
    // Relabels every shape with a changed calibration.
    void relabel(const CaptureCalibration& cal);

    void draw(CaptureDrawing& out, int pointSize) const;

private:
    void update(GraphicObjectHeader& s, const CaptureCalibration& cal) const;
    ShapeType type_ = ShapeType::Point;
    int clicks_ = 0; // clicks taken by the shape being built; 0 when none is open
};

} // namespace kentra
