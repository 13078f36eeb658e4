/*
 * Converts a Document to a JSON design text and back. exportDesignText writes each part of the
 * document into an ordered JSON object, using small converters for code-page texts, numbers,
 * flags, colours and named codes, and the design_notation texts for per-bar data; a logo goes out
 * as a separate attachment file. importDesignText parses the text with positions, and Importer
 * walks it through Node, which ties each JSON value to its pointer so any refused value throws
 * ImportFailure at its byte offset, later shown as line and column. Import fills a fresh Document
 * and replaces the caller's only on success. saveDesignText and loadDesignText add file handling,
 * keeping attachments in the design text's folder.
 */
#include "core/design_text/design_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>

#include "core/design_text/design_notation.h"
#include "core/design_text/json_positions.h"
#include "core/io/codepage.h"
#include "core/io/file_io.h"
#include "core/production/meta_data.h"

namespace kentra {

namespace {

using J = OrderedJson;

// Every text crosses this code page in both directions; textJson and Node::text depend on a
// conversion to UTF-8 and back giving the same bytes.
constexpr const char* kCodePage = "CP949";
// Threading with more runs than this is written as an array of strings, each holding this many
// runs.
constexpr int kRunsPerLine = 16;
// The base64 of a yarn picture is cut into strings of this length.
constexpr size_t kBase64Line = 76;
// Texts the design file keeps in growing buffers still get a bound here.
constexpr size_t kLongTextMax = 1u << 20;

// A code is its index in its table, both on export through nameJson and on import through
// Node::named, so the order of names is part of the format. Codes outside a table are written as
// plain numbers.
const char* const kMaterialNames[] = {"P", "N", "-", "SPANDEX", "COTTON", "custom"};
const char* const kOpticalNames[] = {"SD", "FD", "CD", "SPK", "BRT", "PDD", "-", "SDY", "AMT", "custom"};
const char* const kTreatmentNames[] = {"none", "shearing", "loopRaising"};
const char* const kChartBackgrounds[] = {"black", "gray", "white"};
const char* const kSpandexEffects[] = {"none", "solid", "wave"};
const char* const kFormulaNames[] = {"d1", "d2", "d3"};

// ---------------------------------------------------------------- values out

J textJson(const std::string& bytes) {
    // A text goes out as UTF-8 only when converting that UTF-8 back gives the same bytes.
    // Otherwise each byte is written as two lowercase hex digits under "hex", so byte 0x4B becomes
    // "4b".
    std::string utf8 = codepageToUtf8(bytes, kCodePage);
    if (utf8ToCodepage(utf8, kCodePage) == bytes) return utf8;
    // Bytes that are no text of the code page keep their exact value.
    static const char* hex = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h += hex[c >> 4];
        h += hex[c & 15];
    }
    return J{{"hex", h}};
}

// The design text keeps a code-page text's exact bytes.
J textJson(const CodePageText& text) {
    return textJson(text.bytes());
}

J numberJson(double d) {
    // JSON has no NaN or infinities, so they become these strings, which Node::number reads back.
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    return d;
}

J flagJson(uint8_t f) {
    // 0 and 1 become false and true; any other byte stays a number so its exact value survives.
    // Node::flag accepts both forms.
    if (f <= 1) return f == 1;
    return int(f);
}

J colourJson(int32_t c) {
    // The colour keeps red in the low byte, then green, then blue. A value with any bit set in the
    // top byte cannot be "#RRGGBB" and is written as the integer. Otherwise 0x00336699 gives red
    // 0x99, green 0x66 and blue 0x33, so "#996633". Node::colour packs it back the same way.
    uint32_t u = uint32_t(c);
    if (u >> 24) return c;
    // Room for exactly "#", six hex digits and the terminating zero.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
    return buf;
}

template <size_t N> J nameJson(const char* const (&names)[N], int code) {
    // A code inside the table is written as its name, any other code as the number.
    if (code >= 0 && code < int(N)) return names[code];
    return code;
}

J linesJson(const std::vector<std::string>& lines) {
    // One line is written as a plain string and several as an array; Node::joined reads either.
    if (lines.size() == 1) return lines[0];
    return J(lines);
}

// Standard base64: each group of three bytes gives four characters of six bits each. A last group
// of one or two bytes fills its missing characters with "=", so two bytes end in one "=" and one
// byte ends in two. The result is cut into kBase64Line pieces; no bytes give no lines.
std::vector<std::string> base64Lines(const std::vector<uint8_t>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string all;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        all += abc[(v >> 18) & 63];
        all += abc[(v >> 12) & 63];
        all += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        all += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < all.size(); i += kBase64Line) lines.push_back(all.substr(i, kBase64Line));
    return lines;
}

// Per-bar settings kept by index in records of six, for a bar or for a slot without one.
void slotToJson(const Document& doc, int i, J& o) {
    const GuideBarData& g = doc.guideBarData;
    o["formula"] = nameJson(kFormulaNames, g.formula[size_t(i)]);
    o["description"] = textJson(g.inOutDescription[size_t(i)]);
    o["noTension"] = flagJson(g.noTension[size_t(i)]);
    o["brightnessByRunIn"] = flagJson(g.brightnessByRunIn[size_t(i)]);
    std::vector<uint8_t> treated;
    // Each treatment record holds one byte per slot for one course. Taking slot i from every
    // record gives that slot's per-course flags, which are written as a course set.
    for (const auto& rec : doc.treatment.records) treated.push_back(rec[size_t(i)]);
    o["treated"] = courseSetText(treated);
    o["chartOverlap"] = flagJson(doc.chartSettings.overlap[size_t(i)]);
    o["chartRepeat"] = flagJson(doc.chartSettings.repeat[size_t(i)]);
    const ElSlot& el = doc.chartSettings.el[size_t(i)];
    o["el"] = J{{"text", textJson(el.text)},
                {"expanded", textJson(el.expanded)},
                {"total", textJson(el.total)},
                {"applied", flagJson(doc.chartSettings.elApplied[size_t(i)])}};
}

// True when slot i differs in nothing from a default GuideBarData and ChartSettings and no course
// is treated for it. Export then leaves the slot out of "unusedBarSlots".
bool slotIsDefault(const Document& doc, int i) {
    const GuideBarData defaults;
    const ChartSettings chart;
    const GuideBarData& g = doc.guideBarData;
    for (const auto& rec : doc.treatment.records)
        if (rec[size_t(i)]) return false;
    return g.formula[size_t(i)] == defaults.formula[size_t(i)] && g.inOutDescription[size_t(i)].empty() &&
           !g.noTension[size_t(i)] && !g.brightnessByRunIn[size_t(i)] &&
           doc.chartSettings.overlap[size_t(i)] == chart.overlap[size_t(i)] &&
           doc.chartSettings.repeat[size_t(i)] == chart.repeat[size_t(i)] &&
           doc.chartSettings.el[size_t(i)] == ElSlot{} && !doc.chartSettings.elApplied[size_t(i)];
}

// The caption number counts up from the first bar with layer naming, and down from the last bar
// with any other naming: with 4 bars, index 0 is number 1 or number 4. Import only checks that
// "name" is a string.
J barToJson(const Document& doc, int i, BarNaming naming) {
    const Vel& bar = doc.velLayer->bars[size_t(i)];
    J o;
    const int number = naming == BarNaming::Layer ? i + 1 : doc.mainData.barCount - i;
    o["name"] = barCaption(number, naming);
    o["lapping"] = linesJson(chainNotationLines(bar.laps));
    // Turn points are recomputed on a copy. Only courses whose stored turn differs from the
    // recomputed one are written, keyed by course number from 1. Import recomputes the same way
    // and then applies these keys, so the stored turns come back.
    Vel derived = bar;
    derived.UpdateTurnPoints();
    J turns = J::object();
    for (size_t c = 0; c < bar.laps.size(); ++c)
        if (bar.laps[c].turn != derived.laps[c].turn) turns[std::to_string(c + 1)] = bar.laps[c].turn;
    if (!turns.empty()) o["turns"] = turns;
    J runs;
    // Up to kRunsPerLine runs go in one string; more are split, so 40 runs give strings of 16, 16
    // and 8 runs.
    if (bar.threading.size() <= size_t(kRunsPerLine)) {
        runs = threadingRunsText(bar.threading);
    } else {
        runs = J::array();
        for (size_t r = 0; r < bar.threading.size(); r += kRunsPerLine)
            runs.push_back(threadingRunsText(bar.threading, r, kRunsPerLine));
    }
    o["threading"] = J{{"start", bar.threadingStart}, {"runs", runs}};
    std::vector<int32_t> runIn, defaultRunIn, ratio;
    // Three per-course fields are split into separate vectors so each is written as its own course
    // runs.
    for (const CourseState2& s : bar.courseStates) {
        runIn.push_back(s.runIn);
        defaultRunIn.push_back(s.defaultRunIn);
        ratio.push_back(s.runInRatio);
    }
    o["runIn"] = courseRunsText(runIn);
    o["defaultRunIn"] = courseRunsText(defaultRunIn);
    o["runInRatio"] = courseRunsText(ratio);
    o["raise"] = courseSetText(bar.raiseFlags);
    o["force"] = courseSetText(bar.forceFlags);
    slotToJson(doc, i, o);
    o["showLapping"] = flagJson(bar.showLapping);
    // Left out when zero; import then leaves the newly added bar's value.
    if (bar.reservedWord) o["reservedWord"] = bar.reservedWord;
    return o;
}

J yarnToJson(const Yarn& y) {
    J o;
    o["name"] = textJson(y.name);
    o["code"] = textJson(y.code);
    o["maker"] = textJson(y.maker);
    o["date"] = textJson(y.date);
    o["reservedText"] = textJson(y.reservedText);
    o["reservedInt"] = y.reservedInt;
    o["costPerKg"] = numberJson(y.costPerKg);
    o["count"] = numberJson(y.count);
    o["filaments"] = y.filaments;
    o["material"] = nameJson(kMaterialNames, y.material);
    o["customMaterial"] = textJson(y.customMaterial);
    o["opticalProperty"] = nameJson(kOpticalNames, y.opticalProperty);
    o["customOpticalProperty"] = textJson(y.customOpticalProperty);
    o["contraction"] = numberJson(y.contraction);
    o["reflectance"] = numberJson(y.reflectance);
    o["transmittance"] = numberJson(y.transmittance);
    o["color"] = colourJson(y.color);
    o["plainYarn"] = flagJson(y.plainYarn);
    o["hasImage"] = flagJson(y.hasImage);
    o["thickness"] = numberJson(y.thickness);
    o["resolution"] = y.resolution;
    // A count unit is written by name only when that name's code is the stored byte again; any
    // other byte is written as its number.
    int unit = countUnitIndex(y.countUnit);
    o["countUnit"] = countUnitCode(unit) == y.countUnit ? J(countUnitName(unit)) : J(int(y.countUnit));
    // The byte count goes with the base64 so import can check the decoded length; a yarn without a
    // picture gets null.
    if (y.image.empty())
        o["image"] = nullptr;
    else
        o["image"] = J{{"bytes", y.image.size()}, {"base64", base64Lines(y.image)}};
    return o;
}

// ---------------------------------------------------------------- values in

struct ImportFailure {
    // A byte offset into the whole JSON text, which importDesignText turns into line and column.
    size_t offset;
    std::string message;
};

// A read-only view of one JSON value, together with its JSON pointer and the PositionedJson that
// knows where each pointer lies in the text. Every accessor that refuses a value throws
// ImportFailure at that place, so Importer needs no error paths of its own. A Node holds pointers
// to the PositionedJson and the value, so both must outlive it.
class Node {
public:
    Node(const PositionedJson& pj, const J& v, std::string ptr) : pj_(&pj), v_(&v), ptr_(std::move(ptr)) {}

    const J& json() const { return *v_; }
    const std::string& pointer() const { return ptr_; }

    // Reports at the start of the value.
    [[noreturn]] void fail(const std::string& message) const {
        throw ImportFailure{pj_->spanOf(ptr_).begin, message};
    }
    // Reports at byte k of the string's content, as mapped by stringOffsetOf; used for errors a
    // notation parser finds inside the string.
    [[noreturn]] void failInString(size_t k, const std::string& message) const {
        throw ImportFailure{pj_->stringOffsetOf(ptr_, k), message};
    }
    // Reports at the object key rather than its value; used for unknown or misnamed keys.
    [[noreturn]] void failAtKey(const std::string& message) const {
        throw ImportFailure{pj_->keyOffsetOf(ptr_), message};
    }

    // Refuses anything but an object, and any key not in allowed, reporting at that key. Listed
    // keys may be absent; callers test has before reading them.
    void expectObject(std::initializer_list<const char*> allowed) const {
        if (!v_->is_object()) fail("an object {...} is expected here");
        for (auto it = v_->begin(); it != v_->end(); ++it) {
            bool known = false;
            for (const char* k : allowed) known = known || it.key() == k;
            if (!known)
                Node(*pj_, it.value(), childPointer(ptr_, it.key()))
                    .failAtKey("unknown key \"" + it.key() + "\"");
        }
    }
    // Gives false for a non-object instead of failing, so optional keys can be tested on any node.
    bool has(const char* key) const { return v_->is_object() && v_->contains(key); }
    // Callers test has first. The child's pointer is built from this node's pointer and the key,
    // so its errors land on the child.
    Node operator[](const char* key) const { return Node(*pj_, (*v_)[key], childPointer(ptr_, key)); }
    Node at(size_t i) const { return Node(*pj_, (*v_)[i], childPointer(ptr_, i)); }
    size_t size() const { return v_->size(); }

    // Refuses any value that is not an integer number. An unsigned value is compared with hi
    // before the cast, because one above INT64_MAX would turn negative and could pass the range
    // test.
    int64_t integer(int64_t lo, int64_t hi) const {
        if (!v_->is_number_integer()) fail("a whole number is expected here");
        int64_t n = 0;
        if (v_->is_number_unsigned()) {
            uint64_t u = v_->get<uint64_t>();
            if (u > uint64_t(hi)) fail(rangeText(lo, hi));
            n = int64_t(u);
        } else {
            n = v_->get<int64_t>();
        }
        if (n < lo || n > hi) fail(rangeText(lo, hi));
        return n;
    }
    int32_t int32() const { return int32_t(integer(INT32_MIN, INT32_MAX)); }

    // Accepts any JSON number, or one of the three strings numberJson writes for values JSON
    // cannot hold.
    double number() const {
        if (v_->is_number()) return v_->get<double>();
        if (v_->is_string()) {
            const std::string& s = v_->get_ref<const std::string&>();
            if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
            if (s == "Infinity") return std::numeric_limits<double>::infinity();
            if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
        }
        fail("a number is expected here");
    }

    // true and false give 1 and 0; an integer keeps its value if it lies in 0 to 255.
    uint8_t flag() const {
        if (v_->is_boolean()) return v_->get<bool>() ? 1 : 0;
        if (v_->is_number_integer()) return uint8_t(integer(0, 255));
        fail("true or false is expected here");
    }

    const std::string& string() const {
        if (!v_->is_string()) fail("a text \"...\" is expected here");
        return v_->get_ref<const std::string&>();
    }

    // A design text: UTF-8 into the code page, or {"hex": ...} for exact bytes.
    std::string text(size_t maxBytes) const {
        std::string bytes;
        if (v_->is_object()) {
            expectObject({"hex"});
            if (!has("hex")) fail("{\"hex\": \"...\"} is expected here");
            Node h = (*this)["hex"];
            const std::string& s = h.string();
            // Hex bytes need an even number of digits.
            if (s.size() % 2) h.fail("hex bytes come in pairs of digits");
            for (size_t i = 0; i < s.size(); i += 2) {
                int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
                // Reports at the first bad digit of the pair.
                if (hi < 0 || lo < 0) h.failInString(hi < 0 ? i : i + 1, "not a hex digit");
                bytes += char(hi * 16 + lo);
            }
        } else {
            const std::string& s = string();
            bytes = utf8ToCodepage(s, kCodePage);
            // The UTF-8 must come back unchanged from the code page; otherwise a character would
            // be lost or replaced on the way in.
            if (codepageToUtf8(bytes, kCodePage) != s)
                fail("the text holds characters the design's code page cannot keep");
        }
        // The limit counts code-page bytes, not UTF-8 characters.
        if (bytes.size() > maxBytes)
            fail("the text is longer than " + std::to_string(maxBytes) + " bytes in the design's code page");
        return bytes;
    }
    CodePageText codePageText(size_t maxBytes) const { return CodePageText::fromBytes(text(maxBytes)); }

    // A string must equal a table name exactly, case included, and gives that name's index: "gray"
    // in kChartBackgrounds gives 1. A number within lo to hi is taken as the code itself. On
    // failure the message lists every name.
    template <size_t N> int named(const char* const (&names)[N], int lo, int hi) const {
        if (v_->is_string()) {
            for (size_t k = 0; k < N; ++k)
                if (string() == names[k]) return int(k);
            std::string list;
            for (size_t k = 0; k < N; ++k) list += std::string(k ? ", " : "") + "\"" + names[k] + "\"";
            fail("one of " + list + " is expected here");
        }
        return int(integer(lo, hi));
    }

    // "#RRGGBB" is packed with red in the low byte, the inverse of colourJson: "#996633" gives
    // 0x336699. A number is taken as the raw int32.
    int32_t colour() const {
        if (v_->is_string()) {
            const std::string& s = string();
            if (s.size() != 7 || s[0] != '#') fail("a colour \"#RRGGBB\" is expected here");
            int v[6];
            for (int k = 0; k < 6; ++k)
                if ((v[k] = hexDigit(s[size_t(k + 1)])) < 0) failInString(size_t(k + 1), "not a hex digit");
            int r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
            return int32_t(r | (g << 8) | (b << 16));
        }
        return int32();
    }

    // One string, or an array of strings read as their concatenation with sep between them;
    // offsets of the joined text map back to their string.
    std::string joined(const char* sep, std::vector<std::pair<size_t, Node>>& parts) const {
        std::string all;
        if (v_->is_string()) {
            parts.emplace_back(0, *this);
            return string();
        }
        if (!v_->is_array()) fail("a text or an array of texts is expected here");
        for (size_t i = 0; i < size(); ++i) {
            if (i) all += sep;
            Node p = at(i);
            // Each part records where its string starts in the joined text. With sep "", the array
            // ["1-0/", "1-2//"] gives "1-0/1-2//" with parts at 0 and 4; failJoined uses these
            // starts.
            parts.emplace_back(all.size(), p);
            all += p.string();
        }
        return all;
    }

private:
    // Accepts either case of a-f.
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    static std::string rangeText(int64_t lo, int64_t hi) {
        return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
               " is expected here";
    }

    // Not owned; the PositionedJson passed in holds every value.
    const PositionedJson* pj_;
    const J* v_;
    std::string ptr_;
};

// Reports a notation error inside a text made of several strings at its own place.
[[noreturn]] void failJoined(const std::vector<std::pair<size_t, Node>>& parts, const NotationError& e) {
    size_t k = 0;
    while (k + 1 < parts.size() && parts[k + 1].first <= e.offset) ++k;
    const auto& [start, node] = parts[k];
    node.failInString(e.offset >= start ? e.offset - start : 0, e.message);
}

// The base64 may be one string or an array of lines, joined with nothing between them. expected is
// the byte count the image object declares.
std::vector<uint8_t> base64Decode(const Node& n, size_t expected) {
    std::vector<std::pair<size_t, Node>> parts;
    std::string all = n.joined("", parts);
    // Base64 is about four thirds of its bytes, so twice the attachment limit covers any valid
    // picture and stops larger input before decoding.
    if (all.size() > kMaxDesignTextAttachment * 2) n.fail("the picture is too large");
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    size_t i = 0;
    for (; i < all.size(); ++i) {
        char c = all[i];
        // The standard base64 value of c, or -1 for any other character.
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        // Padding ends the data; only more "=" may follow it.
        if (c == '=') break;
        if (v < 0) failJoined(parts, NotationError{i, "not a base64 character"});
        // Six bits are shifted in per character, and a byte is taken out as soon as eight are
        // waiting; high bits shifted out of acc were already emitted. For "QQ==", acc is 16, then
        // 1040 with 12 bits, giving one byte (1040 >> 4) & 255 = 65. Bits left over at the end are
        // dropped.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t((acc >> bits) & 0xFF));
        }
    }
    for (; i < all.size(); ++i)
        if (all[i] != '=') failJoined(parts, NotationError{i, "nothing may follow the \"=\" padding"});
    // The decoded length must equal the declared "bytes".
    if (out.size() != expected)
        n.fail("the picture holds " + std::to_string(out.size()) + " bytes, not " + std::to_string(expected));
    return out;
}

// Reads a parsed design text into a Document. It keeps references to the parsed JSON, the machine
// defaults and the attachment reader, so it must not outlive them. barsGiven_ and coursesGiven_
// record which counts are already fixed, so later sections must agree with them.
class Importer {
public:
    Importer(const PositionedJson& pj, const MachineDefaults& defaults, const AttachmentReader& attachments)
        : pj_(pj), defaults_(defaults), attachments_(attachments) {}

    // The bar naming found in "machine". importDesignText returns it in the result and does not
    // put it in the Document.
    BarNaming layerMode = BarNaming::Layer;

    // The reading order matters. "machine" fixes the counts before "bars", and "yarns" comes
    // before "bars" so threading can be checked against the yarn table. "unusedBarSlots" needs the
    // final bar count. startUp first sets every field to the machine defaults, so any absent key
    // keeps its default.
    void run(Document& d) {
        Node root(pj_, pj_.root(), "");
        root.expectObject({"format", "version", "machine", "texts", "yarns", "bars", "unusedBarSlots",
                           "yarnUses", "treatment", "simulation", "chart", "guideBar", "property", "cost"});
        // This runs after the key check, so an object with unknown top-level keys is refused at
        // that key first. A wrong "format" is reported at its value, a missing one at the root.
        if (!root.has("format") || root["format"].string() != kDesignTextFormat)
            (root.has("format") ? root["format"] : root)
                .fail(std::string("this is not a design text (\"format\": \"") + kDesignTextFormat +
                      "\" is missing)");
        if (!root.has("version")) root.fail("\"version\" is missing");
        // Any version from 1 up to kDesignTextVersion is read; a newer one is refused.
        if (root["version"].integer(1, INT32_MAX) > kDesignTextVersion)
            root["version"].fail("version error: the text was written by a newer program");

        d.startUp(defaults_);
        d.currentBar = 0;
        readMachine(root, d);
        if (root.has("texts")) readTexts(root["texts"], d.mainData);
        if (root.has("yarns")) readYarns(root["yarns"], *d.velLayer);
        readBars(root, d);
        if (root.has("unusedBarSlots")) readUnusedSlots(root["unusedBarSlots"], d);
        if (root.has("yarnUses")) readYarnUses(root["yarnUses"], *d.velLayer);
        if (root.has("treatment")) {
            Node t = root["treatment"];
            t.expectObject({"method"});
            // Accepts a name from kTreatmentNames or a code from 0 to 2.
            if (t.has("method")) d.treatment.method = TreatmentSettings::methodOf(t["method"].named(kTreatmentNames, 0, 2));
        }
        if (root.has("simulation")) readSimulation(root["simulation"], d.simulationData);
        if (root.has("chart")) readChart(root["chart"], d.chartSettings);
        if (root.has("guideBar")) {
            Node g = root["guideBar"];
            g.expectObject({"defaultDenier", "defaultFilaments"});
            if (g.has("defaultDenier")) d.guideBarData.defaultDenier = g["defaultDenier"].number();
            if (g.has("defaultFilaments")) d.guideBarData.defaultFilaments = g["defaultFilaments"].int32();
        }
        if (root.has("property")) readProperty(root["property"], d.metaData);
        if (root.has("cost")) readCost(root["cost"], d.cost);
        d.normalize();
    }

private:
    // Each key is optional and keeps the default when absent. Given bar and course counts are
    // marked as fixed for readBars and readBar.
    void readMachine(const Node& root, Document& d) {
        MainData& m = d.mainData;
        if (!root.has("machine")) return;
        Node n = root["machine"];
        n.expectObject({"gauge", "courseDensity", "width", "bars", "courses", "layerNaming", "repeatNeedles",
                        "repeatByThreading"});
        if (n.has("gauge")) m.gauge = n["gauge"].int32();
        if (n.has("courseDensity")) m.cpc = n["courseDensity"].number();
        if (n.has("width")) m.width = n["width"].number();
        if (n.has("bars")) {
            m.barCount = int32_t(n["bars"].integer(1, kMaxBars));
            barsGiven_ = true;
        }
        if (n.has("courses")) {
            m.courseCount = int32_t(n["courses"].integer(1, kMaxCourses));
            coursesGiven_ = true;
        }
        if (n.has("layerNaming")) {
            // The same names exportDesignText writes: index 0 is "layer" and 1 is "gb".
            static const char* const names[] = {"layer", "gb"};
            layerMode = barNamingOf(n["layerNaming"].named(names, 0, 1));
        }
        if (n.has("repeatNeedles")) d.velLayer->repeatNeedles = n["repeatNeedles"].int32();
        // The text's "repeatByThreading" is stored as the layer's repeatByOptimization.
        if (n.has("repeatByThreading")) d.velLayer->repeatByOptimization = n["repeatByThreading"].flag();
    }

    void readTexts(const Node& n, MainData& m) {
        n.expectObject({"fileName", "spareText", "fabricCode", "note"});
        // fileName is kept as plain bytes from text; the other three are kept as CodePageText.
        if (n.has("fileName")) m.fileName = n["fileName"].text(kMainDataTextMax);
        if (n.has("spareText")) m.spareText = n["spareText"].codePageText(kMainDataTextMax);
        if (n.has("fabricCode")) m.fabricCode = n["fabricCode"].codePageText(kMainDataTextMax);
        if (n.has("note")) m.note = n["note"].codePageText(kMainDataTextMax);
    }

    // The yarn table is replaced as a whole and cannot be empty. Keys must run A, B, C, ... in the
    // order they appear, so each key's letter matches its index: {"A": ..., "C": ...} is refused
    // at "C", where "B" is expected.
    void readYarns(const Node& n, VelLayer& layer) {
        if (!n.json().is_object()) n.fail("an object of yarns by letter {\"A\": {...}} is expected here");
        if (n.size() == 0) n.fail("the yarn table needs at least one yarn");
        layer.yarns.clear();
        int index = 0;
        for (auto it = n.json().begin(); it != n.json().end(); ++it, ++index) {
            Node y(pj_, it.value(), childPointer(n.pointer(), it.key()));
            if (it.key() != yarnLetters(index))
                y.failAtKey("yarn \"" + yarnLetters(index) +
                            "\" is expected here (yarns are named A, B, C, ... in order)");
            layer.yarns.push_back(readYarn(y));
        }
    }

    Yarn readYarn(const Node& n) {
        n.expectObject({"name",
                        "code",
                        "maker",
                        "date",
                        "reservedText",
                        "reservedInt",
                        "costPerKg",
                        "count",
                        "filaments",
                        "material",
                        "customMaterial",
                        "opticalProperty",
                        "customOpticalProperty",
                        "contraction",
                        "reflectance",
                        "transmittance",
                        "color",
                        "plainYarn",
                        "hasImage",
                        "thickness",
                        "resolution",
                        "countUnit",
                        "image"});
        // Absent keys keep the values of a default yarn.
        Yarn y = createDefaultYarn();
        if (n.has("name")) y.name = n["name"].codePageText(kYarnTextMax);
        if (n.has("code")) y.code = n["code"].codePageText(kYarnTextMax);
        if (n.has("maker")) y.maker = n["maker"].codePageText(kYarnTextMax);
        if (n.has("date")) y.date = n["date"].codePageText(kYarnTextMax);
        if (n.has("reservedText")) y.reservedText = n["reservedText"].codePageText(kYarnTextMax);
        if (n.has("reservedInt")) y.reservedInt = n["reservedInt"].int32();
        if (n.has("costPerKg")) y.costPerKg = n["costPerKg"].number();
        if (n.has("count")) y.count = n["count"].number();
        if (n.has("filaments")) y.filaments = n["filaments"].int32();
        // Accepts a name from kMaterialNames or any code from 0 to 255.
        if (n.has("material")) y.material = uint8_t(n["material"].named(kMaterialNames, 0, 255));
        if (n.has("customMaterial")) y.customMaterial = n["customMaterial"].codePageText(kLongTextMax);
        if (n.has("opticalProperty"))
            y.opticalProperty = uint8_t(n["opticalProperty"].named(kOpticalNames, 0, 255));
        if (n.has("customOpticalProperty"))
            y.customOpticalProperty = n["customOpticalProperty"].codePageText(kLongTextMax);
        if (n.has("contraction")) y.contraction = n["contraction"].number();
        if (n.has("reflectance")) y.reflectance = n["reflectance"].number();
        if (n.has("transmittance")) y.transmittance = n["transmittance"].number();
        if (n.has("color")) y.color = n["color"].colour();
        if (n.has("plainYarn")) y.plainYarn = n["plainYarn"].flag();
        if (n.has("hasImage")) y.hasImage = n["hasImage"].flag();
        if (n.has("thickness")) y.thickness = n["thickness"].number();
        if (n.has("resolution")) y.resolution = n["resolution"].int32();
        // A name is looked up through countUnitName over every unit; a number is taken as the raw
        // unit byte.
        if (n.has("countUnit")) {
            Node u = n["countUnit"];
            if (u.json().is_string()) {
                bool found = false;
                for (int k = 0; k < kCountUnitCount && !found; ++k)
                    if (u.string() == countUnitName(k)) y.countUnit = countUnitCode(k), found = true;
                if (!found)
                    u.fail("one of \"Tex\", \"Denier\", \"Cotton\", \"Worsted\", \"Y.S.W\", \"Linen\" is "
                           "expected here");
            } else {
                y.countUnit = uint8_t(u.integer(0, 255));
            }
        }
        // An absent or null image keeps the default yarn's picture.
        if (n.has("image") && !n["image"].json().is_null()) {
            Node im = n["image"];
            im.expectObject({"bytes", "base64"});
            if (!im.has("bytes") || !im.has("base64"))
                im.fail("a yarn picture needs \"bytes\" and \"base64\"");
            // The declared size is checked first; the decoded bytes must then match it.
            size_t bytes = size_t(im["bytes"].integer(1, int64_t(kMaxDesignTextAttachment)));
            y.setImage(base64Decode(im["base64"], bytes));
        }
        return y;
    }

    // Without "bars" the design has no bars, and the bar count falls back to the machine default
    // unless "machine" gave one. With "bars", its length becomes the bar count and must equal any
    // count "machine" gave.
    void readBars(const Node& root, Document& d) {
        MainData& m = d.mainData;
        if (!root.has("bars")) {
            if (!barsGiven_) m.barCount = defaults_.bar;
            d.velLayer->bars.clear();
            return;
        }
        Node bars = root["bars"];
        if (!bars.json().is_array()) bars.fail("an array of bars [...] is expected here");
        if (bars.size() < 1 || bars.size() > size_t(kMaxBars)) bars.fail("a design has 1 to 6 bars");
        if (barsGiven_ && bars.size() != size_t(m.barCount))
            bars.fail("\"bars\" says " + std::to_string(m.barCount) + " bars, but " +
                      std::to_string(bars.size()) + " are given");
        m.barCount = int32_t(bars.size());
        VelLayer& layer = *d.velLayer;
        layer.bars.clear();
        for (size_t i = 0; i < bars.size(); ++i) {
            // addBar makes the slot that readBar then fills by index.
            layer.addBar();
            readBar(bars.at(i), int(i), d);
        }
    }

    // Reads one bar into the slot readBars made. "lapping" is required and fixes the number of
    // courses when no count is set yet. All the bar's course-indexed data is then sized by that
    // count.
    void readBar(const Node& n, int index, Document& d) {
        n.expectObject({"name", "lapping", "turns", "threading", "runIn", "defaultRunIn", "runInRatio",
                        "raise", "force", "formula", "description", "noTension", "brightnessByRunIn",
                        "treated", "chartOverlap", "chartRepeat", "el", "showLapping", "reservedWord"});
        MainData& m = d.mainData;
        Vel& bar = d.velLayer->bars[size_t(index)];
        // The caption is only checked to be a string; its number is not used.
        if (n.has("name")) n["name"].string();
        if (!n.has("lapping")) n.fail("the bar has no \"lapping\"");
        Node lapNode = n["lapping"];
        std::vector<std::pair<size_t, Node>> parts;
        // Lapping lines are joined with nothing between them. Each exported line ends in "/", so
        // the joined text is one chain, and errors map back to their line through parts.
        std::string chain = lapNode.joined("", parts);
        std::vector<CourseLap> laps;
        NotationError err;
        if (!parseChainNotation(chain, laps, err)) failJoined(parts, err);
        // Without "courses" in "machine", the first bar's lapping sets the count and later bars
        // must fit it.
        if (!coursesGiven_) {
            m.courseCount = int32_t(laps.size());
            coursesGiven_ = true;
        }
        const size_t courses = size_t(m.courseCount);
        // The lapping is repeated to fill the design, so its length must divide the course count:
        // with 8 courses, a lapping of 2 is written four times and one of 3 is refused. laps is
        // not empty here, because parseChainNotation refuses an empty lapping.
        if (laps.size() > courses || courses % laps.size() != 0)
            lapNode.fail("the lapping has " + std::to_string(laps.size()) + " courses; the design has " +
                         std::to_string(courses) + " (the lapping must have that many, or a divisor of it)");
        bar.resizeCourses(int(courses));
        for (size_t c = 0; c < courses; ++c) bar.laps[c] = laps[c % laps.size()];
        // Turns are first derived from the lapping; any listed in "turns" then overwrite them.
        bar.UpdateTurnPoints();
        if (n.has("turns")) {
            Node turns = n["turns"];
            if (!turns.json().is_object())
                turns.fail("an object of turns by course {\"5\": 2} is expected here");
            for (auto it = turns.json().begin(); it != turns.json().end(); ++it) {
                Node t(pj_, it.value(), childPointer(turns.pointer(), it.key()));
                char* end = nullptr;
                // The key must be a course number and nothing else: an empty key, trailing
                // characters or a number outside 1 to courses is refused at the key.
                long c = std::strtol(it.key().c_str(), &end, 10);
                if (it.key().empty() || *end || c < 1 || size_t(c) > courses)
                    t.failAtKey("a course number from 1 to " + std::to_string(courses) +
                                " is expected as the key");
                bar.laps[size_t(c - 1)].turn = t.int32();
            }
        }
        // parseThreadingRuns appends, so the old runs are removed first.
        bar.threading.clear();
        if (n.has("threading")) {
            Node th = n["threading"];
            th.expectObject({"start", "runs"});
            if (th.has("start")) bar.threadingStart = th["start"].int32();
            if (th.has("runs")) {
                std::vector<std::pair<size_t, Node>> rparts;
                // Array lines are joined with a space, so each line break also separates runs.
                std::string text = th["runs"].joined(" ", rparts);
                if (!parseThreadingRuns(text, bar.threading, err)) failJoined(rparts, err);
                // Needle counts and yarn letters are checked run by run, at their place.
                int64_t needles = 0;
                // offset follows the runs through text so a problem is reported at its own run: it
                // skips blanks to the run's start, then moves on to the next blank. This works
                // because the parser accepted only blank-separated runs. Negative needle counts
                // add nothing to the total checked against kMaxThreadingNeedles.
                size_t offset = 0;
                for (const WaleState& w : bar.threading) {
                    offset = text.find_first_not_of(" \t\r\n", offset);
                    if (w.yarnIndex >= int(d.velLayer->yarns.size()))
                        failJoined(rparts, NotationError{offset, "yarn " + yarnLetters(w.yarnIndex) +
                                                                     " is not in the yarn table"});
                    needles += std::max<int64_t>(0, w.needleCount);
                    if (needles > kMaxThreadingNeedles)
                        failJoined(rparts, NotationError{offset, "the threading covers too many needles"});
                    offset = text.find_first_of(" \t\r\n", offset);
                    if (offset == std::string::npos) offset = text.size();
                }
            }
        }
        // A bar always keeps at least one run: a default WaleState when no threading is given.
        if (bar.threading.empty()) bar.threading.push_back(WaleState{});
        readCourseRuns(n, "runIn", courses, bar, &CourseState2::runIn);
        readCourseRuns(n, "defaultRunIn", courses, bar, &CourseState2::defaultRunIn);
        readCourseRuns(n, "runInRatio", courses, bar, &CourseState2::runInRatio);
        readCourseSet(n, "raise", bar.raiseFlags);
        readCourseSet(n, "force", bar.forceFlags);
        readSlot(n, index, d);
        if (n.has("showLapping")) bar.showLapping = n["showLapping"].flag();
        if (n.has("reservedWord")) bar.reservedWord = n["reservedWord"].int32();
    }

    // Reads key as course runs into field of every course state; an absent key keeps the current
    // values. The runs must start at course 1, follow one another without gap or overlap, and end
    // at the last course. With 10 courses, "1-8: 1700" then "10: 1650" gives next 9 and first 10,
    // so "courses 9-9 have no value". courseStates is indexed up to courses - 1, so readBar calls
    // this after resizeCourses.
    void readCourseRuns(const Node& bar, const char* key, size_t courses, Vel& v,
                        int32_t CourseState2::*field) {
        if (!bar.has(key)) return;
        Node n = bar[key];
        std::vector<Node> parts;
        if (n.json().is_string()) {
            parts.push_back(n);
        } else {
            if (!n.json().is_array()) n.fail("an array of course runs [\"1-8: 1700\"] is expected here");
            for (size_t i = 0; i < n.size(); ++i) parts.push_back(n.at(i));
        }
        size_t next = 1;
        for (const Node& p : parts) {
            int first = 0, last = 0;
            int32_t value = 0;
            NotationError err;
            // p.string refuses a non-string element; parse errors are placed inside that element's
            // string.
            if (!parseCourseRun(p.string(), first, last, value, err)) p.failInString(err.offset, err.message);
            if (size_t(first) != next)
                p.fail(size_t(first) < next ? "this run overlaps the one before"
                                            : "courses " + std::to_string(next) + "-" +
                                                  std::to_string(first - 1) + " have no value");
            if (size_t(last) > courses)
                p.fail("the design has " + std::to_string(courses) + " courses; this run ends at " +
                       std::to_string(last));
            for (int c = first; c <= last; ++c) v.courseStates[size_t(c - 1)].*field = value;
            next = size_t(last) + 1;
        }
        // Courses after the last run have no value.
        if (next != courses + 1)
            n.fail("courses " + std::to_string(next) + "-" + std::to_string(courses) + " have no value");
    }

    // All flags are cleared first, so a present key leaves exactly the named courses set; an
    // absent key keeps them as they are. The size of flags bounds the course numbers.
    void readCourseSet(const Node& parent, const char* key, std::vector<uint8_t>& flags) {
        if (!parent.has(key)) return;
        Node n = parent[key];
        std::fill(flags.begin(), flags.end(), 0);
        NotationError err;
        if (!parseCourseSet(n.string(), flags, err)) n.failInString(err.offset, err.message);
    }

    // Reads the per-slot settings shared by bars and unused slots; i is the slot index from 0.
    void readSlot(const Node& n, int i, Document& d) {
        GuideBarData& g = d.guideBarData;
        ChartSettings& chart = d.chartSettings;
        if (n.has("formula")) g.formula[size_t(i)] = n["formula"].named(kFormulaNames, INT32_MIN, INT32_MAX);
        if (n.has("description")) g.inOutDescription[size_t(i)] = n["description"].codePageText(kLongTextMax);
        if (n.has("noTension")) g.noTension[size_t(i)] = n["noTension"].flag();
        if (n.has("brightnessByRunIn")) g.brightnessByRunIn[size_t(i)] = n["brightnessByRunIn"].flag();
        if (n.has("treated")) {
            // The treatment records are fitted to the course count first. Every course's byte for
            // slot i is then rewritten, with unnamed courses set to 0.
            d.treatment.fitToCourses(d.mainData.courseCount);
            std::vector<uint8_t> flags(d.treatment.records.size());
            NotationError err;
            Node t = n["treated"];
            if (!parseCourseSet(t.string(), flags, err)) t.failInString(err.offset, err.message);
            for (size_t c = 0; c < flags.size(); ++c) d.treatment.records[c][size_t(i)] = flags[c];
        }
        if (n.has("chartOverlap")) chart.overlap[size_t(i)] = n["chartOverlap"].flag();
        if (n.has("chartRepeat")) chart.repeat[size_t(i)] = n["chartRepeat"].flag();
        if (n.has("el")) {
            Node el = n["el"];
            el.expectObject({"text", "expanded", "total", "applied"});
            ElSlot& s = chart.el[size_t(i)];
            if (el.has("text")) s.text = el["text"].text(kLongTextMax);
            // The expanded text is allowed four times the usual bound.
            if (el.has("expanded")) s.expanded = el["expanded"].text(kLongTextMax * 4);
            if (el.has("total")) s.total = el["total"].text(kLongTextMax);
            if (el.has("applied")) chart.elApplied[size_t(i)] = el["applied"].flag();
        }
    }

    // Slots are numbered from 1 and must lie above the bar count, since slots with bars are read
    // from "bars". A slot listed twice gets the later entry's values for the keys that entry has.
    void readUnusedSlots(const Node& n, Document& d) {
        if (!n.json().is_array()) n.fail("an array of bar slots is expected here");
        for (size_t k = 0; k < n.size(); ++k) {
            Node s = n.at(k);
            s.expectObject({"slot", "formula", "description", "noTension", "brightnessByRunIn", "treated",
                            "chartOverlap", "chartRepeat", "el"});
            if (!s.has("slot")) s.fail("\"slot\" (a bar number without a bar) is missing");
            int slot = int(s["slot"].integer(1, kMaxBars));
            if (slot <= d.mainData.barCount)
                s["slot"].fail("slot " + std::to_string(slot) +
                               " has a bar; its settings belong in \"bars\"");
            readSlot(s, slot - 1, d);
        }
    }

    // Each entry is appended to the layer's yarn uses. The yarn is a letter or a raw index, and
    // the bar is counted from 1 in the text and from 0 in the document.
    void readYarnUses(const Node& n, VelLayer& layer) {
        if (!n.json().is_array()) n.fail("an array of yarn uses is expected here");
        for (size_t k = 0; k < n.size(); ++k) {
            Node u = n.at(k);
            u.expectObject({"yarn", "bar", "endsPerBeam", "beamCount", "totalEnds", "lengthPerYard",
                            "weightPerYard", "percent", "runInPerRack"});
            YarnUse use;
            if (u.has("yarn")) {
                Node y = u["yarn"];
                if (y.json().is_string()) {
                    use.yarnIndex = yarnIndexOfLetters(y.string());
                    if (use.yarnIndex < 0) y.fail("a yarn letter is expected here");
                } else {
                    use.yarnIndex = y.int32();
                }
            }
            // The lower bound leaves room to subtract 1 within int32. Export writes barIndex + 1,
            // so a barIndex of -1 goes out as 0 and comes back as -1.
            if (u.has("bar")) use.barIndex = int32_t(u["bar"].integer(int64_t(INT32_MIN) + 1, INT32_MAX) - 1);
            if (u.has("endsPerBeam")) use.endsPerBeam = u["endsPerBeam"].int32();
            if (u.has("beamCount")) use.beamCount = u["beamCount"].int32();
            if (u.has("totalEnds")) use.totalEnds = u["totalEnds"].int32();
            if (u.has("lengthPerYard")) use.lengthPerYard = u["lengthPerYard"].number();
            if (u.has("weightPerYard")) use.weightPerYard = u["weightPerYard"].number();
            if (u.has("percent")) use.percent = u["percent"].number();
            if (u.has("runInPerRack")) use.runInPerRack = u["runInPerRack"].int32();
            layer.yarnUses.push_back(use);
        }
    }

    // Every key is optional; absent ones keep startUp's values.
    void readSimulation(const Node& n, SimulationData& s) {
        n.expectObject({"fabricCpc", "fabricWpi", "fabricWidth", "walePixels", "coursePixels", "tilesDown",
                        "tilesAcross", "backView", "colorOnColor", "fuzz", "background", "zoomWhole",
                        "zoomTenths", "effect", "intensity", "invertShade", "optimize", "randomness"});
        if (n.has("fabricCpc")) s.fabricCpc = n["fabricCpc"].number();
        if (n.has("fabricWpi")) s.fabricWpi = n["fabricWpi"].number();
        if (n.has("fabricWidth")) s.fabricWidth = n["fabricWidth"].number();
        if (n.has("walePixels")) s.walePixels = n["walePixels"].number();
        if (n.has("coursePixels")) s.coursePixels = n["coursePixels"].number();
        if (n.has("tilesDown")) s.tilesDown = n["tilesDown"].int32();
        if (n.has("tilesAcross")) s.tilesAcross = n["tilesAcross"].int32();
        if (n.has("backView")) s.backView = n["backView"].flag();
        if (n.has("colorOnColor")) s.colorOnColor = n["colorOnColor"].flag();
        if (n.has("fuzz")) s.fuzz = n["fuzz"].int32();
        if (n.has("background")) s.background = n["background"].colour();
        if (n.has("zoomWhole")) s.zoomWhole = n["zoomWhole"].int32();
        if (n.has("zoomTenths")) s.zoomTenths = n["zoomTenths"].int32();
        // Accepts a name from kSpandexEffects or any int32 code.
        if (n.has("effect")) s.effect = n["effect"].named(kSpandexEffects, INT32_MIN, INT32_MAX);
        if (n.has("intensity")) s.intensity = n["intensity"].int32();
        if (n.has("invertShade")) s.invertShade = n["invertShade"].flag();
        if (n.has("optimize")) s.optimize = n["optimize"].flag();
        if (n.has("randomness")) s.randomness = n["randomness"].flag();
    }

    void readChart(const Node& n, ChartSettings& c) {
        n.expectObject({"background", "zoom", "elMode"});
        if (n.has("background")) c.background = n["background"].named(kChartBackgrounds, 0, 2);
        if (n.has("zoom")) {
            // Any value from 1 to 4 passes the integer check; validZoom then refuses the values it
            // does not accept.
            c.zoom = int(n["zoom"].integer(1, 4));
            if (!ChartSettings::validZoom(c.zoom)) n["zoom"].fail("the chart zoom is 1, 2 or 4");
        }
        if (n.has("elMode")) c.elMode = n["elMode"].flag();
    }

    // Remarks are appended to any already in m.
    void readProperty(const Node& n, MetaData& m) {
        n.expectObject({"machineName", "weavingDate", "department", "remarks", "rpm", "greigeCpc", "hours",
                        "efficiency", "widthCount", "dailyYards", "testWidth", "testHeight", "testWeight",
                        "cutYards", "logo"});
        if (n.has("machineName")) m.machineName = n["machineName"].codePageText(kLongTextMax);
        if (n.has("weavingDate")) m.weavingDate = n["weavingDate"].codePageText(kLongTextMax);
        if (n.has("department")) m.department = n["department"].codePageText(kLongTextMax);
        if (n.has("remarks")) {
            Node r = n["remarks"];
            if (!r.json().is_array()) r.fail("an array of texts is expected here");
            for (size_t k = 0; k < r.size(); ++k) m.remarks.push_back(r.at(k).codePageText(kLongTextMax));
        }
        if (n.has("rpm")) m.rpm = n["rpm"].int32();
        if (n.has("greigeCpc")) m.greigeCpc = n["greigeCpc"].number();
        if (n.has("hours")) m.hours = n["hours"].number();
        if (n.has("efficiency")) m.efficiency = n["efficiency"].int32();
        if (n.has("widthCount")) m.widthCount = n["widthCount"].int32();
        if (n.has("dailyYards")) m.dailyYards = n["dailyYards"].int32();
        if (n.has("testWidth")) m.testWidth = n["testWidth"].number();
        if (n.has("testHeight")) m.testHeight = n["testHeight"].number();
        if (n.has("testWeight")) m.testWeight = n["testWeight"].number();
        if (n.has("cutYards")) m.cutYards = n["cutYards"].int32();
        // The logo is named by a file name beside the design text; absent or null leaves the logo
        // as it is.
        if (n.has("logo") && !n["logo"].json().is_null()) {
            Node logo = n["logo"];
            const std::string& name = logo.string();
            // Only a file beside the text: a name may not lead into other folders.
            if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
                logo.fail("the logo is named by a plain file name beside the design text");
            std::vector<uint8_t> bytes;
            // An empty reader refuses any logo.
            if (!attachments_ || !attachments_(name, bytes))
                logo.fail("the logo file \"" + name + "\" cannot be read");
            BmpHeaderInfo info;
            // The bytes must parse as a BMP header, and the header's recorded file size must equal
            // the number of bytes read.
            if (!parseBmpHeader(bytes.data(), bytes.size(), info) || info.fileSize != bytes.size())
                logo.fail("the logo file \"" + name + "\" is not a complete BMP picture");
            m.logo = std::move(bytes);
        }
    }

    // Each key is optional; num assigns a double field only when its key is present. "items" holds
    // at most kCostValues entries, and entry k gives name k and value k. The last name is kept
    // apart as "eighthName".
    void readCost(const Node& n, CostData& c) {
        n.expectObject({"exchangeRate", "workDays", "items", "eighthName", "reservedCost", "polyLoss",
                        "spanLoss", "nylonLoss", "polyTreatLoss", "spanTreatLoss", "nylonTreatLoss", "capa",
                        "machineCount", "cmtPerMachine", "rawLoss", "rawMargin", "treatCost", "treatLoss",
                        "treatMargin"});
        auto num = [&](const char* key, double& field) {
            if (n.has(key)) field = n[key].number();
        };
        num("exchangeRate", c.exchangeRate);
        num("workDays", c.workDays);
        if (n.has("items")) {
            Node items = n["items"];
            if (!items.json().is_array() || items.size() > size_t(CostData::kCostValues))
                items.fail("an array of at most 7 cost items is expected here");
            for (size_t k = 0; k < items.size(); ++k) {
                Node it = items.at(k);
                it.expectObject({"name", "value"});
                if (it.has("name")) setName(c, int(k), it["name"]);
                if (it.has("value")) c.costValues[k] = it["value"].number();
            }
        }
        // The last cost name, which has no value in "items".
        if (n.has("eighthName")) setName(c, CostData::kCostNames - 1, n["eighthName"]);
        num("reservedCost", c.reservedCost);
        num("polyLoss", c.polyLoss);
        num("spanLoss", c.spanLoss);
        num("nylonLoss", c.nylonLoss);
        num("polyTreatLoss", c.polyTreatLoss);
        num("spanTreatLoss", c.spanTreatLoss);
        num("nylonTreatLoss", c.nylonTreatLoss);
        num("capa", c.capa);
        num("machineCount", c.machineCount);
        num("cmtPerMachine", c.cmtPerMachine);
        num("rawLoss", c.rawLoss);
        num("rawMargin", c.rawMargin);
        num("treatCost", c.treatCost);
        num("treatLoss", c.treatLoss);
        num("treatMargin", c.treatMargin);
    }

    // The name may hold up to one byte less than kNameField in the code page; a zero byte is
    // refused.
    static void setName(CostData& c, int index, const Node& n) {
        std::string bytes = n.text(CostData::kNameField - 1);
        if (bytes.find('\0') != std::string::npos) n.fail("a cost item name cannot hold a zero byte");
        c.setCostName(index, CodePageText::fromBytes(bytes));
    }

    const PositionedJson& pj_;
    const MachineDefaults& defaults_;
    const AttachmentReader& attachments_;
    // Set when "machine" gave the count; later parts of the text must then agree with it.
    bool barsGiven_ = false;
    bool coursesGiven_ = false;
};

// Empty for a bare file name; joinPath then uses the name alone.
std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
}

} // namespace

// Builds the whole design text as one ordered object with the same keys importDesignText reads. At
// most kMaxBars bars are written. stem names the logo attachment, whose bytes are returned in
// out.attachments for the caller to write beside the text.
DesignTextExport exportDesignText(const Document& doc, BarNaming naming, const std::string& stem) {
    DesignTextExport out;
    const MainData& m = doc.mainData;
    const VelLayer& layer = *doc.velLayer;
    J root;
    root["format"] = kDesignTextFormat;
    root["version"] = kDesignTextVersion;
    root["machine"] = J{{"gauge", m.gauge},
                        {"courseDensity", numberJson(m.cpc)},
                        {"width", numberJson(m.width)},
                        {"bars", m.barCount},
                        {"courses", m.courseCount},
                        {"layerNaming", naming == BarNaming::GuideBar ? "gb" : "layer"},
                        {"repeatNeedles", layer.repeatNeedles},
                        {"repeatByThreading", flagJson(layer.repeatByOptimization)}};
    root["texts"] = J{{"fileName", textJson(m.fileName)},
                      {"spareText", textJson(m.spareText)},
                      {"fabricCode", textJson(m.fabricCode)},
                      {"note", textJson(m.note)}};
    J yarns = J::object();
    // Keys are the letters of the yarns' indexes in table order, the order readYarns requires.
    for (size_t i = 0; i < layer.yarns.size(); ++i) yarns[yarnLetters(int(i))] = yarnToJson(layer.yarns[i]);
    root["yarns"] = yarns;
    J bars = J::array();
    for (int i = 0; i < int(layer.bars.size()) && i < kMaxBars; ++i)
        bars.push_back(barToJson(doc, i, naming));
    root["bars"] = bars;
    J unused = J::array();
    // Slots from the bar count up to kMaxBars hold settings without a bar. Only slots that differ
    // from the defaults are written, each with its number from 1.
    for (int i = int(layer.bars.size()); i < kMaxBars; ++i) {
        if (slotIsDefault(doc, i)) continue;
        J s;
        s["slot"] = i + 1;
        slotToJson(doc, i, s);
        unused.push_back(s);
    }
    if (!unused.empty()) root["unusedBarSlots"] = unused;
    J uses = J::array();
    for (const YarnUse& u : layer.yarnUses) {
        // A negative yarn index has no letter and is written as a number. Bar indexes are written
        // from 1, widened to 64 bits so INT32_MAX + 1 cannot overflow.
        uses.push_back(J{{"yarn", u.yarnIndex >= 0 ? J(yarnLetters(u.yarnIndex)) : J(u.yarnIndex)},
                         {"bar", int64_t(u.barIndex) + 1},
                         {"endsPerBeam", u.endsPerBeam},
                         {"beamCount", u.beamCount},
                         {"totalEnds", u.totalEnds},
                         {"lengthPerYard", numberJson(u.lengthPerYard)},
                         {"weightPerYard", numberJson(u.weightPerYard)},
                         {"percent", numberJson(u.percent)},
                         {"runInPerRack", u.runInPerRack}});
    }
    root["yarnUses"] = uses;
    root["treatment"] = J{{"method", nameJson(kTreatmentNames, int(doc.treatment.method))}};
    const SimulationData& s = doc.simulationData;
    root["simulation"] = J{{"fabricCpc", numberJson(s.fabricCpc)},
                           {"fabricWpi", numberJson(s.fabricWpi)},
                           {"fabricWidth", numberJson(s.fabricWidth)},
                           {"walePixels", numberJson(s.walePixels)},
                           {"coursePixels", numberJson(s.coursePixels)},
                           {"tilesDown", s.tilesDown},
                           {"tilesAcross", s.tilesAcross},
                           {"backView", flagJson(s.backView)},
                           {"colorOnColor", flagJson(s.colorOnColor)},
                           {"fuzz", s.fuzz},
                           {"background", colourJson(s.background)},
                           {"zoomWhole", s.zoomWhole},
                           {"zoomTenths", s.zoomTenths},
                           {"effect", nameJson(kSpandexEffects, s.effect)},
                           {"intensity", s.intensity},
                           {"invertShade", flagJson(s.invertShade)},
                           {"optimize", flagJson(s.optimize)},
                           {"randomness", flagJson(s.randomness)}};
    const ChartSettings& c = doc.chartSettings;
    root["chart"] = J{{"background", nameJson(kChartBackgrounds, c.background)},
                      {"zoom", c.zoom},
                      {"elMode", flagJson(c.elMode)}};
    root["guideBar"] = J{{"defaultDenier", numberJson(doc.guideBarData.defaultDenier)},
                         {"defaultFilaments", doc.guideBarData.defaultFilaments}};
    const MetaData& md = doc.metaData;
    J remarks = J::array();
    for (const CodePageText& r : md.remarks) remarks.push_back(textJson(r));
    // null when there is no logo; readProperty then leaves the logo as startUp set it.
    J logo = nullptr;
    if (md.hasLogo()) {
        // The text names the file "<stem>.logo.bmp"; the bytes travel in the attachment.
        DesignTextAttachment a{stem + ".logo.bmp", md.logo};
        logo = a.fileName;
        out.attachments.push_back(std::move(a));
    }
    root["property"] = J{{"machineName", textJson(md.machineName)},
                         {"weavingDate", textJson(md.weavingDate)},
                         {"department", textJson(md.department)},
                         {"remarks", remarks},
                         {"rpm", md.rpm},
                         {"greigeCpc", numberJson(md.greigeCpc)},
                         {"hours", numberJson(md.hours)},
                         {"efficiency", md.efficiency},
                         {"widthCount", md.widthCount},
                         {"dailyYards", md.dailyYards},
                         {"testWidth", numberJson(md.testWidth)},
                         {"testHeight", numberJson(md.testHeight)},
                         {"testWeight", numberJson(md.testWeight)},
                         {"cutYards", md.cutYards},
                         {"logo", logo}};
    const CostData& k = doc.cost;
    J items = J::array();
    // All kCostValues items are written with their names; the last name goes out separately as
    // "eighthName".
    for (int i = 0; i < CostData::kCostValues; ++i)
        items.push_back(J{{"name", textJson(k.costName(i))}, {"value", numberJson(k.costValues[size_t(i)])}});
    root["cost"] = J{{"exchangeRate", numberJson(k.exchangeRate)},
                     {"workDays", numberJson(k.workDays)},
                     {"items", items},
                     {"eighthName", textJson(k.costName(CostData::kCostNames - 1))},
                     {"reservedCost", numberJson(k.reservedCost)},
                     {"polyLoss", numberJson(k.polyLoss)},
                     {"spanLoss", numberJson(k.spanLoss)},
                     {"nylonLoss", numberJson(k.nylonLoss)},
                     {"polyTreatLoss", numberJson(k.polyTreatLoss)},
                     {"spanTreatLoss", numberJson(k.spanTreatLoss)},
                     {"nylonTreatLoss", numberJson(k.nylonTreatLoss)},
                     {"capa", numberJson(k.capa)},
                     {"machineCount", numberJson(k.machineCount)},
                     {"cmtPerMachine", numberJson(k.cmtPerMachine)},
                     {"rawLoss", numberJson(k.rawLoss)},
                     {"rawMargin", numberJson(k.rawMargin)},
                     {"treatCost", numberJson(k.treatCost)},
                     {"treatLoss", numberJson(k.treatLoss)},
                     {"treatMargin", numberJson(k.treatMargin)}};
    // Indented by two spaces and closed with a newline.
    out.text = root.dump(2) + "\n";
    return out;
}

std::string DesignTextError::describe() const {
    if (line <= 0) return message;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

// Import runs on a fresh Document, so on any failure doc is left untouched. On success, doc is
// replaced except for its layerMode, and the naming read from the text goes back in
// result.layerMode. An ImportFailure carries a place in the text; any other exception is reported
// without one.
DesignTextImport importDesignText(std::string_view text, Document& doc, const MachineDefaults& defaults,
                                  const AttachmentReader& attachments) {
    DesignTextImport result;
    PositionedJson pj;
    if (!pj.parse(text)) {
        // placeOf turns the parser's byte offset into a line and column.
        TextPlace p = placeOf(text, pj.errorOffset());
        result.error = DesignTextError{p.line, p.column, pj.errorMessage()};
        // A text longer than kMaxBytes is refused as a whole, so the place is cleared and only the
        // message is shown.
        if (text.size() > PositionedJson::kMaxBytes) result.error.line = result.error.column = 0;
        return result;
    }
    Document fresh;
    Importer importer(pj, defaults, attachments);
    try {
        importer.run(fresh);
    } catch (const ImportFailure& f) {
        TextPlace p = placeOf(text, f.offset);
        result.error = DesignTextError{p.line, p.column, f.message};
        return result;
    } catch (const std::exception& e) {
        result.error = DesignTextError{0, 0, e.what()};
        return result;
    }
    fresh.layerMode = doc.layerMode;
    doc = std::move(fresh);
    result.ok = true;
    result.layerMode = importer.layerMode;
    return result;
}

// The stem is the file name without its extension and names the attachments. Attachments are
// written first; if any write fails, false is returned and the design text itself is not written.
bool saveDesignText(const std::string& path, const Document& doc, BarNaming naming) {
    std::string stem = std::filesystem::path(path).stem().string();
    DesignTextExport out = exportDesignText(doc, naming, stem);
    const std::string folder = folderOf(path);
    for (const DesignTextAttachment& a : out.attachments)
        if (saveFileAtomic(joinPath(folder, a.fileName), a.bytes) != ReadStatus::Ok) return false;
    return saveFileAtomic(path, out.text.data(), out.text.size()) == ReadStatus::Ok;
}

// The file is read with PositionedJson::kMaxBytes as its bound, so a larger file is refused before
// parsing. Attachments are read from the design text's folder, each bounded by
// kMaxDesignTextAttachment. The reader holds folder by reference and is used only within the
// importDesignText call.
DesignTextImport loadDesignText(const std::string& path, Document& doc, const MachineDefaults& defaults) {
    std::vector<uint8_t> bytes;
    ReadStatus r = readWholeFile(path, bytes, PositionedJson::kMaxBytes);
    if (r != ReadStatus::Ok) {
        DesignTextImport result;
        result.error.message =
            r == ReadStatus::TooLarge ? "the file is too large for a design text" : "the file cannot be read";
        return result;
    }
    const std::string folder = folderOf(path);
    AttachmentReader reader = [&](const std::string& name, std::vector<uint8_t>& out) {
        return readWholeFile(joinPath(folder, name), out, kMaxDesignTextAttachment) == ReadStatus::Ok;
    };
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return importDesignText(text, doc, defaults, reader);
}

} // namespace kentra
