/*
 * Moves the property sheet's texts between the window and the document. showPropertySheet fills
 * the read-only figures from MainData and SimulationData, and loadPropertySheet adds the edited
 * fields from MetaData. storePropertySheet parses every number entry before writing anything back,
 * then derives daily yards and the design note. The entry parsers accept surrounding blanks and
 * one leading plus sign. makeLogo turns a picked picture into the BMP bytes that MetaData keeps.
 */
#include "core/production/property_sheet.h"

#include <charconv>
#include <cmath>

#include "core/document/document.h"
#include "core/imaging/image_files.h"
#include "core/production/composition.h"
#include "core/settings/number_format.h"

namespace kentra {

namespace {

// Returns a view into text, so it is valid only while text lives. Only spaces and tabs count as
// blanks.
std::string_view trimmed(const std::string& text) {
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace

bool parseIntEntry(const std::string& text, int32_t& value) {
    std::string_view s = trimmed(text);
    // std::from_chars accepts a minus sign but not a plus, so one plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole trimmed text must be consumed: "12abc" fails. An out-of-range number also fails,
    // and value is left unchanged in both cases.
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    value = v;
    return true;
}

bool parseFloatEntry(const std::string& text, double& value) {
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // from_chars accepts "inf" and "nan", and the finiteness test rejects them.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// CR and LF never occur inside a double-byte character of the code page.
CodePageText firstMemoLine(const CodePageText& memo) {
    const std::string& bytes = memo.bytes();
    // With no line break find_first_of gives npos, and substr then keeps the whole memo.
    // "abc\r\ndef" gives "abc".
    return CodePageText::fromBytes(bytes.substr(0, bytes.find_first_of("\r\n")));
}

CodePageText memoFromRemarks(const std::vector<CodePageText>& remarks) {
    std::string memo;
    for (size_t i = 0; i < remarks.size(); ++i) {
        // storePropertySheet saves the memo as one entry, so a block it wrote loads back as
        // exactly the memo that was typed.
        if (i) memo += "\r\n";
        memo += remarks[i].bytes();
    }
    return CodePageText::fromBytes(std::move(memo));
}

void showPropertySheet(const Document& doc, PropertySheetTexts& t) {
    const MainData& m = doc.mainData;
    const SimulationData& s = doc.simulationData;
    t.fabricName = fabricNameOf(m.fileName);
    t.greigeWidth = numberText(m.width, 2);
    t.greigeGauge = std::to_string(m.gauge);
    t.greigeCpc = numberText(m.cpc, 2);
    t.finishedWidth = numberText(s.fabricWidth, 2);
    t.finishedWpi = numberText(s.fabricWpi, 2);
    t.finishedCpc = numberText(s.fabricCpc, 2);
    // Shows the stored daily figure; nothing is recomputed here.
    t.dailyYards = std::to_string(doc.metaData.dailyYards);
}

PropertySheetTexts loadPropertySheet(const Document& doc) {
    PropertySheetTexts t;
    showPropertySheet(doc, t);
    const MetaData& md = doc.metaData;
    t.fabricCode = doc.mainData.fabricCode;
    t.machineName = md.machineName;
    t.weavingDate = md.weavingDate;
    t.department = md.department;
    t.rpm = std::to_string(md.rpm);
    t.efficiency = std::to_string(md.efficiency);
    t.widthCount = std::to_string(md.widthCount);
    t.cutYards = std::to_string(md.cutYards);
    t.hours = numberText(md.hours, 2);
    t.testWidth = numberText(md.testWidth, 2);
    t.testHeight = numberText(md.testHeight, 2);
    t.testWeight = numberText(md.testWeight, 3);
    t.memo = memoFromRemarks(md.remarks);
    return t;
}

SheetStoreResult storePropertySheet(const PropertySheetTexts& texts, Document& doc) {
    SheetStoreResult res;
    int32_t rpm = 0, efficiency = 0, widthCount = 0, cutYards = 0;
    double hours = 0, testWidth = 0, testHeight = 0, testWeight = 0;
    struct Entry {
        SheetField field;
        const std::string* text;
        int32_t* i;
        double* d;
    };
    // The rows follow SheetField order, so when several entries are bad the first of them in that
    // order is reported.
    const Entry entries[] = {
        {SheetField::Rpm, &texts.rpm, &rpm, nullptr},
        {SheetField::Hours, &texts.hours, nullptr, &hours},
        {SheetField::Efficiency, &texts.efficiency, &efficiency, nullptr},
        {SheetField::WidthCount, &texts.widthCount, &widthCount, nullptr},
        {SheetField::TestWidth, &texts.testWidth, nullptr, &testWidth},
        {SheetField::TestHeight, &texts.testHeight, nullptr, &testHeight},
        {SheetField::TestWeight, &texts.testWeight, nullptr, &testWeight},
        {SheetField::CutYards, &texts.cutYards, &cutYards, nullptr},
    };
    for (const Entry& e : entries) {
        const bool good = e.i ? parseIntEntry(*e.text, *e.i) : parseFloatEntry(*e.text, *e.d);
        // Returns before any document field is touched, so a rejected entry changes nothing.
        if (!good) {
            res.ok = false;
            res.badField = e.field;
            res.expectedInteger = e.i != nullptr;
            res.badText = *e.text;
            return res;
        }
    }

    MetaData& md = doc.metaData;
    MainData& m = doc.mainData;
    m.fabricCode = texts.fabricCode;
    md.machineName = texts.machineName;
    md.weavingDate = texts.weavingDate;
    md.department = texts.department;
    md.rpm = rpm;
    // updateDailyYards uses greigeCpc as the course density. It, rpm, hours, efficiency and
    // widthCount must all be set before the call.
    md.greigeCpc = m.cpc;
    md.hours = hours;
    md.efficiency = efficiency;
    md.widthCount = widthCount;
    md.updateDailyYards();
    md.testWidth = testWidth;
    md.testHeight = testHeight;
    md.testWeight = testWeight;
    md.cutYards = cutYards;
    // Whatever remark entries were loaded are replaced by one entry holding the whole memo, while
    // the note gets only its first line.
    md.remarks.clear();
    m.note = firstMemoLine(texts.memo);
    md.remarks.push_back(texts.memo);
    return res;
}

bool makeLogo(const TCorvanBitmap& picture, std::vector<uint8_t>& bmp) {
    if (picture.empty()) return false;
    // Encoding goes into a local vector, so bmp changes only on success.
    std::vector<uint8_t> out;
    if (picture.height() <= MetaData::kLogoMaxHeight) {
        if (!encodeBmp(picture, out)) return false;
    } else {
        int w = 0, h = 0;
        logoStoredSize(picture.width(), picture.height(), w, h);
        TCorvanBitmap scaled(picture);
        // Works on a copy, leaving picture as it was. A 1 × 500 picture gives width 1 × 200 / 500
        // = 0, which is raised to 1.
        if (!scaled.Stretch(w < 1 ? 1 : w, h, true) || !encodeBmp(scaled, out)) return false;
    }
    bmp = std::move(out);
    return true;
}

} // namespace kentra
