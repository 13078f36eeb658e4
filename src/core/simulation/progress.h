#pragma once
// Progress and cancellation of the long simulation steps.
#include <atomic>
#include <functional>

namespace kentra {

// Caption numbers of the steps (entries of the window's language section), and the one fixed
// caption of the yarn effect.
enum SimCaption : int {
    CaptionBuildLinks = 12,
    CaptionRelax = 13,
    CaptionDrawSegments = 14,
    CaptionTreatment = 15,
    CaptionSpandex = 17,
    CaptionRunIn = 19,
    CaptionYarnEffect = 1000, // "Processing Yarn effect"
};

class SimProgress {
public:
    using Fn = std::function<void(int percent)>;
    using CaptionFn = std::function<void(int caption)>;

    SimProgress() = default;
    explicit SimProgress(Fn fn, const std::atomic<bool>* cancel = nullptr)
        : fn_(std::move(fn)), cancel_(cancel) {}

    void report(int percent) const {
        if (fn_) fn_(percent);
    }
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }
    void setCaptionFn(CaptionFn fn) { captionFn_ = std::move(fn); }
    void caption(int id) const {
        if (captionFn_) captionFn_(id);
    }

private:
    Fn fn_;
    CaptionFn captionFn_;
    const std::atomic<bool>* cancel_ = nullptr;
};

// Reports a percentage only when it differs from the last one reported.
class PercentReporter {
public:
    explicit PercentReporter(const SimProgress* p) : p_(p) {}
    void operator()(int percent) {
        if (!p_ || percent == last_) return;
        last_ = percent;
        p_->report(percent);
    }
    bool cancelled() const { return p_ && p_->cancelled(); }

private:
    const SimProgress* p_;
    int last_ = -1;
};

} // namespace kentra
