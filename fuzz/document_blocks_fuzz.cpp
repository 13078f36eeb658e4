// Feeds arbitrary bytes to the block readers of the records kept beside the layer: the first
// byte picks the reader, the rest is the block.
#include "core/bar_setup/treatment.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/json_writer.h"
#include "core/lapping/chart_settings.h"
#include "core/production/cost.h"
#include "core/production/meta_data.h"
#include "core/simulation/simulation_data.h"

#include <cstddef>
#include <cstdint>

using namespace kentra;

template <class Record, class... A> static void roundTrip(const uint8_t* data, size_t size, A... args) {
    Record rec;
    BinReader r(data, size);
    if (rec.read(r, args...)) {
        BinWriter w;
        rec.write(w);
        JsonWriter j;
        rec.toJson(j);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    ++data;
    --size;
    switch (pick % 6) {
    case 0: roundTrip<MetaData>(data, size); break;
    case 1: roundTrip<TreatmentSettings>(data, size, 102); break;
    case 2: roundTrip<TreatmentSettings>(data, size, 50); break;
    case 3: roundTrip<SimulationData>(data, size); break;
    case 4: roundTrip<ChartSettings>(data, size); break;
    case 5: roundTrip<CostData>(data, size); break;
    }
    return 0;
}
