/*
 * Camera and tube-detail logic for the 3D fabric view. modelBounds boxes every tube vertex, and
 * frame stores that box and shows the Reset view. show and fitDistance then place the target at
 * the box centre and back the eye off until all eight corners fit the field of view. orbit, pan
 * and zoom change the public yaw, pitch, target and distance. view, eye and projection rebuild the
 * camera axes from yaw and pitch on each call, so they always match the current state.
 */
#include "core/fabric3d/fabric_view.h"

#include <algorithm>
#include <cmath>

namespace kentra {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Short of straight up or down, where the view would lose its sense of up.
constexpr double kPitchLimit = 89.0 * kPi / 180.0;
// Yarns at least this many pixels thick get the full detail and light at every pixel.
constexpr double kFullDetailPixels = 10;
// Room left round the framed model.
constexpr double kFrameMargin = 1.06;

Vec3 sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector maps to +z rather than dividing by zero.
Vec3 unit(Vec3 a) {
    const double n = std::sqrt(dot(a, a));
    return n > 0 ? Vec3{a.x / n, a.y / n, a.z / n} : Vec3{0, 0, 1};
}

double tanHalfFov() {
    return std::tan(OrbitCamera::kFieldOfView * kPi / 360.0);
}

// The camera's axes: right, up and back (from the target towards the eye).
struct Axes {
    Vec3 right, up, back;
};
// At yaw 0, pitch 0 this gives back (0,0,1), right (1,0,0) and up (0,1,0), so the Face view looks
// down the z axis. The pitch limit keeps back off the vertical, where the cross product with
// (0,1,0) would vanish.
Axes axesOf(double yaw, double pitch) {
    Axes a;
    a.back = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    a.right = unit(cross(Vec3{0, 1, 0}, a.back));
    a.up = cross(a.back, a.right);
    return a;
}

} // namespace

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a(i, k) * b(k, j);
            r(i, j) = s;
        }
    return r;
}

Vec3 transformPoint(const Mat4& a, Vec3 p) {
    double out[4];
    for (int i = 0; i < 4; ++i) out[i] = a(i, 0) * p.x + a(i, 1) * p.y + a(i, 2) * p.z + a(i, 3);
    // A point with w of zero is returned undivided.
    const double w = out[3] != 0 ? out[3] : 1.0;
    return {out[0] / w, out[1] / w, out[2] / w};
}

double Bounds::radius() const {
    if (empty) return 0;
    const Vec3 d = sub(max, min);
    return 0.5 * std::sqrt(dot(d, d));
}

Bounds modelBounds(const FabricModel& model) {
    Bounds b;
    // The first vertex seeds lo and hi while b.empty is still true. A model with no vertices
    // returns an empty box with zero corners.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const BarModel& bar : model.bars)
        for (const TubeMesh& t : bar.parts)
            for (size_t i = 0; i + 2 < t.positions.size(); i += 3) {
                for (int k = 0; k < 3; ++k) {
                    const float v = t.positions[i + size_t(k)];
                    if (b.empty || v < lo[k]) lo[k] = v;
                    if (b.empty || v > hi[k]) hi[k] = v;
                }
                b.empty = false;
            }
    b.min = {lo[0], lo[1], lo[2]};
    b.max = {hi[0], hi[1], hi[2]};
    return b;
}

void OrbitCamera::frame(const Bounds& bounds, double aspect) {
    bounds_ = bounds;
    show(StandardView::Reset, aspect);
}

void OrbitCamera::show(StandardView view, double aspect) {
    switch (view) {
    case StandardView::Face:
        yaw = 0;
        pitch = 0;
        break;
    case StandardView::Back:
        yaw = kPi;
        pitch = 0;
        break;
    case StandardView::Side:
        yaw = kPi / 2;
        pitch = 0;
        break;
    case StandardView::Reset:
        // The face, turned a little so the depth of the loops shows.
        yaw = 0.35;
        pitch = 0.45;
        break;
    }
    target = bounds_.empty ? Vec3{} : bounds_.centre();
    distance = fitDistance(aspect);
}

double OrbitCamera::fitDistance(double aspect) const {
    if (bounds_.empty) return 100;
    const Axes a = axesOf(yaw, pitch);
    // The aspect is floored so that a zero or negative aspect cannot make the horizontal
    // half-field zero.
    const double tv = tanHalfFov(), th = tv * std::max(aspect, 1e-3);
    const Vec3 c = bounds_.centre();
    double d = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? bounds_.max.x : bounds_.min.x, corner & 2 ? bounds_.max.y : bounds_.min.y,
                     corner & 4 ? bounds_.max.z : bounds_.min.z};
        const Vec3 r = sub(p, c);
        // Each corner needs the distance at which its sideways offset fits the half-field, plus
        // its offset towards the eye. With tan 15° ≈ 0.268, a corner 10 mm above the centre and
        // level in depth needs 10 / 0.268 ≈ 37.3 mm, or 39.6 mm with the margin.
        const double towardsEye = dot(r, a.back);
        d = std::max(
            {d, towardsEye + std::fabs(dot(r, a.right)) / th, towardsEye + std::fabs(dot(r, a.up)) / tv});
    }
    return std::max(d * kFrameMargin, 1e-3);
}

void OrbitCamera::orbit(double dYaw, double dPitch) {
    // remainder keeps yaw within [-π, π] however long the user turns.
    yaw = std::remainder(yaw + dYaw, 2 * kPi);
    pitch = std::clamp(pitch + dPitch, -kPitchLimit, kPitchLimit);
}

void OrbitCamera::pan(double right, double up) {
    const Axes a = axesOf(yaw, pitch);
    // This is the view's height in mm at the target, so both offsets are fractions of the height,
    // even sideways.
    const double height = 2 * distance * tanHalfFov();
    target = {target.x + (a.right.x * right + a.up.x * up) * height,
              target.y + (a.right.y * right + a.up.y * up) * height,
              target.z + (a.right.z * right + a.up.z * up) * height};
}

void OrbitCamera::zoom(double factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    // Zoom is held between 1% and 40 times the box radius. An empty box uses 100, which gives 1 to
    // 4000 mm.
    const double r = bounds_.empty ? 100.0 : std::max(bounds_.radius(), 1e-3);
    distance = std::clamp(distance / factor, r * 0.01, r * 40);
}

Vec3 OrbitCamera::eye() const {
    const Axes a = axesOf(yaw, pitch);
    return {target.x + distance * a.back.x, target.y + distance * a.back.y, target.z + distance * a.back.z};
}

Mat4 OrbitCamera::view() const {
    const Axes a = axesOf(yaw, pitch);
    const Vec3 e = eye();
    Mat4 v;
    const Vec3 rows[3] = {a.right, a.up, a.back};
    for (int i = 0; i < 3; ++i) {
        v(i, 0) = float(rows[i].x);
        v(i, 1) = float(rows[i].y);
        v(i, 2) = float(rows[i].z);
        v(i, 3) = float(-dot(rows[i], e));
    }
    return v;
}

Mat4 OrbitCamera::projection(double aspect) const {
    const double r = bounds_.empty ? distance : std::max(bounds_.radius(), 1e-3);
    // The model lies within r of the framed centre; the target may have been panned away from it.
    const Vec3 off = sub(target, bounds_.empty ? target : bounds_.centre());
    // The planes bracket the model's sphere, widened by how far the target was panned, with 1.5
    // times slack. The near plane is floored at a tiny fraction of the far one so it stays
    // positive when the eye is inside the model.
    const double reach = r + std::sqrt(dot(off, off));
    const double farPlane = distance + reach * 1.5;
    const double nearPlane = std::max(distance - reach * 1.5, farPlane * 1e-4);
    const double f = 1.0 / tanHalfFov();
    Mat4 p;
    p.m.fill(0);
    p(0, 0) = float(f / std::max(aspect, 1e-3));
    p(1, 1) = float(f);
    p(2, 2) = float((farPlane + nearPlane) / (nearPlane - farPlane));
    p(2, 3) = float(2 * farPlane * nearPlane / (nearPlane - farPlane));
    p(3, 2) = -1;
    return p;
}

double OrbitCamera::pixelsPerMm(double viewHeight) const {
    // With distance 100 the view spans 53.6 mm, so an 800-pixel view gives about 14.9 px/mm.
    return viewHeight / (2 * distance * tanHalfFov());
}

TubeDetail tubeDetailForView(double yarnPixels, TubeDetail full) {
    // A yarn a few pixels thick looks as round with four sides as with eight; its curve needs
    // fewer points when a loop is a dozen pixels tall.
    if (yarnPixels < 4) return {std::min(full.sides, 4), std::min(full.samplesPerSpan, 2)};
    if (yarnPixels < kFullDetailPixels) return {std::min(full.sides, 6), std::min(full.samplesPerSpan, 3)};
    return full;
}

bool perPixelLightingForView(double yarnPixels) {
    return yarnPixels >= kFullDetailPixels;
}

} // namespace kentra
