#pragma once
// The camera of the 3D view and the detail its tubes need: an orbit about a target point, the
// standard views of a fabric (face, back, side), and the number of tube sides that still look
// round at the size a yarn is drawn.
#include <array>

#include "core/fabric3d/fabric_model.h"

namespace kentra {

// Column-major, as OpenGL reads a matrix.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float operator()(int row, int col) const { return m[size_t(col * 4 + row)]; }
    float& operator()(int row, int col) { return m[size_t(col * 4 + row)]; }
};
Mat4 operator*(const Mat4& a, const Mat4& b);
// The point as the matrix maps it, divided by w.
Vec3 transformPoint(const Mat4& a, Vec3 p);

struct Bounds {
    Vec3 min;
    Vec3 max;
    bool empty = true;
    Vec3 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}; }
    double radius() const; // of the sphere around the box
};
// The box around every tube vertex of the model.
Bounds modelBounds(const FabricModel& model);

enum class StandardView { Face, Back, Side, Reset };

class OrbitCamera {
public:
    static constexpr double kFieldOfView = 30.0; // degrees, vertical

    // Frames the model's box: the standard view from where everything is in sight.
    void frame(const Bounds& bounds, double aspect);
    // The box the standard views frame and zoom keeps in reach; the view stays as it is.
    void setBounds(const Bounds& bounds) { bounds_ = bounds; }
    // A standard view of the framed box; Reset also undoes zoom and pan.
    void show(StandardView view, double aspect);

    // Turns about the target: yaw about the vertical axis, pitch towards the top (radians).
    void orbit(double yaw, double pitch);
    // Moves the target across the screen by a fraction of the view's height.
    void pan(double right, double up);
    // factor > 1 comes closer.
    void zoom(double factor);

    Mat4 view() const;
    Mat4 projection(double aspect) const;
    Vec3 eye() const;

    // Pixels one millimetre at the target spans in a view this many pixels high.
    double pixelsPerMm(double viewHeight) const;

    double yaw = 0;
    double pitch = 0;
    double distance = 100; // mm from the eye to the target
    Vec3 target;

private:
    double fitDistance(double aspect) const;
    Bounds bounds_;
};

// Detail of the tubes: sides round a tube and curve points per control span.
struct TubeDetail {
    int sides = 8;
    int samplesPerSpan = 4;
    bool operator==(const TubeDetail&) const = default;
};
// The detail for yarns drawn this many pixels thick: full detail up close, fewer sides and
// samples once a yarn is only a few pixels across (a whole-width view), never more than full.
TubeDetail tubeDetailForView(double yarnPixels, TubeDetail full = {});
// Whether yarns drawn this many pixels thick are lit at every pixel; thinner ones are lit at
// their tubes' corners, where lighting every pixel would cost much and show nothing more.
bool perPixelLightingForView(double yarnPixels);

} // namespace kentra
