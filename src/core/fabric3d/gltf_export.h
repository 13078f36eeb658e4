#pragma once
// The 3D model as binary glTF 2.0: a mesh per guide bar named as the bar naming names it, a
// material per yarn, positions in metres.
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/read_status.h"

namespace kentra {

struct FabricModel;
struct Yarn;

// The .glb bytes; false when the model is empty or the writer fails.
bool glbBytes(const FabricModel& model, const std::vector<Yarn>& yarns, std::vector<uint8_t>& out);
// Writes the .glb atomically: a failed save leaves an existing file as it was.
ReadStatus saveGlb(const std::string& path, const FabricModel& model, const std::vector<Yarn>& yarns);

} // namespace kentra
