#pragma once
// The whole simulation of a design, as the simulation window and the command line run it:
// grid, treatment links, relaxation, yarn map, spandex and run-in shading, treatment picture.
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/bar_setup/treatment_pass.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/simulation/band_pool.h"
#include "core/simulation/simulation_data.h"
#include "core/simulation/tricot.h"
#include "core/simulation/yarnmap.h"

namespace kentra {

struct Document;

// What outlives one run: the inlay side memories (they carry over from run to run, like the
// program's own state), the grid and the picture buffers, reused while the sizes stay the same. One per
// program (or per thread that simulates); not shared between concurrent runs.
struct SimulationContext {
    InlayMemory inlayMemory;
    Tricot grid; // the yarn path grid of the last run; its memory serves the next
    YarnmapScratch yarnmap;
    TreatmentScratch treatment;
    TCorvanBitmap work;
    BandPool pool; // threads of the drawing and shading passes, kept from run to run
};

struct SimulationOptions {
    uint64_t seed = 0; // the run's random generator starts here: same seed, same picture
    int boxWidth = 0;  // picture box of the window, in pixels
    int boxHeight = 0;
    const std::atomic<bool>* cancel = nullptr;
    // Threads that draw and shade in bands of rows, the calling thread included; 0 follows the
    // machine. The picture is the same for every count.
    int threads = 0;
    std::function<void(int caption)> caption;  // SimCaption of the step that starts
    std::function<void(int percent)> progress; // 0..100 within the step
    // The window's setting edits, checked and corrected in place. Without them the stored
    // settings are checked the same way.
    SimulationSettingTexts* texts = nullptr;
};

enum class SimulationStatus {
    Ok,
    InvalidSettings, // "Please, check the setting menu !"
    PictureFailed,   // "Message" 68: nothing changed
    Cancelled,       // nothing changed
};

struct SimulationRun {
    SimulationStatus status = SimulationStatus::Ok;
    // A shading or treatment pass could not get its picture ("Message" 68); the picture keeps
    // what the earlier passes drew.
    bool passFailed = false;
    int wales = 0;
    int courses = 0;
    int repeatWidth = 0; // pixels of one repeat
    int repeatHeight = 0;
};

// The edit texts the stored settings show (zoom "4.0", width and CPC with up to two decimals).
SimulationSettingTexts simulationSettingTexts(const SimulationData& data);

// Runs the pipeline and, when it succeeds, puts the new picture into picture (the old buffer goes
// back to the context for the next run). doc.simulationData gets the derived pitches and tiles;
// the treatment list is brought to the course count; yarns drawn with their picture get their
// picture thickness; needle cells are rebuilt.
SimulationRun RunSimulation(Document& doc, const SimulationOptions& options, TCorvanBitmap& picture,
                            SimulationContext& context);

} // namespace kentra
