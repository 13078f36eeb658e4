#pragma once
// Draws a 3D fabric model with OpenGL 2.1 / OpenGL ES 2.0 calls, so it runs on desktop drivers
// and on Mesa's software renderer alike. The model goes into vertex and index buffers once
// (upload); a frame only binds them and draws.
#include "core/fabric3d/fabric_view.h"

#include <QOpenGLFunctions>
#include <array>
#include <cstdint>
#include <vector>

namespace kentra {
struct Yarn;
}

namespace kentra::ui {

struct FabricStyle {
    uint32_t background = 0x404040; // 0x00BBGGRR
    bool lit = true;                // shaded; unlit draws each yarn in its flat colour
    std::array<bool, 6> barShown{true, true, true, true, true, true};
};

class FabricRenderer : protected QOpenGLFunctions {
public:
    FabricRenderer() = default;
    ~FabricRenderer();
    FabricRenderer(const FabricRenderer&) = delete;
    FabricRenderer& operator=(const FabricRenderer&) = delete;

    // With the context current. False when the shaders cannot be made (no usable OpenGL).
    bool initialize();
    bool ready() const { return ready_; }
    // Replaces the buffers by the model's, with the context current.
    void upload(const FabricModel& model, const std::vector<Yarn>& yarns);
    // Frees every buffer and texture, with the context current (before it goes).
    void release();
    // Clears and draws the model into the bound framebuffer of this size.
    void draw(const OrbitCamera& camera, int width, int height, const FabricStyle& style);

    int64_t triangles() const { return triangles_; }
    // How many models were uploaded: a frame never uploads.
    int uploads() const { return uploads_; }

private:
    struct Part {
        int bar = 0;
        uint32_t vertexBuffer = 0;
        uint32_t indexBuffer = 0;
        uint32_t texture = 0; // the yarn's picture, 0 for a plain colour
        int32_t indexCount = 0;
        int32_t stride = 6; // floats per vertex: position, normal and, with a picture, (u, v)
        std::array<float, 3> colour{};
    };
    bool build(uint32_t& program, const char* vertex, const char* fragment);
    void drawParts(bool lit, bool perPixel, const Mat4& mvp, const Mat4& view, const FabricStyle& style);

    std::vector<Part> parts_;
    uint32_t litPrograms_[2][2] = {}; // [lit at every pixel][with the yarn's picture]
    uint32_t flatProgram_ = 0;
    bool ready_ = false;
    int64_t triangles_ = 0;
    double thickest_ = 0; // mm, the thickest yarn's radius
    int uploads_ = 0;
};

} // namespace kentra::ui
