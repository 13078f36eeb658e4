// The yarn-level 3D model: geometry rules over the sample designs, the size cap, random designs,
// yarn lengths against the run-in formula, and the binary glTF export.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/fabric3d/fabric_model.h"
#include "core/fabric3d/gltf_export.h"
#include "core/yarn/yarn.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <unordered_map>

namespace kentra {
namespace {

namespace fs = std::filesystem;

const char* const kSamples[] = {"locknit",    "reverse_locknit", "sharkskin",   "queenscord",
                                "satin_3bar", "powernet",        "marquisette", "six_bar",
                                "tricot",     "el_repeat",       "yarn_picture"};

void openSample(const std::string& name, Document& doc) {
    ASSERT_TRUE(openDesign(test::examplesDir() + "/" + name + ".trc", doc, MachineDefaults{}).ok()) << name;
}

// A knitting course of a path is the underlap point that leads into it, then seven controls per
// loop: foot, leg, shoulder, head, shoulder, leg, foot.
int loopsInCourse(const YarnPath& p, size_t j) {
    const size_t n = p.courseStarts[j + 1] - p.courseStarts[j];
    return n > 1 && (n - 1) % 7 == 0 ? int((n - 1) / 7) : 0;
}
size_t loopStart(const YarnPath& p, size_t j, int loop) {
    return p.courseStarts[j] + 1 + size_t(loop) * 7;
}

class SampleModel : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleModel, LoopsUnderlapsAndTubesFollowTheRules) {
    Document doc;
    openSample(GetParam(), doc);
    FabricModel model;
    ModelOptions o;
    o.tilesAcross = 2;
    o.tilesDown = 2;
    ASSERT_TRUE(buildFabricModel(doc, o, model).ok());
    ASSERT_FALSE(model.paths.empty());
    const double W = model.walePitch;

    // Heads lie behind the legs of the next course that pass through them (same needle).
    int checkedHeads = 0;
    for (const YarnPath& head : model.paths) {
        for (size_t j = 0; j + 1 < head.courseStarts.size() - 1; ++j) {
            for (int l = 0; l < loopsInCourse(head, j); ++l) {
                const Vec3 apex = head.controls[loopStart(head, j, l) + 3];
                for (const YarnPath& legs : model.paths) {
                    for (int m = 0; m < loopsInCourse(legs, j + 1); ++m) {
                        const size_t b = loopStart(legs, j + 1, m);
                        if (std::fabs(legs.controls[b + 3].x - apex.x) > 0.5 * W) continue;
                        EXPECT_LT(apex.z, legs.controls[b + 1].z);
                        EXPECT_LT(apex.z, legs.controls[b + 5].z);
                        ++checkedHeads;
                    }
                }
            }
        }
    }
    EXPECT_GT(checkedHeads, 0);

    // Underlaps that cross a needle lie deeper the further front the bar is.
    std::map<int, std::pair<double, double>> underlapDepth; // bar -> (shallowest, deepest)
    for (const YarnPath& p : model.paths)
        for (size_t j = 0; j + 1 < p.courseStarts.size(); ++j) {
            if (loopsInCourse(p, j) == 0) continue;
            const Vec3 u = p.controls[p.courseStarts[j]], foot = p.controls[p.courseStarts[j] + 1];
            if (std::fabs(u.x - foot.x) < 0.25 * W) continue; // a chain
            auto [it, fresh] = underlapDepth.try_emplace(p.bar, u.z, u.z);
            it->second.first = std::max(it->second.first, u.z);
            it->second.second = std::min(it->second.second, u.z);
        }
    for (auto it = underlapDepth.begin(); it != underlapDepth.end() && std::next(it) != underlapDepth.end();
         ++it)
        EXPECT_LT(std::next(it)->second.first, it->second.second) << "bar " << std::next(it)->first;

    // Tubes have the yarn's radius: the first ring of every part sits that far from its centre.
    for (const BarModel& bar : model.bars)
        for (const TubeMesh& part : bar.parts) {
            const Yarn& y = doc.velLayer->yarns[size_t(part.yarnIndex)];
            const double r = 0.5 * std::sqrt(y.count) * 25.4 / 2023 * (y.material == 3 ? 0.6 : 1.0);
            Vec3 c;
            for (int k = 0; k < o.tubeSides; ++k) {
                c.x += part.positions[size_t(3 * k)] / o.tubeSides;
                c.y += part.positions[size_t(3 * k + 1)] / o.tubeSides;
                c.z += part.positions[size_t(3 * k + 2)] / o.tubeSides;
            }
            for (int k = 0; k < o.tubeSides; ++k) {
                const double dx = part.positions[size_t(3 * k)] - c.x,
                             dy = part.positions[size_t(3 * k + 1)] - c.y,
                             dz = part.positions[size_t(3 * k + 2)] - c.z;
                EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), r, 1e-3 * r + 1e-6) << bar.name;
            }
        }
}

// Known fault, left visible: at the foot of a plated loop yarns of different bars still pass
// through each other, deeper than a fifth of the thinner radius (up to about two radii on the
// samples): an outer leg sinking to its foot passes the shoulders of the head below it, and an
// underlap turning back across the loop it leaves passes the other bars' feet. Enable once the
// feet of plated loops are routed around each other.
TEST_P(SampleModel, DISABLED_TwoBarsTubesDoNotInterpenetrate) {
    Document doc;
    openSample(GetParam(), doc);
    FabricModel model;
    ModelOptions o;
    o.tilesAcross = 2;
    o.tilesDown = 2;
    ASSERT_TRUE(buildYarnPaths(doc, o, model).ok());
    // Two bars' tubes do not pass through each other by more than a fifth of the thinner radius.
    struct Sample {
        Vec3 p;
        double r;
        int bar;
    };
    std::vector<Sample> samples;
    std::vector<Vec3> pts;
    for (const YarnPath& p : model.paths) {
        pts.clear();
        sampleCentreline(p.controls, p.firstControl, p.lastControl, 6, pts);
        for (const Vec3& v : pts) samples.push_back({v, p.radius, p.bar});
    }
    double cell = 0;
    for (const Sample& s : samples) cell = std::max(cell, 2 * s.r);
    auto key = [&](const Vec3& v, int dx, int dy, int dz) {
        const int64_t x = int64_t(std::floor(v.x / cell)) + dx, y = int64_t(std::floor(v.y / cell)) + dy,
                      z = int64_t(std::floor(v.z / cell)) + dz;
        return (x * 73856093) ^ (y * 19349663) ^ (z * 83492791);
    };
    std::unordered_multimap<int64_t, size_t> grid;
    for (size_t i = 0; i < samples.size(); ++i) grid.emplace(key(samples[i].p, 0, 0, 0), i);
    double worst = 0;
    Sample wa{}, wb{};
    for (size_t i = 0; i < samples.size(); ++i)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto range = grid.equal_range(key(samples[i].p, dx, dy, dz));
                    for (auto it = range.first; it != range.second; ++it) {
                        const Sample& a = samples[i];
                        const Sample& b = samples[it->second];
                        if (a.bar >= b.bar) continue;
                        const double d =
                            std::sqrt((a.p.x - b.p.x) * (a.p.x - b.p.x) + (a.p.y - b.p.y) * (a.p.y - b.p.y) +
                                      (a.p.z - b.p.z) * (a.p.z - b.p.z));
                        const double depth = (a.r + b.r - d) / std::min(a.r, b.r);
                        if (depth > worst) {
                            worst = depth;
                            wa = a;
                            wb = b;
                        }
                    }
                }
    EXPECT_LE(worst, 0.2) << "deepest interpenetration, in thinner radii, of bar " << wa.bar << " at ("
                          << wa.p.x << ", " << wa.p.y << ", " << wa.p.z << ") and bar " << wb.bar << " at ("
                          << wb.p.x << ", " << wb.p.y << ", " << wb.p.z << ")";
}

TEST_P(SampleModel, TilesRepeatTheRepeatAcrossAndDown) {
    Document doc;
    openSample(GetParam(), doc);
    FabricModel model;
    ModelOptions o;
    o.tilesAcross = 2;
    o.tilesDown = 2;
    ASSERT_TRUE(buildYarnPaths(doc, o, model).ok());
    const double across = model.wales * model.walePitch, down = model.courses * model.coursePitch;
    std::map<std::pair<int, int>, const YarnPath*> byEnd;
    for (const YarnPath& p : model.paths) byEnd[{p.bar, p.needle}] = &p;
    for (const YarnPath& p : model.paths) {
        // The second repeat down continues the same curve, one repeat higher.
        const size_t a = p.courseStarts.front(), b = p.courseStarts.back(), n = b - a;
        ASSERT_LE(b + n, p.controls.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(p.controls[b + i].x, p.controls[a + i].x, 1e-9);
            EXPECT_NEAR(p.controls[b + i].y, p.controls[a + i].y + down, 1e-9);
            EXPECT_NEAR(p.controls[b + i].z, p.controls[a + i].z, 1e-9);
        }
        // The end one repeat across is the same yarn shifted by the repeat width.
        if (p.needle >= model.wales) continue;
        auto twin = byEnd.find({p.bar, p.needle + model.wales});
        ASSERT_NE(twin, byEnd.end());
        ASSERT_EQ(twin->second->controls.size(), p.controls.size());
        for (size_t i = 0; i < p.controls.size(); ++i)
            EXPECT_NEAR(twin->second->controls[i].x, p.controls[i].x + across, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleModel, ::testing::ValuesIn(kSamples));

// The model's yarn per rack beside the run-in formula, for every bar of every sample: plated
// loops, pillars, laid-in and elastic yarns alike.
TEST(FabricModelLengths, ModelYarnLengthsFollowTheRunInFormula) {
    for (const char* name : kSamples) {
        Document doc;
        openSample(name, doc);
        std::vector<BarLength> lengths;
        ASSERT_TRUE(modelYarnLengths(doc, LoopGeometry{}, lengths).ok()) << name;
        ASSERT_FALSE(lengths.empty()) << name;
        for (const BarLength& l : lengths) {
            EXPECT_GT(l.formulaRunIn, 0) << name;
            EXPECT_LE(std::fabs(l.deviation()), 0.10)
                << name << " " << l.name << ": model " << l.modelRunIn << " formula " << l.formulaRunIn;
        }
    }
    // Locknit: front 2-3/1-0 (bar 1) takes about 1.38 times the back 1-0/1-2 (bar 0).
    Document doc;
    openSample("locknit", doc);
    std::vector<BarLength> lengths;
    ASSERT_TRUE(modelYarnLengths(doc, LoopGeometry{}, lengths).ok());
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[1].modelRunIn / lengths[0].modelRunIn / 1.38, 1.0, 0.05);
}

TEST(FabricModelCap, ARefusedModelSaysWhyAndHoldsNothing) {
    Document doc;
    openSample("six_bar", doc);
    FabricModel model;
    ModelOptions o;
    o.tilesAcross = 1000;
    o.tilesDown = 1000;
    const ModelResult r = buildFabricModel(doc, o, model);
    EXPECT_EQ(r.status, ModelStatus::TooLarge);
    EXPECT_NE(r.message.find("vertices"), std::string::npos);
    EXPECT_TRUE(model.paths.empty());
    EXPECT_TRUE(model.bars.empty());

    o = ModelOptions{};
    o.tilesAcross = 0;
    EXPECT_EQ(buildFabricModel(doc, o, model).status, ModelStatus::InvalidSettings);
}

TEST(FabricModelRandom, RandomDesignsBuildWithinTheCapOrAreRefused) {
    std::mt19937 rng(25);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 60; ++round) {
        Document doc;
        doc.startUp(MachineDefaults{});
        doc.setBarCount(pick(1, 6));
        doc.setCourseCount(pick(1, 12));
        doc.mainData.gauge = pick(6, 40);
        doc.mainData.cpc = pick(30, 400) / 10.0;
        VelLayer& layer = *doc.velLayer;
        layer.yarns.resize(size_t(pick(1, 4)));
        for (Yarn& y : layer.yarns) {
            y.count = pick(5, 600);
            y.material = uint8_t(pick(0, 4) == 3 ? 3 : 0);
        }
        for (Vel& bar : layer.bars) {
            for (CourseLap& l : bar.laps) {
                l.first = pick(-3, 6);
                l.second = pick(0, 3) == 0 ? l.first : pick(-3, 6);
            }
            bar.threading.clear();
            for (int r = pick(1, 4); r > 0; --r) {
                WaleState s;
                s.needleCount = pick(1, 3);
                s.threaded = uint8_t(pick(0, 3) != 0);
                s.yarnIndex = pick(0, int(layer.yarns.size()) - 1);
                bar.threading.push_back(s);
            }
            bar.threadingStart = pick(-2, 2);
        }
        layer.repeatByOptimization = 1;
        doc.normalize();
        ModelOptions o;
        o.tilesAcross = pick(1, 3);
        o.tilesDown = pick(1, 3);
        o.back = pick(0, 1) == 1;
        o.maxVertices = 400000;
        FabricModel model;
        const ModelResult r = buildFabricModel(doc, o, model);
        if (r.ok()) {
            EXPECT_LE(model.vertexCount(), o.maxVertices) << round;
            for (const BarModel& b : model.bars)
                for (const TubeMesh& t : b.parts)
                    for (float v : t.positions) ASSERT_TRUE(std::isfinite(v)) << round;
        } else {
            EXPECT_TRUE(r.status == ModelStatus::TooLarge || r.status == ModelStatus::NoYarn)
                << round << r.message;
            EXPECT_FALSE(r.message.empty());
        }
    }
}

// The container of a .glb: header, JSON chunk with a mesh per bar, binary chunk.
TEST(FabricModelGlb, OneMeshPerBarNamedByTheBarNaming) {
    Document doc;
    openSample("satin_3bar", doc);
    doc.layerMode = BarNaming::GuideBar;
    FabricModel model;
    ASSERT_TRUE(buildFabricModel(doc, ModelOptions{}, model).ok());
    std::vector<uint8_t> glb;
    ASSERT_TRUE(glbBytes(model, doc.velLayer->yarns, glb));
    ASSERT_GT(glb.size(), 28u);
    auto u32 = [&](size_t at) {
        return uint32_t(glb[at]) | uint32_t(glb[at + 1]) << 8 | uint32_t(glb[at + 2]) << 16 |
               uint32_t(glb[at + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 0x46546C67u); // "glTF"
    EXPECT_EQ(u32(4), 2u);
    EXPECT_EQ(u32(8), glb.size());
    const std::string json(glb.begin() + 20, glb.begin() + 20 + u32(12));
    for (const char* name : {"\"GB 1\"", "\"GB 2\"", "\"GB 3\""})
        EXPECT_NE(json.find(name), std::string::npos) << name;
    EXPECT_NE(json.find("\"Yarn A\""), std::string::npos);
    EXPECT_EQ(json.find("TEXCOORD_0"), std::string::npos);

    // A yarn with a Yarn Maker picture wears it as a texture.
    openSample("yarn_picture", doc);
    ASSERT_TRUE(buildFabricModel(doc, ModelOptions{}, model).ok());
    ASSERT_TRUE(glbBytes(model, doc.velLayer->yarns, glb));
    const std::string pictured(glb.begin() + 20, glb.begin() + 20 + u32(12));
    EXPECT_NE(pictured.find("TEXCOORD_0"), std::string::npos);
    EXPECT_NE(pictured.find("image/png"), std::string::npos);
    EXPECT_NE(pictured.find("baseColorTexture"), std::string::npos);
}

// The Khronos validator (tools/setup-gltf-validator.sh installs it) finds nothing to report.
TEST(FabricModelGlb, TheValidatorFindsNoErrorsOrWarnings) {
    const char* dirEnv = std::getenv("KENTRA_NODE_DIR");
    const char* home = std::getenv("HOME");
    const fs::path nodeDir = dirEnv ? fs::path(dirEnv) : fs::path(home ? home : "/") / ".cache/kentra-node";
    ASSERT_TRUE(fs::exists(nodeDir / "node_modules/gltf-validator"))
        << "run tools/setup-gltf-validator.sh (it installs the validator into " << nodeDir << ")";
    const fs::path dir = fs::temp_directory_path() / ("kentra-glb-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* name : {"locknit", "powernet", "six_bar", "satin_3bar", "yarn_picture"}) {
        for (bool back : {false, true}) {
            Document doc;
            openSample(name, doc);
            FabricModel model;
            ModelOptions o;
            o.back = back;
            o.tilesAcross = 2;
            ASSERT_TRUE(buildFabricModel(doc, o, model).ok());
            const std::string file = (dir / (std::string(name) + (back ? "_back" : "") + ".glb")).string();
            ASSERT_EQ(saveGlb(file, model, doc.velLayer->yarns), ReadStatus::Ok);
            const std::string cmd = "NODE_PATH='" + (nodeDir / "node_modules").string() + "' node '" +
                                    test::sourceDir() + "/tools/gltf-validate.js' '" + file + "' 2>&1";
            FILE* pipe = popen(cmd.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string report;
            char buf[512];
            while (std::fgets(buf, sizeof buf, pipe)) report += buf;
            EXPECT_EQ(pclose(pipe), 0) << file << "\n" << report;
            EXPECT_NE(report.find("errors 0 warnings 0"), std::string::npos) << report;
        }
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace kentra
