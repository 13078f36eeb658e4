/*
 * Builds a binary glTF 2.0 scene from a fabric model. Each guide bar with at least one usable tube
 * part becomes one mesh and one node of a single scene, and each part becomes one triangle
 * primitive. Positions, normals, texcoords, indices and PNG pictures are all appended to one
 * shared buffer through BufferBuilder, whose returned view indices are what accessors and images
 * point at. Materials are built once per yarn index and cached, so parts of the same yarn share a
 * material and its texture. tinygltf then serialises the model to GLB bytes in memory, which
 * saveGlb hands to an atomic file save.
 */
#include "core/fabric3d/gltf_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

#include <tiny_gltf.h>

#include "core/fabric3d/fabric_model.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/io/file_io.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_list.h"

namespace kentra {

namespace {

// Fabric positions are millimetres and glTF wants metres, so 2.5 mm is written as 0.0025.
constexpr double kMetresPerMm = 0.001;

// glTF colour factors are linear; yarn colours are sRGB bytes.
double linearOf(int byte) {
    const double c = byte / 255.0;
    // The sRGB decoding curve: a straight segment near black and a 2.4 power above it. For byte
    // 128, c ≈ 0.502 and the result is about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Appends to buffer 0 of the given model, which the constructor adds; every view it makes points
// at that buffer.
class BufferBuilder {
public:
    explicit BufferBuilder(tinygltf::Model& m) : m_(m) { m_.buffers.emplace_back(); }
    // A tightly packed view of the bytes; returns its index.
    int view(const void* data, size_t bytes, int target) {
        auto& buf = m_.buffers[0].data;
        // Zero-pads the buffer to a multiple of 4 before each view so float and uint32 accessors
        // start aligned; a 13-byte PNG leaves 13 bytes, padded to 16 before the next view.
        buf.resize((buf.size() + 3) / 4 * 4, 0);
        tinygltf::BufferView v;
        v.buffer = 0;
        // The offset is read after padding, so it is always a multiple of 4.
        v.byteOffset = buf.size();
        v.byteLength = bytes;
        // Callers pass 0 for picture bytes and the array or element-array target for vertex and
        // index data.
        v.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        buf.insert(buf.end(), p, p + bytes);
        m_.bufferViews.push_back(v);
        return int(m_.bufferViews.size() - 1);
    }

private:
    tinygltf::Model& m_;
};

// The yarn's Yarn Maker picture as a PNG texture that repeats along the yarn; -1 when it cannot
// be encoded.
int pictureTexture(tinygltf::Model& m, BufferBuilder& buffers, const Yarn& yarn) {
    const int w = yarn.imageWidth();
    TCorvanBitmap pic;
    // No picture width or no bitmap means no texture, and the caller keeps the plain yarn colour.
    if (w <= 0 || !pic.Create(w, kYarnImageRows, nullptr, 24)) return -1;
    for (int y = 0; y < kYarnImageRows; ++y)
        std::memcpy(pic.scanLine(y), yarn.image.data() + size_t(y) * size_t(w) * 3, size_t(w) * 3);
    std::vector<uint8_t> png;
    if (!encodePng(pic, png)) return -1;
    tinygltf::Image image;
    // The PNG is stored inside the shared buffer, so the GLB needs no external image file.
    image.bufferView = buffers.view(png.data(), png.size(), 0);
    image.mimeType = "image/png";
    m.images.push_back(image);
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    // Repeat wrapping in both directions makes texcoords beyond 0..1 tile the picture along the
    // yarn.
    sampler.wrapS = TINYGLTF_TEXTURE_WRAP_REPEAT;
    sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
    m.samplers.push_back(sampler);
    tinygltf::Texture texture;
    texture.sampler = int(m.samplers.size() - 1);
    texture.source = int(m.images.size() - 1);
    m.textures.push_back(texture);
    // Each call adds its own image, sampler and texture. The material cache means this runs at
    // most once per yarn index.
    return int(m.textures.size() - 1);
}

} // namespace

bool glbBytes(const FabricModel& fabric, const std::vector<Yarn>& yarns, std::vector<uint8_t>& out) {
    // Cleared first, and only filled at the very end, so every false return leaves it empty.
    out.clear();
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "Kentra";
    BufferBuilder buffers(m);
    // Yarn index to material index: a yarn's material, texture included, is decided by the first
    // part that uses it.
    std::map<int, int> materialOfYarn;
    tinygltf::Scene scene;
    scene.name = "Fabric";
    // Reused for every part; each view call copies its bytes into the buffer before the next part
    // overwrites it.
    std::vector<float> scaled;
    for (const BarModel& bar : fabric.bars) {
        tinygltf::Mesh mesh;
        mesh.name = bar.name;
        for (const TubeMesh& part : bar.parts) {
            // Parts without triangles or vertices create neither a material nor accessors.
            if (part.indices.empty() || part.positions.empty()) continue;
            auto mat = materialOfYarn.find(part.yarnIndex);
            if (mat == materialOfYarn.end()) {
                tinygltf::Material material;
                const bool known = part.yarnIndex >= 0 && part.yarnIndex < int(yarns.size());
                // An index outside the yarn list gets white and is never textured.
                const uint32_t colour = known ? uint32_t(yarns[size_t(part.yarnIndex)].color) : 0xFFFFFFu;
                // Only the letter: yarn names are code-page bytes, and glTF names are UTF-8.
                material.name = "Yarn " + yarnListRowLetter(part.yarnIndex + 1);
                // Red sits in the low byte, then green, then blue: 0x0000FF gives the factor {1,
                // 0, 0, 1}.
                material.pbrMetallicRoughness.baseColorFactor = {linearOf(colour & 0xFF),
                                                                 linearOf((colour >> 8) & 0xFF),
                                                                 linearOf((colour >> 16) & 0xFF), 1.0};
                // A texture is tried only when this first part has texcoords; later parts of the
                // same yarn reuse whatever was decided here.
                if (!part.texcoords.empty() && known) {
                    const int texture = pictureTexture(m, buffers, yarns[size_t(part.yarnIndex)]);
                    if (texture >= 0) {
                        // The picture carries the colour.
                        material.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
                        material.pbrMetallicRoughness.baseColorTexture.index = texture;
                    }
                }
                material.pbrMetallicRoughness.metallicFactor = 0.0;
                material.pbrMetallicRoughness.roughnessFactor = 0.8;
                m.materials.push_back(material);
                mat = materialOfYarn.emplace(part.yarnIndex, int(m.materials.size() - 1)).first;
            }
            // Positions are flat x, y, z triples.
            const size_t vertices = part.positions.size() / 3;
            scaled.resize(part.positions.size());
            // Starting from the extremes lets the first vertex set both bounds; glTF requires min
            // and max on POSITION accessors.
            std::vector<double> lo(3, std::numeric_limits<double>::max()),
                hi(3, std::numeric_limits<double>::lowest());
            for (size_t i = 0; i < scaled.size(); ++i) {
                // Bounds are taken from the float values actually written, so they match the
                // stored data exactly.
                scaled[i] = float(part.positions[i] * kMetresPerMm);
                lo[i % 3] = std::min(lo[i % 3], double(scaled[i]));
                hi[i % 3] = std::max(hi[i % 3], double(scaled[i]));
            }
            tinygltf::Accessor pos;
            pos.bufferView =
                buffers.view(scaled.data(), scaled.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
            pos.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
            pos.count = vertices;
            pos.type = TINYGLTF_TYPE_VEC3;
            pos.minValues = lo;
            pos.maxValues = hi;
            m.accessors.push_back(pos);
            const int posIndex = int(m.accessors.size() - 1);

            tinygltf::Accessor nrm;
            nrm.bufferView = buffers.view(part.normals.data(), part.normals.size() * sizeof(float),
                                          TINYGLTF_TARGET_ARRAY_BUFFER);
            nrm.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
            // The normal count comes from the normals array itself, not from the vertex count.
            nrm.count = part.normals.size() / 3;
            nrm.type = TINYGLTF_TYPE_VEC3;
            m.accessors.push_back(nrm);
            const int nrmIndex = int(m.accessors.size() - 1);

            int uvIndex = -1;
            // UVs are written only when there are exactly two per vertex; any other count drops
            // them.
            if (part.texcoords.size() == 2 * vertices) {
                tinygltf::Accessor uv;
                uv.bufferView = buffers.view(part.texcoords.data(), part.texcoords.size() * sizeof(float),
                                             TINYGLTF_TARGET_ARRAY_BUFFER);
                uv.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
                uv.count = vertices;
                uv.type = TINYGLTF_TYPE_VEC2;
                m.accessors.push_back(uv);
                uvIndex = int(m.accessors.size() - 1);
            }

            tinygltf::Accessor idx;
            idx.bufferView = buffers.view(part.indices.data(), part.indices.size() * sizeof(uint32_t),
                                          TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            idx.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            idx.count = part.indices.size();
            idx.type = TINYGLTF_TYPE_SCALAR;
            m.accessors.push_back(idx);

            tinygltf::Primitive prim;
            prim.attributes["POSITION"] = posIndex;
            prim.attributes["NORMAL"] = nrmIndex;
            // UVs are attached only when this yarn's material actually ended up textured.
            if (uvIndex >= 0 &&
                m.materials[size_t(mat->second)].pbrMetallicRoughness.baseColorTexture.index >= 0)
                prim.attributes["TEXCOORD_0"] = uvIndex;
            // The index accessor was pushed last.
            prim.indices = int(m.accessors.size() - 1);
            prim.material = mat->second;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            mesh.primitives.push_back(prim);
        }
        // A bar whose parts were all skipped adds no mesh and no node.
        if (mesh.primitives.empty()) continue;
        m.meshes.push_back(mesh);
        tinygltf::Node node;
        node.name = bar.name;
        node.mesh = int(m.meshes.size() - 1);
        m.nodes.push_back(node);
        scene.nodes.push_back(int(m.nodes.size() - 1));
    }
    // An empty export is refused before anything is serialised.
    if (m.meshes.empty()) return false;
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    std::ostringstream stream;
    // No pretty printing, binary output.
    if (!writer.WriteGltfSceneToStream(&m, stream, false, true)) return false;
    const std::string bytes = stream.str();
    out.assign(bytes.begin(), bytes.end());
    // Also false when the writer produced no bytes.
    return !out.empty();
}

ReadStatus saveGlb(const std::string& path, const FabricModel& model, const std::vector<Yarn>& yarns) {
    std::vector<uint8_t> bytes;
    // A model that cannot be encoded is reported as WriteError without touching the file.
    if (!glbBytes(model, yarns, bytes)) return ReadStatus::WriteError;
    return saveFileAtomic(path, bytes);
}

} // namespace kentra
