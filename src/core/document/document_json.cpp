/*
 * Turns the open design into JSON through JsonWriter, with one function per record. documentToJson
 * calls these functions in a fixed key order. Code-page texts are written in their UTF-8 form.
 * Binary payloads, such as yarn images and the simulation picture, appear only as SHA-256 hex
 * digests. Each function writes one complete value (an object, an array or null), so a caller must
 * write the key before calling it.
 */
#include "core/document/document_json.h"

#include "core/document/sha256.h"
#include "core/io/codepage.h"

namespace kentra {

namespace {

// Writes a code-page text under key in its UTF-8 form.
void text(JsonWriter& j, const char* key, const CodePageText& t) {
    j.field(key, t.utf8());
}

// Laps and course states are written as fixed three-element arrays, [first, second, turn] and
// [runIn, defaultRunIn, runInRatio], rather than as objects. Readers of the output depend on this
// element order.
void barToJson(const Vel& bar, JsonWriter& j) {
    j.beginObject();
    j.field("courseCount", bar.courseCount);
    j.field("reservedWord", bar.reservedWord);
    j.field("threadingStart", bar.threadingStart);
    j.field("showLapping", int(bar.showLapping));
    j.field("repeatView", int(bar.repeatView));
    j.key("laps").beginArray();
    for (const CourseLap& l : bar.laps)
        j.beginArray().value(l.first).value(l.second).value(l.turn).endArray();
    j.endArray();
    j.key("threading").beginArray();
    for (const WaleState& w : bar.threading) {
        j.beginObject();
        j.field("yarnIndex", w.yarnIndex);
        j.field("needleCount", w.needleCount);
        j.field("threaded", int(w.threaded));
        j.field("mark", int(w.mark));
        j.endObject();
    }
    j.endArray();
    j.key("courseStates").beginArray();
    for (const CourseState2& s : bar.courseStates)
        j.beginArray().value(s.runIn).value(s.defaultRunIn).value(s.runInRatio).endArray();
    j.endArray();
    j.key("raiseFlags").beginArray();
    // The uint8_t flags are widened to int so the writer emits them as numbers.
    for (uint8_t f : bar.raiseFlags) j.value(int(f));
    j.endArray();
    j.key("forceFlags").beginArray();
    for (uint8_t f : bar.forceFlags) j.value(int(f));
    j.endArray();
    j.endObject();
}

} // namespace

void mainDataToJson(const MainData& m, JsonWriter& j) {
    j.beginObject();
    j.field("version", m.version);
    // fileName is a plain string that may hold either UTF-8 or code-page bytes, so it goes through
    // designTextUtf8 instead of the text helper.
    j.field("fileName", designTextUtf8(m.fileName));
    text(j, "spareText", m.spareText);
    text(j, "fabricCode", m.fabricCode);
    text(j, "note", m.note);
    j.field("barCount", m.barCount);
    j.field("courseCount", m.courseCount);
    j.field("gauge", m.gauge);
    j.field("cpc", m.cpc);
    j.field("width", m.width);
    j.field("velMaxWidth", m.velMaxWidth);
    j.endObject();
}

void yarnToJson(const Yarn& y, JsonWriter& j) {
    j.beginObject();
    text(j, "name", y.name);
    text(j, "code", y.code);
    text(j, "reservedText", y.reservedText);
    text(j, "maker", y.maker);
    text(j, "date", y.date);
    j.field("reservedInt", y.reservedInt);
    j.field("costPerKg", y.costPerKg);
    j.field("count", y.count);
    j.field("filaments", y.filaments);
    j.field("thickness", y.thickness);
    j.field("resolution", y.resolution);
    j.field("countUnit", int(y.countUnit));
    j.field("material", int(y.material));
    j.field("opticalProperty", int(y.opticalProperty));
    text(j, "customMaterial", y.customMaterial);
    text(j, "customOpticalProperty", y.customOpticalProperty);
    j.field("contraction", y.contraction);
    j.field("reflectance", y.reflectance);
    j.field("transmittance", y.transmittance);
    j.field("color", y.color);
    j.field("plainYarn", int(y.plainYarn));
    j.field("hasImage", int(y.hasImage));
    j.field("imageSize", y.imageSize);
    // The key is written once, and either null or the digest follows it, so the yarn object has
    // the same set of keys whether or not an image is present.
    j.key("imageSha256");
    if (y.image.empty())
        j.null();
    else
        j.value(sha256Hex(y.image.data(), y.image.size()));
    // specText is derived from the yarn rather than stored, and is included for readability.
    j.field("specText", specText(y));
    j.endObject();
}

void yarnUseToJson(const YarnUse& u, JsonWriter& j) {
    j.beginObject();
    j.field("yarnIndex", u.yarnIndex);
    j.field("barIndex", u.barIndex);
    j.field("endsPerBeam", u.endsPerBeam);
    j.field("beamCount", u.beamCount);
    j.field("totalEnds", u.totalEnds);
    j.field("lengthPerYard", u.lengthPerYard);
    j.field("weightPerYard", u.weightPerYard);
    j.field("percent", u.percent);
    j.field("runInPerRack", u.runInPerRack);
    j.endObject();
}

void velLayerToJson(const VelLayer& layer, JsonWriter& j) {
    j.beginObject();
    j.field("repeatNeedles", layer.repeatNeedles);
    j.field("repeatByOptimization", int(layer.repeatByOptimization));
    // repeatWidth is a computed value written next to the stored repeatNeedles.
    j.field("repeatWidth", layer.repeatWidth());
    j.key("yarns").beginArray();
    for (const Yarn& y : layer.yarns) yarnToJson(y, j);
    j.endArray();
    j.key("yarnUses").beginArray();
    for (const YarnUse& u : layer.yarnUses) yarnUseToJson(u, j);
    j.endArray();
    j.key("bars").beginArray();
    for (const Vel& b : layer.bars) barToJson(b, j);
    j.endArray();
    j.endObject();
}

void guideBarDataToJson(const GuideBarData& g, JsonWriter& j) {
    j.beginObject();
    j.field("defaultDenier", g.defaultDenier);
    j.field("defaultFilaments", g.defaultFilaments);
    j.key("formula").beginArray();
    for (int32_t f : g.formula) j.value(f);
    j.endArray();
    j.key("noTension").beginArray();
    for (uint8_t b : g.noTension) j.value(int(b));
    j.endArray();
    j.key("brightnessByRunIn").beginArray();
    for (uint8_t b : g.brightnessByRunIn) j.value(int(b));
    j.endArray();
    j.key("inOutDescription").beginArray();
    for (const CodePageText& s : g.inOutDescription) j.value(s.utf8());
    j.endArray();
    j.endObject();
}

void pictureToJson(const TCorvanBitmap& picture, JsonWriter& j) {
    if (picture.empty()) {
        j.null();
        return;
    }
    j.beginObject();
    j.field("width", picture.width());
    j.field("height", picture.height());
    // The digest covers the stored pixel bytes including row padding, so two pictures with the
    // same visible pixels but different padding bytes give different digests.
    j.field("sha256", sha256Hex(picture.pixels(), picture.pixelBytes()));
    j.endObject();
}

void documentToJson(const Document& doc, int fileVersion, JsonWriter& j) {
    j.beginObject();
    // fileVersion comes from the caller, not from the document, so the output can report the
    // version the file was read from.
    j.field("fileVersion", fileVersion);
    j.key("mainData");
    mainDataToJson(doc.mainData, j);
    j.key("metaData");
    doc.metaData.toJson(j);
    j.key("velLayer");
    // A missing layer is written as null rather than being skipped, so the key set stays the same.
    if (doc.velLayer)
        velLayerToJson(*doc.velLayer, j);
    else
        j.null();
    j.key("treatment");
    doc.treatment.toJson(j);
    j.key("guideBarData");
    guideBarDataToJson(doc.guideBarData, j);
    j.key("simulationData");
    doc.simulationData.toJson(j);
    j.key("simulationImage");
    pictureToJson(doc.simulationImage, j);
    j.key("chartSettings");
    // These two records take the code page name directly and convert their own texts.
    doc.chartSettings.toJson(j, "CP949");
    j.key("cost");
    doc.cost.toJson(j, "CP949");
    j.endObject();
}

} // namespace kentra
