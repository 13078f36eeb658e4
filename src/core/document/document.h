#pragma once
// The open design: every record the windows share, saved together in one design file.
#include <memory>

#include "core/bar_setup/treatment.h"
#include "core/document/bar_naming.h"
#include "core/document/guide_bar_data.h"
#include "core/document/machine_defaults.h"
#include "core/document/main_data.h"
#include "core/document/vel_layer.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/lapping/chart_settings.h"
#include "core/production/cost.h"
#include "core/production/meta_data.h"
#include "core/simulation/simulation_data.h"

namespace kentra {

struct Document {
    MainData mainData;
    std::unique_ptr<VelLayer> velLayer = std::make_unique<VelLayer>();
    int currentBar = 0;
    BarNaming layerMode = BarNaming::Layer;
    GuideBarData guideBarData;
    MetaData metaData;
    TreatmentSettings treatment;
    SimulationData simulationData;
    TCorvanBitmap simulationImage;
    ChartSettings chartSettings;
    CostData cost;

    // Start of the program: machine settings from the defaults, a fresh layer with barCount bars
    // of courseCount courses, bar 0 selected. layerMode is the caller's (a setting).
    void startUp(const MachineDefaults& d);
    // New: a fresh layer and machine settings, every record back to its defaults, no simulation
    // picture, bar 0 ("Layer 1") selected. The caller clears the undo history.
    void newDesign(const MachineDefaults& d);
    // The bar count edit: n clamped to 1..6; bars appended (and resized) or removed from the end;
    // currentBar := barCount - 1; bars added are ticked in the chart's overlap view. True when the
    // count changed (the caller clears the undo history).
    bool setBarCount(int n);
    // The course count edit: n clamped to 1..5000; every bar resized.
    void setCourseCount(int n);

    // Brings the records into the shape every window relies on after a file was read, damaged or
    // not: bar and course counts in range, exactly barCount bars of courseCount courses each with
    // threading, a non-empty yarn table with every threading yarn index valid, currentBar in range,
    // the treatment list following the course count.
    void normalize();
};

} // namespace kentra
