/*
 * Keeps the Yarn Maker's controls and turns them into pictures. It derives the total count from
 * the component records, builds the geometry, and renders a base picture. Beside the base it keeps
 * a fancy layer and a one-bit mask of the same width, which the editor also works on. Every make
 * or load runs setupGeometry first, because makePictures sizes all three pictures from
 * geometry.width. composed() lays the fancy layer over the base wherever the mask bit is clear,
 * and prepareDesign and Save build the stored design from that combined picture.
 */
#include "core/yarn/yarn_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/yarn/yarn.h"

namespace kentra {

namespace {

// Packed 24-bit white with every channel at 255; the same value resets the pen colour.
constexpr uint32_t kWhitePixel = 0xFFFFFF;

// Gives the picture w columns of kYarnPictureRows rows at 24 bits, all white. It returns false
// when EnsureSize fails, and callers turn that into TooLarge.
bool makeWhite(TCorvanBitmap& p, int w) {
    if (!p.EnsureSize(w, kYarnPictureRows, nullptr, 24)) return false;
    p.FillRect(kWhitePixel, 0, 0, w, kYarnPictureRows);
    return true;
}
// A set mask bit hides the fancy pixel (composeFancy copies only where the bit is clear), so an
// all-0xFF mask shows only the base.
bool makeClearMask(TCorvanBitmap& m, int w) {
    if (!m.EnsureSize(w, kYarnPictureRows, nullptr, 1)) return false;
    std::memset(m.pixels(), 0xFF, m.pixelBytes());
    return true;
}
// Bits are packed most significant first: x = 10 reads byte 1, shifted right by 7 - 2 = 5.
inline bool bit(const TCorvanBitmap& m, int x, int y) {
    return (m.scanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}
inline void setBit(TCorvanBitmap& m, int x, int y, bool on) {
    uint8_t* r = m.scanLine(y);
    const uint8_t b = uint8_t(0x80 >> (x & 7));
    if (on)
        r[x >> 3] |= b;
    else
        r[x >> 3] &= uint8_t(~b);
}

} // namespace

// Centimetres go through 0.3937 inch per cm. The clamp keeps the double inside int range before
// the cast, and turns negative values into 0.
int yarnLengthPixels(double value, YarnLengthUnit unit) {
    const double px =
        unit == YarnLengthUnit::Inch ? value * kYarnMakerResolution : value * kYarnMakerResolution * 0.3937;
    return int(std::clamp(px, 0.0, 1e9));
}

// 0.00625 is 1/160 of an inch per pixel. 400 pixels give 2.5 inches, or 2.5 × 2.54 = 6.35 cm, kept
// to two decimals.
double yarnLengthValue(int pixels, YarnLengthUnit unit) {
    const double v = unit == YarnLengthUnit::Inch ? pixels * 0.00625 : pixels * 2.54 * 0.00625;
    return std::round(v * 100) / 100;
}

// Dividing by s turns picture pixels back into 1/160-inch pixels. A distance of 160 at s = 1 gives
// "1.00" inches or "2.54" cm, and s ≤ 0 gives "0.00".
std::string yarnMeasureText(double distance, double s, YarnLengthUnit unit) {
    double v = s > 0 ? distance / s * 0.00625 : 0;
    if (unit == YarnLengthUnit::Cm) v *= 2.54;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The smaller position gets p1 and the larger gets p2, whichever click each came from. x1 = 50, x2
// = 20, p1 = p2 = 100, s = 2 gives [240, 300).
std::pair<int, int> repeatStretch(int x1, int p1, int x2, int p2, double s) {
    return {int((std::min(x1, x2) + p1) * s), int((std::max(x1, x2) + p2) * s)};
}

// A type above kYarnRainbow falls back to name 0. Count units 0x81 and 0x82 print as "1/count" and
// every other unit prints as "count/1".
std::string componentRowText(int row, const TInfor* c, const char* const typeNames[3]) {
    char buf[128];
    if (!c) {
        std::snprintf(buf, sizeof buf, "%d)   None", row);
        return buf;
    }
    const char* type = typeNames[c->type <= kYarnRainbow ? c->type : 0];
    if (c->countUnit == 0x81 || c->countUnit == 0x82)
        std::snprintf(buf, sizeof buf, "%d)   %s ,  1/%d", row, type, int(c->count));
    else
        std::snprintf(buf, sizeof buf, "%d)   %s ,  %d/1", row, type, int(c->count));
    return buf;
}

YarnMaker::YarnMaker(uint64_t seed) : random(seed) {
    // Each of the components starts with the same first colour, so newly enabled components draw
    // in that colour.
    for (TInfor& c : components) c.colors[0] = {0x40, 0x40, 0xC0, 0};
}

void YarnMaker::setLength(double value) {
    lengthValue_ = std::clamp(value, 0.1, 10000.0);
    // Dropping the kept pixel length makes lengthPixels follow the typed value from now on.
    keptLengthPixels_.reset();
}

void YarnMaker::setLengthUnit(YarnLengthUnit unit) {
    if (unit == lengthUnit) return;
    // The pixel length is taken under the old unit, so switching units leaves the yarn length
    // unchanged. A read design's kept pixel length also survives the switch.
    const int px = lengthPixels();
    lengthUnit = unit;
    lengthValue_ = std::clamp(yarnLengthValue(px, unit), 0.1, 10000.0);
}

int YarnMaker::lengthPixels() const {
    // A read design's exact pixel length wins over the two-decimal field until a length is typed.
    return keptLengthPixels_ ? *keptLengthPixels_ : yarnLengthPixels(lengthValue_, lengthUnit);
}

std::vector<TInfor> YarnMaker::usedComponents() const {
    // The clamp guarantees at least one component, even when componentCount is 0.
    return {components.begin(), components.begin() + std::clamp(componentCount, 1, kMaxYarnComponents)};
}

std::vector<uint32_t> YarnMaker::colours() const {
    return designColours(usedComponents());
}

void YarnMaker::setComponentCount(int n) {
    componentCount = std::clamp(n, 1, kMaxYarnComponents);
    recomputeTotal();
}

// With sameCount set, or when a component already uses the total unit, that component takes the
// value as is. Otherwise the value is converted into the component's own unit, floored at 1. The
// total recomputed afterwards can differ from the typed value, because of the conversions.
void YarnMaker::setTotalCount(int32_t value) {
    value = std::clamp(value, 1, 3000);
    for (int k = 0; k < componentCount; ++k) {
        TInfor& c = components[size_t(k)];
        if (sameCount || c.countUnit == totalUnit)
            c.count = value;
        else
            c.count = std::max(1, convertCount(value, totalUnit, c.countUnit));
    }
    recomputeTotal();
}

// This only ever clears sameCount, and setting it back is left to Load. One component gives its
// own count. Several components are merged by resultantCount and rounded half up, with a floor of
// 1.
void YarnMaker::recomputeTotal() {
    for (int k = 1; k < componentCount; ++k) {
        const TInfor &a = components[size_t(k - 1)], &b = components[size_t(k)];
        if (a.countUnit != b.countUnit || a.count != b.count) sameCount = false;
    }
    if (componentCount == 1) {
        totalCount = std::max(1, components[0].count);
        return;
    }
    // Designs of the oldest files added their counts as they stood.
    const bool convert = readVersion == 0 || readVersion >= kYarnRepeatMergeVersion;
    std::vector<double> counts;
    for (int k = 0; k < componentCount; ++k) {
        const TInfor& c = components[size_t(k)];
        counts.push_back(convert ? double(componentCountIn(c, totalUnit)) : double(std::max(c.count, 1)));
    }
    totalCount = std::max(1, int32_t(resultantCount(counts, totalUnit) + 0.5));
}

// An out-of-range k changes nothing. When the edited component left the total unit, the total
// adopts component 0's unit, not component k's.
void YarnMaker::componentEdited(int k) {
    if (k < 0 || k >= kMaxYarnComponents) return;
    if (components[size_t(k)].countUnit != totalUnit) totalUnit = components[0].countUnit;
    recomputeTotal();
}

void YarnMaker::setAllUnits(uint8_t code) {
    for (TInfor& c : components) c.countUnit = code;
    totalUnit = code;
    recomputeTotal();
}

void YarnMaker::setTotalUnit(uint8_t code) {
    totalUnit = code;
    recomputeTotal();
}

void YarnMaker::setTwist(int32_t value) {
    // TPI mode caps at 99 and derives tpm. Otherwise the typed value is tpm and tpi is derived
    // from it.
    value = std::clamp(value, 0, 10000);
    if (twistPerInch) {
        tpi = std::min(value, 99);
        tpm = tpmFromTpi(tpi);
    } else {
        tpm = value;
        tpi = tpiFromTpm(value);
    }
}

void YarnMaker::setHair(int length, int density) {
    hairLength = std::clamp(length, 0, 100);
    hairDensity = std::clamp(density, 0, 100);
}

bool YarnMaker::setupGeometry() {
    // setupYarnGeometry assigns geometry only on success, so a failure leaves the previous
    // geometry in place.
    return setupYarnGeometry(totalCount, totalUnit, usedComponents(), tpi, lengthPixels(), geometry);
}

// The render input is a copy of the current controls and geometry. After renderYarn fills the
// base, the fancy layer and mask are reset to the same width, and the editor is told its layers
// were resized. A stored fancy picture is then snapped onto the current design colours. Any
// failure returns false, which callers report as TooLarge.
bool YarnMaker::makePictures(const std::vector<uint8_t>* storedFancy, int storedWidth,
                             YarnMakeStages* stages) {
    YarnRenderInput in;
    in.components = usedComponents();
    in.geometry = geometry;
    in.tpi = tpi;
    in.tpm = tpm;
    in.twistDirection = twistDirection;
    in.hair = hairEffect;
    in.hairDensity = hairDensity;
    in.hairLength = hairLength;
    const int W = geometry.width;
    if (!renderYarn(in, random, base, scratch, stages) || !makeWhite(fancyLayer, W) ||
        !makeClearMask(mask, W))
        return false;
    editor.LayerResized();
    if (storedFancy) rebuildFancy(*storedFancy, storedWidth, colours(), fancyLayer, mask);
    return true;
}

ReadStatus YarnMaker::Make(YarnMakeStages* stages) {
    // In dyed mode the picture is painted by hand, so Make leaves everything untouched.
    if (dyed) return ReadStatus::Ok;
    // The layer is set aside with the colours of the design it was painted for, so putBackFancy
    // can map them to the new colours by index.
    if (keepFancy && fancy && !fancyLayer.empty())
        setAsideFancy(fancyLayer, mask, designColours(design.components), kept);
    // Top and bottom are cleared only when a thickness was measured.
    if (design.fancyThickness != 0) design.fancyThickness = design.measureTop = design.measureBottom = 0;
    design.fancyRepeat = 0;
    editor.penColour = kWhitePixel;
    editor.EndFloat();
    editor.selection.reset();
    // The size is checked before any picture is touched.
    if (!setupGeometry()) return ReadStatus::TooLarge;
    design.setComponents(usedComponents());
    design.twistDirection = twistDirection;
    design.tpi = tpi;
    design.tpm = tpm;
    design.hairEffect = hairEffect;
    design.hairDensity = hairDensity;
    design.hairLength = hairLength;
    design.fancy = 0;
    design.totalCount = totalCount;
    design.countUnit = totalUnit;
    design.resolution = kYarnMakerResolution;
    design.length = int16_t(geometry.lengthPixels);
    design.thickness = int16_t(geometry.thickness);
    // With hair the band is the full picture height, because hairs reach above and below the body.
    design.bandHeight = hairEffect ? int16_t(kYarnPictureRows) : int16_t(geometry.thickness);
    design.dyed = 0;
    design.pictureWidth = geometry.width;
    design.pictureHeight = kYarnPictureRows;
    design.diameterPixels = geometry.diameterPixels;
    design.diameterMm = geometry.diameterMm;
    // The undo store is cleared before the pictures are replaced, so no snapshot of the old
    // pictures stays to be restored onto the new ones.
    editor.ClearUndo();
    if (!makePictures(nullptr, 0, stages)) return ReadStatus::TooLarge;
    if (keepFancy && fancy) putBackFancy(kept, colours(), fancyLayer, mask);
    made = true;
    stretch.reset();
    return ReadStatus::Ok;
}

// Any non-Ok code from reading the file is returned unchanged.
ReadStatus YarnMaker::Read(const std::string& path) {
    TYarnData d;
    const ReadStatus r = readYarnDesign(d, path);
    if (r != ReadStatus::Ok) return r;
    return Load(std::move(d));
}

// The design state is restored from d in one of two ways. A dyed design rebuilds the painted
// picture straight from the file without rendering. Any other design is re-rendered from its
// settings, and its stored fancy picture is laid back in. Either way the stored pictures are
// dropped from design once they are in the layers, and the undo store is cleared.
ReadStatus YarnMaker::Load(TYarnData d) {
    const bool wasDyed = d.dyed != 0;
    int W = 0;
    if (wasDyed) {
        // The dyed picture holds 3 bytes per pixel over kYarnPictureRows rows. A size of 3 ×
        // kYarnPictureRows × 800 gives W = 800, and a width outside 1..kMaxYarnPictureWidth is
        // Damaged.
        W = d.pictureSize / (3 * kYarnPictureRows);
        if (W < 1 || W > kMaxYarnPictureWidth) return ReadStatus::Damaged;
    }
    totalUnit = d.countUnit;
    // Keeping the file's pixel length avoids rounding it through the two-decimal field.
    keptLengthPixels_ = int(d.length);
    lengthValue_ = std::clamp(yarnLengthValue(d.length, lengthUnit), 0.1, 10000.0);
    // Zero hair values in a file become the defaults 20 and 50.
    hairDensity = d.hairDensity ? std::clamp(d.hairDensity, 0, 100) : 20;
    hairLength = d.hairLength ? std::clamp(d.hairLength, 0, 100) : 50;
    // A dyed design or an empty component list leaves the current component records in place.
    if (!wasDyed && !d.components.empty()) {
        componentCount = std::clamp(int(d.components.size()), 1, kMaxYarnComponents);
        for (int k = 0; k < componentCount; ++k)
            copyComponent(components[size_t(k)], d.components[size_t(k)]);
    }
    totalCount = d.totalCount;
    twistDirection = d.twistDirection;
    // A negative tpm in the file selects TPI mode.
    twistPerInch = d.tpm < 0;
    tpi = d.tpi;
    tpm = d.tpm;
    hairEffect = d.hairEffect != 0;
    fancy = d.fancy != 0;
    readVersion = d.version;
    // Unlike recomputeTotal, this rebuilds sameCount from scratch.
    sameCount = true;
    for (int k = 1; k < componentCount; ++k)
        if (components[size_t(k)].countUnit != components[0].countUnit ||
            components[size_t(k)].count != components[0].count)
            sameCount = false;
    editor.EndFloat();
    editor.selection.reset();
    stretch.reset();
    if (wasDyed) {
        dyed = true;
        YarnGeometry g;
        g.diameterPixels = d.thickness;
        g.diameterMm = d.diameterMm;
        g.thickness = std::clamp(int(d.thickness), 1, kYarnPictureRows);
        g.scale = g.pitchScale = 1;
        g.zoomIn = 8;
        g.width = W;
        g.lengthPixels = d.length;
        // A dyed design gets its geometry straight from the file rather than from setupGeometry.
        // Its base stays white, and the painted picture goes into the fancy layer.
        if (!makeWhite(base, W) || !makeWhite(fancyLayer, W) || !makeClearMask(mask, W))
            return ReadStatus::TooLarge;
        geometry = g;
        editor.LayerResized();
        const size_t stride = size_t(W) * 3;
        for (int y = 0; y < kYarnPictureRows; ++y) {
            const uint8_t* src = d.picture.data() + y * stride;
            uint8_t* row = fancyLayer.scanLine(y);
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = src + 3 * x;
                // Pure white pixels stay hidden by the mask, so the white base shows through
                // there.
                if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
                std::memcpy(row + 3 * x, p, 3);
                setBit(mask, x, y, false);
            }
        }
    } else {
        dyed = false;
        if (!setupGeometry()) return ReadStatus::TooLarge;
        // withFancy is decided before d is copied, and d stays in use because its fancyPicture is
        // passed on below.
        const bool withFancy = d.fancy && !d.fancyPicture.empty();
        d.setComponents(usedComponents());
        design = d;
        if (!makePictures(withFancy ? &d.fancyPicture : nullptr, d.pictureWidth, nullptr))
            return ReadStatus::TooLarge;
        // The geometry just computed replaces the file's thickness, width and diameters.
        design.thickness = int16_t(geometry.thickness);
        design.pictureWidth = geometry.width;
        design.pictureHeight = kYarnPictureRows;
        design.diameterPixels = geometry.diameterPixels;
        design.diameterMm = geometry.diameterMm;
    }
    // Only the dyed branch still needs d moved in; the other branch already copied it.
    if (wasDyed) design = std::move(d);
    // The stored pictures now live in the layers, so design drops its copies; prepareDesign
    // rebuilds them.
    design.setPicture({});
    design.setFancyPicture({});
    design.fancySize = 0;
    design.bandHeight = kYarnPictureRows;
    editor.ClearUndo();
    made = true;
    return ReadStatus::Ok;
}

bool YarnMaker::composed(TCorvanBitmap& out) const {
    return composeFancy(base, fancyLayer, mask, out);
}

std::vector<uint8_t> YarnMaker::importImage() const {
    TCorvanBitmap c;
    // A failed compose gives an empty vector.
    if (!composed(c)) return {};
    return yarnImportImage(c);
}

bool YarnMaker::prepareDesign(TYarnData& out) {
    // The design must have been made or loaded, and the base must have pixels.
    if (!made || base.empty()) return false;
    TCorvanBitmap c;
    if (!composed(c)) return false;
    TYarnData d = design;
    const int W = c.width();
    // A dyed yarn stores only component 0.
    d.setComponents(dyed ? std::vector<TInfor>{components[0]} : usedComponents());
    d.countUnit = totalUnit;
    d.totalCount = totalCount;
    d.twistDirection = twistDirection;
    d.tpi = tpi;
    d.tpm = tpm;
    d.hairEffect = hairEffect;
    d.hairDensity = hairDensity;
    d.hairLength = hairLength;
    d.resolution = kYarnMakerResolution;
    d.pictureWidth = W;
    d.pictureHeight = kYarnPictureRows;
    d.bandHeight = hairEffect ? int16_t(kYarnPictureRows) : int16_t(geometry.thickness);
    d.dyed = dyed ? 1 : 0;
    // A painted yarn has no generated layer to store beside its picture.
    d.fancy = fancy && !dyed ? 1 : 0;
    std::vector<uint8_t> pic;
    if (dyed) {
        // For a dyed yarn the length is the canvas width, capped at INT16_MAX. The thickness is
        // the measured one capped at kYarnPictureRows, or kMinYarnBody when nothing was measured.
        d.length = int16_t(std::min(W, int(INT16_MAX)));
        const int measured = int(design.fancyThickness);
        d.thickness = int16_t(measured > 0 ? std::min(measured, kYarnPictureRows) : kMinYarnBody);
        pic.resize(size_t(W) * 3 * kYarnPictureRows);
        for (int y = 0; y < kYarnPictureRows; ++y)
            std::memcpy(pic.data() + size_t(y) * W * 3, c.scanLine(y), size_t(W) * 3);
    } else {
        d.length = int16_t(geometry.lengthPixels);
        d.thickness = int16_t(geometry.thickness);
        d.diameterPixels = geometry.diameterPixels;
        d.diameterMm = geometry.diameterMm;
        // The combined picture scaled by 5 / s and centred vertically; only its first 100 columns
        // are stored, so only they are resampled.
        const double f = 5.0 / geometry.scale;
        const int h = std::max(1, int(std::lround(kYarnPictureRows * f)));
        const int sw = std::max(1, int(std::lround(W * f)));
        const int top = (kYarnPictureRows - h) / 2;
        pic.assign(size_t(kYarnDesignStoredColumns) * 3 * kYarnPictureRows, 0xFF);
        for (int y = 0; y < kYarnPictureRows; ++y) {
            const int ty = y - top;
            if (ty < 0 || ty >= h) continue;
            const int sy = std::min(kYarnPictureRows - 1, int(int64_t(ty) * kYarnPictureRows / h));
            for (int x = 0; x < std::min(kYarnDesignStoredColumns, sw); ++x) {
                const int sx = std::min(W - 1, int(int64_t(x) * W / sw));
                std::memcpy(pic.data() + (size_t(y) * kYarnDesignStoredColumns + x) * 3,
                            c.scanLine(sy) + 3 * sx, 3);
            }
        }
    }
    d.setPicture(std::move(pic));
    if (d.fancy) {
        // Unused pixels stay 0. rebuildFancy skips 0 and pure white, so only painted pixels come
        // back.
        std::vector<uint8_t> f(size_t(W) * 3 * kYarnPictureRows, 0);
        for (int y = 0; y < kYarnPictureRows; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = fancyLayer.scanLine(y) + 3 * x;
                if (bit(mask, x, y) || (p[0] == 255 && p[1] == 255 && p[2] == 255)) continue;
                std::memcpy(f.data() + (size_t(y) * W + x) * 3, p, 3);
            }
        d.setFancyPicture(std::move(f));
    } else {
        d.setFancyPicture({});
    }
    // fancySize describes a full W-wide picture whenever an undyed design has hair or fancy.
    d.fancySize = (hairEffect || d.fancy) && !dyed ? W * 3 * kYarnPictureRows : 0;
    out = std::move(d);
    return true;
}

ReadStatus YarnMaker::Save(const std::string& path) {
    TYarnData d;
    if (!prepareDesign(d)) return ReadStatus::WriteError;
    const ReadStatus r = writeYarnDesign(d, path);
    // Only a successful write copies the diameters back into design, so the kept design matches
    // the file written.
    if (r == ReadStatus::Ok) {
        design.diameterPixels = d.diameterPixels;
        design.diameterMm = d.diameterMm;
    }
    return r;
}

// Both modes restart from a blank white kDyedYarnWidth canvas with a clear mask. The editor gets a
// pointer to this object's random member. The results of makeWhite and makeClearMask are not
// checked here.
void YarnMaker::setDyed(bool on) {
    editor.EndFloat();
    editor.selection.reset();
    dyed = on;
    made = false;
    stretch.reset();
    superTiling = false;
    editor.penColour = kWhitePixel;
    editor.dyed = on;
    editor.random = &random;
    makeWhite(base, kDyedYarnWidth);
    makeWhite(fancyLayer, kDyedYarnWidth);
    makeClearMask(mask, kDyedYarnWidth);
    editor.LayerResized();
    YarnGeometry g;
    g.thickness = kMinYarnBody;
    g.width = kDyedYarnWidth;
    g.zoomIn = 8;
    geometry = g;
    // Leaving dyed mode resets to one component of count 1 in the total unit, and the total is
    // recomputed.
    if (!on) {
        componentCount = 1;
        components[0].countUnit = totalUnit;
        components[0].count = 1;
        sameCount = false;
        recomputeTotal();
    }
}

// fancy is cleared even when there is no layer. The stretch is dropped because the tiling it
// produced is cleared with the layer.
void YarnMaker::clearFancy() {
    fancy = false;
    if (fancyLayer.empty()) return;
    editor.EndFloat();
    editor.BeginEdit();
    editor.ClearLayer();
    stretch.reset();
    editor.selection.reset();
}

void YarnMaker::setKeepFancy(bool on) {
    keepFancy = on;
    // The colours are the design's colours, not the current controls, because the layer was
    // painted in those.
    if (on && fancy && !fancyLayer.empty())
        setAsideFancy(fancyLayer, mask, designColours(design.components), kept);
}

bool YarnMaker::repeatUnit(int start, int end, TCorvanBitmap& f, TCorvanBitmap& m, TCorvanBitmap& b) const {
    // Both ends are clamped to the base width, and an empty or reversed range fails before
    // anything is allocated.
    const int W = base.width();
    start = std::clamp(start, 0, W);
    end = std::clamp(end, 0, W);
    const int w = end - start;
    if (w <= 0) return false;
    if (!f.Create(w, kYarnPictureRows, nullptr, 24) || !m.Create(w, kYarnPictureRows, nullptr, 1) ||
        !b.Create(w, kYarnPictureRows, nullptr, 24))
        return false;
    return f.Blit(0, 0, w, kYarnPictureRows, fancyLayer, start, 0) &&
           m.Blit(0, 0, w, kYarnPictureRows, mask, start, 0) &&
           b.Blit(0, 0, w, kYarnPictureRows, base, start, 0);
}

bool YarnMaker::chooseStretch(int x1, int p1, int x2, int p2) {
    // An unmade design has no pictures to tile, so it is refused.
    if (!made) return false;
    auto [start, end] = repeatStretch(x1, p1, x2, p2, geometry.scale);
    start = std::clamp(start, 0, base.width());
    end = std::clamp(end, 0, base.width());
    editor.selection.reset();
    if (start >= end) return false;
    stretch = std::make_pair(start, end);
    // BeginEdit comes before the tiling, so the undo store's latest snapshot still holds the
    // untiled layer that super tiling reads back.
    editor.BeginEdit();
    TCorvanBitmap f, m, b;
    if (!repeatUnit(start, end, f, m, b)) return false;
    applyRepeatUnit(f, m);
    return true;
}

void YarnMaker::applyRepeatUnit(const TCorvanBitmap& uf, const TCorvanBitmap& um) {
    const int w = std::min(uf.width(), um.width());
    const int W = fancyLayer.width();
    if (w <= 0 || W <= 0 || uf.height() < kYarnPictureRows || um.height() < kYarnPictureRows) return;
    for (int y = 0; y < kYarnPictureRows; ++y) {
        uint8_t* row = fancyLayer.scanLine(y);
        const uint8_t* src = uf.scanLine(y);
        for (int x = 0; x < W; ++x) {
            // The unit repeats from column 0: with w = 60, column 130 takes unit column 10.
            const int ux = x % w;
            std::memcpy(row + 3 * x, src + 3 * ux, 3);
            setBit(mask, x, y, bit(um, ux, y));
        }
    }
    // Super tiling puts back the pre-tiling layer outside the body rows, top to top + T - 1.
    // Pixels with any channel at 255 are skipped. The rest are copied in and made visible in the
    // mask.
    const TCorvanBitmap* shot = editor.undoStore().Latest();
    if (superTiling && shot && shot->width() == W) {
        const int T = design.thickness > 0 ? design.thickness : geometry.thickness;
        const int top = (kYarnPictureRows - T) / 2;
        for (int y = 0; y < kYarnPictureRows; ++y) {
            if (y >= top && y <= top + T - 1) continue;
            const uint8_t* s = shot->scanLine(y);
            uint8_t* row = fancyLayer.scanLine(y);
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = s + 3 * x;
                if (p[0] == 255 || p[1] == 255 || p[2] == 255) continue;
                std::memcpy(row + 3 * x, p, 3);
                setBit(mask, x, y, false);
            }
        }
    }
    // readVersion is 0 for a design made here, so only designs read from kYarnRepeatMergeVersion
    // on merge. For them the tiled layer becomes part of the base and the layer is cleared.
    if (readVersion >= kYarnRepeatMergeVersion && !dyed && !fancy) {
        TCorvanBitmap merged;
        if (composed(merged)) base = std::move(merged);
        editor.ClearLayer();
    }
}

void YarnMaker::pickColour(int x, int y) {
    if (x < 0 || y < 0 || x >= fancyLayer.width() || y >= kYarnPictureRows) return;
    if (dyed) {
        const uint8_t* p = fancyLayer.scanLine(y) + 3 * x;
        // The byte order matches pixelAt in the renderer, so the pen colour uses the same packing
        // as the design colours.
        editor.penColour = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        editor.samples = dyedSamples(fancyLayer, x, y);
        return;
    }
    const uint8_t* p = base.scanLine(y) + 3 * x;
    // The base pixel is matched against the design colours, and a failed match leaves the pen
    // unchanged.
    if (auto c = matchDesignColour(uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16, colours()))
        editor.penColour = *c;
}

void YarnMaker::measureThickness(int y1, int y2) {
    // Either click order gives the same thickness, top and bottom.
    design.fancyThickness = std::abs(y2 - y1);
    design.measureTop = std::min(y1, y2);
    design.measureBottom = std::max(y1, y2);
}

void YarnMaker::measureRepeat(int x1, int x2) {
    design.fancyRepeat = std::abs(x2 - x1);
}

} // namespace kentra
