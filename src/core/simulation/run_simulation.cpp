/*
 * Turns a document into a simulated fabric picture. It checks the settings, sizes the output,
 * builds the grid links, relaxes the grid and draws the yarn segments, then applies the spandex,
 * run-in brightness and treatment passes. Grid, pool and work bitmap come from the context and are
 * reused between runs. The caller's picture is only swapped with the result at the end, so a run
 * that fails or is cancelled leaves it unchanged.
 */
#include "core/simulation/run_simulation.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/document/document.h"
#include "core/settings/number_format.h"

namespace kentra {

SimulationSettingTexts simulationSettingTexts(const SimulationData& data) {
    SimulationSettingTexts t;
    t.zoom = std::to_string(data.zoomWhole) + "." + std::to_string(data.zoomTenths);
    t.width = numberText(data.fabricWidth, 2);
    t.cpc = numberText(data.fabricCpc, 2);
    // A negative fuzz is shown as 0.
    t.fuzz = std::to_string(data.fuzz < 0 ? 0 : data.fuzz);
    t.backView = data.backView != 0;
    t.background = data.background;
    return t;
}

SimulationRun RunSimulation(Document& doc, const SimulationOptions& options, TCorvanBitmap& picture,
                            SimulationContext& ctx) {
    SimulationRun run;
    SimulationData& data = doc.simulationData;
    VelLayer& layer = *doc.velLayer;

    SimulationSettingTexts own = simulationSettingTexts(data);
    // Caller-supplied texts are used when present; otherwise a copy made from the current data is
    // used.
    SimulationSettingTexts& texts = options.texts ? *options.texts : own;
    SimulationGeometry geometry;
    geometry.gauge = doc.mainData.gauge;
    geometry.mainWidth = doc.mainData.width;
    geometry.repeatWales = layer.repeatWidth();
    geometry.courseCount = doc.mainData.courseCount;
    geometry.boxWidth = options.boxWidth;
    geometry.boxHeight = options.boxHeight;
    if (!applySimulationSettings(data, texts, geometry)) {
        run.status = SimulationStatus::InvalidSettings;
        return run;
    }

    const int W = geometry.repeatWales, C = geometry.courseCount;
    // Repeat pixels are truncated, e.g. 100 wales at 4.5 pixels each give 450. The picture is the
    // repeat times the tile counts, checked against the int range before the casts.
    const double rwd = std::trunc(W * data.walePixels), rhd = std::trunc(C * data.coursePixels);
    const double pwd = rwd * data.tilesAcross, phd = rhd * data.tilesDown;
    run.wales = W, run.courses = C;
    if (!Tricot::sizeAllowed(W, C) || !(rwd >= 1 && rhd >= 1 && pwd < 2147483647.0 && phd < 2147483647.0)) {
        run.status = SimulationStatus::PictureFailed;
        return run;
    }
    run.repeatWidth = int(rwd), run.repeatHeight = int(rhd);
    TCorvanBitmap& out = ctx.work;
    // The work bitmap is reused, so a non-24-bit buffer is cleared before it is resized.
    if (!out.empty() && out.bits() != 24) out.Clear();
    if (!out.EnsureSize(int(pwd), int(phd), nullptr, 24)) {
        run.status = SimulationStatus::PictureFailed;
        return run;
    }

    SimProgress progress(options.progress, options.cancel);
    progress.setCaptionFn(options.caption);
    // Reports a cancel and also records it in run.status, so each caller only has to return.
    auto cancelled = [&] {
        if (!progress.cancelled()) return false;
        run.status = SimulationStatus::Cancelled;
        return true;
    };
    SimRandom random(options.seed);
    const bool back = data.backView != 0;

    Tricot& grid = ctx.grid;
    grid.reset(W, C, data.walePixels, data.coursePixels);
    ctx.pool.setThreads(options.threads);
    Yarnmap map(run.repeatWidth, run.repeatHeight, data.background, data.fuzz, data.colorOnColor != 0, back,
                data.zoom(), random, &ctx.yarnmap);
    map.setPool(&ctx.pool);
    map.streamed = true; // segments are made band by band while drawing, never all at once

    progress.caption(CaptionBuildLinks);
    if (!grid.buildLinks(layer, doc.guideBarData.brightnessByRunIn, ctx.inlayMemory, &progress)) {
        if (!cancelled()) run.status = SimulationStatus::PictureFailed;
        return run;
    }
    // The treatment is fitted to the course count before its pre-pass reads the grid.
    doc.treatment.fitToCourses(C);
    treatmentPrePass(doc.treatment, grid, back);

    progress.caption(CaptionRelax);
    if (!grid.relax(data.optimize != 0, data.effect != 0, &progress, doc.guideBarData.noTension) ||
        cancelled())
        return run;
    map.buildSegments(grid);
    if (cancelled()) return run;

    progress.caption(CaptionDrawSegments);
    if (!map.drawSegments(out, &progress, data.randomness != 0)) {
        if (cancelled()) return run;
        run.status = SimulationStatus::PictureFailed;
        return run;
    }
    progress.caption(CaptionSpandex);
    if (!map.spandexEffect(out, spandexEffectOf(data.effect), &progress, data.invertShade != 0,
                           data.intensity)) {
        if (cancelled()) return run;
        // A failure in this pass, the run-in pass or the treatment pass only sets passFailed; the
        // picture is still delivered.
        run.passFailed = true;
    }
    progress.caption(CaptionRunIn);
    if (!map.runInBrightness(out, doc.guideBarData.brightnessByRunIn, &progress)) {
        if (cancelled()) return run;
        run.passFailed = true;
    }
    progress.caption(CaptionTreatment);
    if (!treatmentImagePass(doc.treatment, grid, back, out, run.repeatWidth, run.repeatHeight, random,
                            &progress, &ctx.treatment, &ctx.pool)) {
        if (cancelled()) return run;
        run.passFailed = true;
    }
    if (cancelled()) return run;
    // The caller's old buffer becomes the context's work bitmap for the next run.
    std::swap(picture, out);
    return run;
}

} // namespace kentra
