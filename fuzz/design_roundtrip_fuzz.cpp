// Builds a design from the fuzz bytes (bars, courses, lapping, threading, run-in, flags, yarns with
// images, treatment and a simulation picture), saves it raw or compressed and opens it again: the
// reopened design must save to the same bytes. Mutating saved files rarely gets a valid zlib stream
// through; building the design first reaches the reader's compressed paths every time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/document/design_file.h"

using namespace kentra;

namespace {

void buildDesign(FuzzedDataProvider& in, Document& doc, const MachineDefaults& defaults) {
    doc.startUp(defaults);
    doc.setBarCount(in.ConsumeIntegralInRange(1, kMaxBars));
    doc.setCourseCount(in.ConsumeIntegralInRange(1, 64));
    VelLayer& layer = *doc.velLayer;
    const int yarns = in.ConsumeIntegralInRange(1, 4);
    layer.yarns.clear();
    for (int i = 0; i < yarns; ++i) {
        Yarn y = createDefaultYarn();
        y.color = in.ConsumeIntegral<int32_t>();
        std::string name = in.ConsumeRandomLengthString(32);
        name.resize(strnlen(name.c_str(), name.size()));
        y.name = CodePageText::fromBytes(std::move(name));
        y.count = in.ConsumeFloatingPointInRange(0.0, 5000.0);
        if (in.ConsumeBool()) y.setImage(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 3) * 300));
        layer.yarns.push_back(std::move(y));
    }
    for (Vel& bar : layer.bars) {
        for (CourseLap& l : bar.laps) {
            l.first = in.ConsumeIntegralInRange(-50, 50);
            l.second = in.ConsumeIntegralInRange(-50, 50);
        }
        bar.UpdateTurnPoints();
        bar.threading.clear();
        const int runs = in.ConsumeIntegralInRange(1, 8);
        for (int r = 0; r < runs; ++r) {
            WaleState s;
            s.yarnIndex = in.ConsumeIntegralInRange(0, yarns - 1);
            s.needleCount = in.ConsumeIntegralInRange(1, 40);
            s.threaded = in.ConsumeBool();
            s.mark = in.ConsumeIntegral<uint8_t>();
            bar.threading.push_back(s);
        }
        for (CourseState2& c : bar.courseStates) c.runIn = in.ConsumeIntegralInRange(0, 5000);
        for (uint8_t& f : bar.raiseFlags) f = in.ConsumeBool();
        for (uint8_t& f : bar.forceFlags) f = in.ConsumeBool();
        bar.showLapping = in.ConsumeBool();
    }
    doc.treatment.method = TreatmentSettings::Method(in.ConsumeIntegralInRange(0, 2));
    for (auto& rec : doc.treatment.records)
        for (auto& b : rec) b = in.ConsumeBool();
    // Texts are stored with a terminator: a zero byte inside one cannot come back.
    std::string name = in.ConsumeRandomLengthString(64);
    std::erase(name, '\0');
    doc.mainData.fileName = name;
    if (in.ConsumeBool()) {
        // Runs of repeated bytes compress well, noise does not: both paths of the block.
        const int w = in.ConsumeIntegralInRange(1, 200), h = in.ConsumeIntegralInRange(1, 200);
        TCorvanBitmap pic;
        pic.Create(w, h, nullptr, 24);
        const bool noisy = in.ConsumeBool();
        uint8_t* p = pic.pixels();
        for (size_t i = 0; i < pic.pixelBytes(); ++i)
            p[i] = noisy ? in.ConsumeIntegral<uint8_t>() : uint8_t(i / 97 % 3 * 80);
        doc.simulationImage = std::move(pic);
    }
    doc.normalize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const MachineDefaults defaults;
    Document doc;
    buildDesign(in, doc, defaults);
    const int compression = in.ConsumeBool() ? 2 : 0;
    BinWriter first;
    if (!writeDesign(doc, compression, first)) __builtin_trap();
    Document back;
    back.startUp(defaults);
    const DesignFileResult r = openDesignFromMemory(first.buffer().data(), first.size(), back, defaults);
    if (!r.ok()) __builtin_trap();
    BinWriter second;
    if (!writeDesign(back, compression, second) || second.buffer() != first.buffer()) __builtin_trap();
    if (designFingerprint(back) != designFingerprint(doc)) __builtin_trap();
    return 0;
}
