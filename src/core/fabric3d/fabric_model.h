#pragma once
// A yarn-level 3D model of the design: one centreline per threaded end through every course,
// swept into tubes of the yarn's real diameter. Millimetres throughout; x runs across the wales
// as the face shows them (needle 0 at the right), y up the courses, z towards the technical face.
#include <cstdint>
#include <string>
#include <vector>

#include "core/simulation/progress.h"

namespace kentra {

struct Document;

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Loop geometry. Each yarn takes a depth layer of its diameter times stackGap; a loop's in-plane
// constants below are in units of its own yarn's diameter, the laid-in yarn's in units of the
// thickest knitting yarn's diameter, unless they say otherwise. Tuned once against the run-in
// formula over the sample designs; the same values serve every design.
struct LoopGeometry {
    double legHalfWidth = 0.525;        // half the gap between the two legs of a loop
    double headWidth = 1.05;            // the head's shoulders outside the legs
    double plateSpread = 1.0;           // plated legs lie this many layers of the bars behind them
                                        // further out (1: side by side, just touching)
    double footDrop = 1.05;             // feet below the course line
    double footLift = 0.1;              // feet this fraction of the way from the head's depth to the legs'
    double legLow = 0.525;              // legs pass in front of the previous head this far above the line
    double shoulderDrop = 0.525;        // the head's shoulders below the next course's crossing
    double headRise = 0.315;            // the head's top above the next course's crossing
    double inlayInset = 0.35;           // needles: laid-in yarn turns this far inside its gap
    double stackGap = 1.0;              // yarn diameters between neighbouring depth layers
    double elasticThinning = 0.6;       // elastic yarns are drawn this much thinner
    double elasticLean = 0.5;           // and their loop heads this much narrower
    double elasticStraightening = 0.33; // laid-in elastic yarn moves this fraction towards the
                                        // line through its neighbouring courses
};

enum class ModelStatus { Ok, NoYarn, InvalidSettings, TooLarge, Cancelled };

struct ModelOptions {
    int tilesAcross = 1;
    int tilesDown = 1;
    bool back = false;           // technical back towards the viewer
    double thicknessScale = 1.0; // multiplies every yarn's diameter
    int tubeSides = 8;
    int samplesPerSpan = 4;
    // Refused before building when the tubes would need more vertices than this.
    int64_t maxVertices = int64_t(1) << 23;
    LoopGeometry geometry;
    const SimProgress* progress = nullptr;
};

// One threaded end of one bar.
struct YarnPath {
    int bar = 0;
    int yarnIndex = 0;
    int needle = 0;
    double radius = 0.0; // mm
    bool elastic = false;
    std::vector<Vec3> controls;
    // controls[firstControl .. lastControl] is the drawn part; the points outside steer the
    // curve's ends so neighbouring tiles and repeats meet smoothly.
    size_t firstControl = 0;
    size_t lastControl = 0;
    // Index of the first control of each course of the first repeat, plus one past the repeat.
    std::vector<size_t> courseStarts;
};

// Triangles of one yarn on one bar.
struct TubeMesh {
    int yarnIndex = 0;
    std::vector<float> positions; // x, y, z
    std::vector<float> normals;
    // For a yarn with a Yarn Maker picture: (along, around), the picture's columns running along
    // the yarn; each ring then carries a seam vertex. Empty otherwise.
    std::vector<float> texcoords;
    std::vector<uint32_t> indices;
};

struct BarModel {
    int bar = 0;
    std::string name; // as the design's bar naming names it
    std::vector<TubeMesh> parts;
};

struct FabricModel {
    int wales = 0;
    int courses = 0;
    double walePitch = 0.0;   // mm
    double coursePitch = 0.0; // mm
    ModelOptions options;
    std::vector<YarnPath> paths;
    std::vector<BarModel> bars;
    int64_t vertexCount() const;
    int64_t triangleCount() const;
};

struct ModelResult {
    ModelStatus status = ModelStatus::Ok;
    std::string message; // why a model was refused
    bool ok() const { return status == ModelStatus::Ok; }
};

// Yarn diameter in mm: the Yarn Maker thickness when the yarn has one, else from the count in
// denier.
struct Yarn;
double yarnDiameterMm(const Yarn& yarn);

// Centrelines only (no tubes).
ModelResult buildYarnPaths(const Document& doc, const ModelOptions& options, FabricModel& model);
// Centrelines and tubes.
ModelResult buildFabricModel(const Document& doc, const ModelOptions& options, FabricModel& model);

// Points along an end's centreline (centripetal Catmull-Rom), samplesPerSpan per control span,
// over controls [from, to].
void sampleCentreline(const std::vector<Vec3>& controls, size_t from, size_t to, int samplesPerSpan,
                      std::vector<Vec3>& out);
double polylineLength(const std::vector<Vec3>& points);

// Per bar: the model's mean centreline length per rack of 480 courses over its threaded ends,
// beside the run-in formula's value for the bar.
struct BarLength {
    int bar = 0;
    std::string name;
    double modelRunIn = 0.0;   // mm per rack
    double formulaRunIn = 0.0; // mm per rack
    double deviation() const { return formulaRunIn > 0 ? modelRunIn / formulaRunIn - 1.0 : 0.0; }
};
ModelResult modelYarnLengths(const Document& doc, const LoopGeometry& geometry, std::vector<BarLength>& out);

} // namespace kentra
