/*
 * Turns a fabric model into OpenGL buffers and draws them with one of five shader programs.
 * initialize, with a context current, compiles a flat program and four lit variants. upload copies
 * each bar's tube meshes into parts: one interleaved vertex buffer and one index buffer per mesh,
 * plus a texture when the yarn has a usable picture. draw clears the bound framebuffer, sets depth
 * testing and hands each part of a shown bar to the program that the style, the picture and the
 * yarns' thickness on screen call for. Every GL call needs the same context current, and upload,
 * draw and release do nothing until initialize has succeeded.
 */
#include "ui/fabric3d/fabric_renderer.h"

#include "core/yarn/yarn.h"

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <string>

namespace kentra::ui {

namespace {

// GLSL 1.10 and GLSL ES 1.00 alike: no version line, attributes and varyings. Built in four
// variants: lit at every pixel (PER_PIXEL) or at the tube's corners, with the yarn's picture
// (PICTURE) or its colour. The light comes over the viewer's shoulder and the view is seen
// straight on (the field of view is narrow): a key light, a little ambient, a darker rim and a
// soft highlight, as a yarn under a lamp looks.
const char* const kLight = R"(
uniform vec3 uToEye;
uniform vec3 uToLight;
uniform vec3 uHighlight;
vec2 light(vec3 n) {
    n = normalize(n);
    float facing = dot(n, uToEye);
    if (facing < 0.0) {
        n = -n;
        facing = -facing;
    }
    float diffuse = max(dot(n, uToLight), 0.0);
    float rim = 1.0 - facing;
    float spec = pow(max(dot(n, uHighlight), 0.0), 24.0);
    return vec2((0.25 + 0.75 * diffuse) * (1.0 - 0.35 * rim * rim), 0.18 * spec);
}
)";

// Without PER_PIXEL the light is worked out here for each vertex and interpolated as vLight. With
// it, the normal is passed on and lit in the fragment shader. Normals are used as they come, in
// the model's frame, which is why drawParts turns the light directions into that frame.
const char* const kLitVertex = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
uniform mat4 uMvp;
#ifdef PICTURE
attribute vec2 aUv;
varying vec2 vUv;
#endif
#ifdef PER_PIXEL
varying vec3 vNormal;
#else
varying vec2 vLight;
#endif
void main() {
#ifdef PER_PIXEL
    vNormal = aNormal;
#else
    vLight = light(aNormal);
#endif
#ifdef PICTURE
    vUv = aUv;
#endif
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

const char* const kLitFragment = R"(
uniform vec3 uColour;
#ifdef PICTURE
uniform sampler2D uPicture;
varying vec2 vUv;
#endif
#ifdef PER_PIXEL
varying vec3 vNormal;
#else
varying vec2 vLight;
#endif
void main() {
    vec3 base = uColour;
#ifdef PICTURE
    base = texture2D(uPicture, vUv).rgb;
#endif
#ifdef PER_PIXEL
    vec2 k = light(vNormal);
#else
    vec2 k = vLight;
#endif
    gl_FragColor = vec4(base * k.x + vec3(k.y), 1.0);
}
)";

// GLSL ES fragment shaders have no default float precision. On desktop GL, GL_ES is undefined and
// the line vanishes. initialize puts it after the defines and before kLight, whose uniforms and
// function both stages use.
const char* const kPrecision = "#ifdef GL_ES\nprecision mediump float;\n#endif\n";

// Unlit drawing needs positions only: one colour for the whole part, with no normals and no
// texture.
const char* const kFlatVertex = R"(
attribute vec3 aPos;
uniform mat4 uMvp;
void main() {
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

const char* const kFlatFragment = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform vec3 uColour;
void main() {
    gl_FragColor = vec4(uColour, 1.0);
}
)";

// Fixed attribute slots, bound by name before each link in build, so drawParts can point the same
// slot numbers at the buffers whichever program is in use.
enum Attribute : GLuint { aPos = 0, aNormal = 1, aUv = 2 };

// Reads the 0x00BBGGRR layout of FabricStyle, with red in the low byte. 0xC0C0C0 gives 192 / 255,
// about 0.75, in each channel, and 0x0000FF gives (1, 0, 0).
std::array<float, 3> colourOf(uint32_t c) {
    return {float(c & 0xFF) / 255.0f, float(c >> 8 & 0xFF) / 255.0f, float(c >> 16 & 0xFF) / 255.0f};
}

// The picture counts only when flagged, at least one column wide, and holding w * kYarnImageRows
// pixels of three bytes each. A shorter buffer counts as no picture, so the texture upload never
// reads past its end.
bool hasPicture(const Yarn& y) {
    const int w = y.imageWidth();
    return y.hasImage && w > 0 && y.image.size() >= size_t(w) * 3 * kYarnImageRows;
}

} // namespace

FabricRenderer::~FabricRenderer() {
    // The owner releases with its context current; without one the objects go with the context.
}

// Compiles both stages and links them into program. On any failure, every shader made so far is
// deleted, program is left at 0 after a failed link, and false comes back. The shaders are deleted
// right after linking because the linked program no longer needs them.
bool FabricRenderer::build(uint32_t& program, const char* vertex, const char* fragment) {
    auto shader = [this](GLenum kind, const char* source) -> GLuint {
        const GLuint s = glCreateShader(kind);
        if (!s) return 0;
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    const GLuint vs = shader(GL_VERTEX_SHADER, vertex);
    const GLuint fs = shader(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations only take effect when bound before glLinkProgram.
    glBindAttribLocation(program, aPos, "aPos");
    glBindAttribLocation(program, aNormal, "aNormal");
    glBindAttribLocation(program, aUv, "aUv");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        program = 0;
        return false;
    }
    return true;
}

bool FabricRenderer::initialize() {
    // Once it has succeeded, further calls return at once.
    if (ready_) return true;
    // QOpenGLFunctions resolves its entry points from the current context, so nothing can be built
    // without one.
    if (!QOpenGLContext::currentContext()) return false;
    initializeOpenGLFunctions();
    ready_ = build(flatProgram_, kFlatVertex, kFlatFragment);
    // ready_ && build(...) skips the remaining builds once one has failed, so ready_ ends true
    // only when all five programs linked. The variant perPixel = 1, picture = 0 gets "#define
    // PER_PIXEL", the precision line, kLight and then the shader body, in that order.
    for (int perPixel = 0; perPixel < 2; ++perPixel)
        for (int picture = 0; picture < 2; ++picture) {
            const std::string defines = std::string(perPixel ? "#define PER_PIXEL\n" : "") +
                                        (picture ? "#define PICTURE\n" : "") + kPrecision + kLight;
            const std::string vertex = defines + kLitVertex, fragment = defines + kLitFragment;
            ready_ = ready_ && build(litPrograms_[perPixel][picture], vertex.c_str(), fragment.c_str());
        }
    return ready_;
}

void FabricRenderer::release() {
    // Without a successful initialize the GL functions were never resolved, so nothing is touched.
    // Clearing parts_ means a second call frees nothing again.
    if (!ready_) return;
    for (Part& p : parts_) {
        glDeleteBuffers(1, &p.vertexBuffer);
        glDeleteBuffers(1, &p.indexBuffer);
        if (p.texture) glDeleteTextures(1, &p.texture);
    }
    parts_.clear();
    triangles_ = 0;
}

void FabricRenderer::upload(const FabricModel& model, const std::vector<Yarn>& yarns) {
    // Old parts are freed first, so the buffers always belong to the model of the latest call.
    if (!ready_) return;
    for (Part& p : parts_) {
        glDeleteBuffers(1, &p.vertexBuffer);
        glDeleteBuffers(1, &p.indexBuffer);
        if (p.texture) glDeleteTextures(1, &p.texture);
    }
    parts_.clear();
    triangles_ = 0;
    // Counted on every call while ready, also for a model that yields no parts.
    ++uploads_;
    thickest_ = 0;
    // thickest_ later decides in draw whether lighting runs for each pixel.
    for (const YarnPath& p : model.paths) thickest_ = std::max(thickest_, p.radius);
    std::vector<float> interleaved;
    for (const BarModel& bar : model.bars)
        for (const TubeMesh& t : bar.parts) {
            const size_t n = t.positions.size() / 3;
            // A mesh without vertices or indices, or whose normals don't pair up with its
            // positions, is left out rather than drawn from short buffers.
            if (n == 0 || t.indices.empty() || t.normals.size() != t.positions.size()) continue;
            Part p;
            p.bar = bar.bar;
            const bool yarnKnown = t.yarnIndex >= 0 && size_t(t.yarnIndex) < yarns.size();
            const Yarn* yarn = yarnKnown ? &yarns[size_t(t.yarnIndex)] : nullptr;
            // A yarn index outside the yarn list falls back to light grey.
            p.colour = colourOf(yarn ? uint32_t(yarn->color) : 0xC0C0C0u);
            const bool textured = yarn && hasPicture(*yarn) && t.texcoords.size() == 2 * n;
            // Example: 100 vertices with a picture take 800 floats, (x, y, z, nx, ny, nz, u, v)
            // each; without a picture they take 600.
            p.stride = textured ? 8 : 6;
            // interleaved is reused from part to part; each part fills and sends exactly n *
            // stride floats.
            interleaved.resize(n * size_t(p.stride));
            for (size_t i = 0; i < n; ++i) {
                float* v = interleaved.data() + i * size_t(p.stride);
                std::copy_n(t.positions.data() + 3 * i, 3, v);
                std::copy_n(t.normals.data() + 3 * i, 3, v + 3);
                if (textured) std::copy_n(t.texcoords.data() + 2 * i, 2, v + 6);
            }
            glGenBuffers(1, &p.vertexBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, p.vertexBuffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                         GL_STATIC_DRAW);
            glGenBuffers(1, &p.indexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(t.indices.size() * sizeof(uint32_t)),
                         t.indices.data(), GL_STATIC_DRAW);
            p.indexCount = int32_t(t.indices.size());
            if (textured) {
                // The picture's columns run along the yarn, its rows round it: blue-green-red rows
                // as the yarn keeps them, turned into red-green-blue for the texture.
                const int w = yarn->imageWidth();
                std::vector<uint8_t> rgb(size_t(w) * kYarnImageRows * 3);
                // Swaps the first and third byte of every pixel; the bound on i stops the loop
                // before an incomplete last triple.
                for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
                    rgb[i] = yarn->image[i + 2];
                    rgb[i + 1] = yarn->image[i + 1];
                    rgb[i + 2] = yarn->image[i];
                }
                glGenTextures(1, &p.texture);
                glBindTexture(GL_TEXTURE_2D, p.texture);
                // A row is w * 3 bytes, which is not always a multiple of the default 4-byte
                // alignment: with w = 5 a row is 15 bytes.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, kYarnImageRows, 0, GL_RGB, GL_UNSIGNED_BYTE,
                             rgb.data());
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                // Repeating lets texture coordinates beyond 1 tile the picture along and round the
                // yarn.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            triangles_ += p.indexCount / 3;
            parts_.push_back(p);
        }
    // Leaves no buffer bound in the shared context for whatever draws next.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Draws every part of a shown bar. Programs are switched, and their uniforms set, only when the
// program changes from one part to the next. At the end the default bindings are restored.
void FabricRenderer::drawParts(bool lit, bool perPixel, const Mat4& mvp, const Mat4& view,
                               const FabricStyle& style) {
    // Directions in the view (towards the eye, a key light over the viewer's shoulder, and the
    // half-way vector of the highlight) turned back into the model's frame by the view's rotation.
    auto toModel = [&view](double x, double y, double z) {
        const double n = std::sqrt(x * x + y * y + z * z);
        std::array<float, 3> out{};
        for (int c = 0; c < 3; ++c)
            out[size_t(c)] = float((view(0, c) * x + view(1, c) * y + view(2, c) * z) / n);
        return out;
    };
    // (0.3, 0.47, 0.83) has length 1.0 to two decimals, so highlight = toLight + toEye = (0.3,
    // 0.47, 1.83), the half-way vector before normalising.
    const std::array<float, 3> toEye = toModel(0, 0, 1), toLight = toModel(0.3, 0.47, 0.83),
                               highlight = toModel(0.3, 0.47, 1.83);
    uint32_t current = 0;
    GLint colour = -1;
    for (const Part& p : parts_) {
        // barShown covers bars 0 to 5; a part with a bar number outside that range is always
        // drawn.
        if (p.bar >= 0 && p.bar < 6 && !style.barShown[size_t(p.bar)]) continue;
        const bool pictured = lit && p.texture != 0;
        // perPixel and pictured pick one of the four lit variants. A part without a texture uses
        // the colour variant, even right after a pictured part.
        const uint32_t program = lit ? litPrograms_[perPixel][pictured] : flatProgram_;
        if (program != current) {
            current = program;
            glUseProgram(program);
            glUniformMatrix4fv(glGetUniformLocation(program, "uMvp"), 1, GL_FALSE, mvp.m.data());
            if (lit) {
                // The light's directions in the model's own frame: the normals need no turning.
                glUniform3fv(glGetUniformLocation(program, "uToEye"), 1, toEye.data());
                glUniform3fv(glGetUniformLocation(program, "uToLight"), 1, toLight.data());
                glUniform3fv(glGetUniformLocation(program, "uHighlight"), 1, highlight.data());
            }
            if (pictured) glUniform1i(glGetUniformLocation(program, "uPicture"), 0);
            // Looked up once per program switch and reused for the parts that follow with the same
            // program. A pictured program can report -1 for uColour because the picture overwrites
            // the colour, hence the check below.
            colour = glGetUniformLocation(program, "uColour");
        }
        if (colour >= 0) glUniform3f(colour, p.colour[0], p.colour[1], p.colour[2]);
        glBindBuffer(GL_ARRAY_BUFFER, p.vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.indexBuffer);
        const GLsizei stride = GLsizei(p.stride * sizeof(float));
        glEnableVertexAttribArray(aPos);
        glVertexAttribPointer(aPos, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        if (lit) {
            glEnableVertexAttribArray(aNormal);
            glVertexAttribPointer(aNormal, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(3 * sizeof(float)));
        } else {
            // An array left enabled by an earlier part would be read from this part's buffer at
            // offsets that don't exist in it.
            glDisableVertexAttribArray(aNormal);
        }
        if (pictured) {
            glEnableVertexAttribArray(aUv);
            glVertexAttribPointer(aUv, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(6 * sizeof(float)));
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, p.texture);
        } else {
            glDisableVertexAttribArray(aUv);
        }
        glDrawElements(GL_TRIANGLES, p.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    // Returns the attribute arrays, buffers, texture and program to their defaults for other
    // drawing in the same context.
    glDisableVertexAttribArray(aPos);
    glDisableVertexAttribArray(aNormal);
    glDisableVertexAttribArray(aUv);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void FabricRenderer::draw(const OrbitCamera& camera, int width, int height, const FabricStyle& style) {
    // Does nothing before a successful initialize, not even the clear.
    if (!ready_) return;
    glViewport(0, 0, width, height);
    const std::array<float, 3> bg = colourOf(style.background);
    glClearColor(bg[0], bg[1], bg[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Tubes are closed only along their length: their open ends show the inside, so no culling.
    glDisable(GL_CULL_FACE);
    // A zero-sized surface counts as 1 pixel: a width of 800 and a height of 0 give an aspect of
    // 800.
    const double aspect = double(std::max(width, 1)) / double(std::max(height, 1));
    const Mat4 view = camera.view();
    const Mat4 mvp = camera.projection(aspect) * view;
    // Thin yarns on screen are lit at their corners: lighting every pixel would cost much and show
    // nothing more.
    const bool perPixel = perPixelLightingForView(2 * thickest_ * camera.pixelsPerMm(height));
    // perPixel comes from the thickest yarn's diameter on screen: a radius of 0.1 mm at 20 pixels
    // per mm gives 2 * 0.1 * 20 = 4 pixels.
    drawParts(style.lit, perPixel, mvp, view, style);
}

} // namespace kentra::ui
