/*
 * Reads, writes, labels, searches, edits and builds colour books: lists of TDTPBookColor records,
 * each a TColorData plus an optional tag set. readColorBook parses a file image, and
 * colorBookBytes writes one back, always in the current version with tags. Tags carry the order,
 * code, name and read-only and mark flags. bookLabels picks from the first colour which tags can
 * be shown, and colorNameText renders a tag's text for searchBookCode and other callers.
 * makeBookFromText builds a book from tab-separated lines, and replaceBookColor edits a colour
 * while keeping its tag layout.
 */
#include "core/colour/dtp_color_book.h"

#include "core/imaging/clamp_byte.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kentra {

namespace {

// Only A..Z change, so bytes of multibyte UTF-8 pass through untouched whatever the locale.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// The text stops at the first NUL or at the end of the data, so text without a terminator stays
// bounded.
std::string tagText(const TUCLTag& t) {
    const char* p = reinterpret_cast<const char*>(t.data.data());
    return std::string(p, strnlen(p, t.data.size()));
}

// The first element of an integer tag, sign-extended where the type is signed.
bool tagInteger(const TUCLTag& t, long long& v) {
    const size_t size = TAdditionalColorData::ElementSize(t.type);
    // Rejects text tags, element sizes that ElementSize gives as 0, and data shorter than one
    // element.
    if (t.type == ttText || size == 0 || t.data.size() < size) return false;
    const uint8_t* p = t.data.data();
    if (size == 1) v = p[0];
    if (size == 2) v = int16_t(uint16_t(p[0] | p[1] << 8));
    if (size == 4)
        v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    return true;
}

} // namespace

// True only when the read-only tag exists, has data and its first byte is 0. Without the tag, a
// colour can be edited.
bool TDTPBookColor::ReadOnly() const {
    const TUCLTag* t = tags.GetData(tagReadOnly);
    return t && !t->data.empty() && t->data[0] == 0;
}

// Tags are compared in stored order, so the same tags in a different order are unequal.
bool TDTPBookColor::operator==(const TDTPBookColor& o) const {
    const auto& a = tags.Tags();
    const auto& b = o.tags.Tags();
    if (!(color == o.color) || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].number != b[i].number || a[i].type != b[i].type || a[i].count != b[i].count ||
            a[i].data != b[i].data)
            return false;
    return true;
}

// out is cleared first and set only on success, so a damaged image leaves it empty. The first
// int32 is a version when it is at least kBookVersion. Otherwise it is the colour count of the
// header-less layout, which has no tags.
ReadStatus readColorBook(const uint8_t* data, size_t size, TDTPColorBook& out) {
    out = {};
    BinReader in(data, size);
    int32_t first = in.i32();
    if (in.failed()) return ReadStatus::Damaged;
    int32_t version = 0;
    int32_t count = first;
    if (first >= kBookVersion) {
        version = first;
        count = in.i32();
    }
    // Each record needs at least kBookMinRecord bytes, so a count the remaining bytes cannot hold
    // is rejected before reserve can allocate for it.
    if (in.failed() || count < 0 || size_t(count) > in.remaining() / kBookMinRecord)
        return ReadStatus::Damaged;
    TDTPColorBook book;
    book.version = version;
    book.colors.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        TDTPBookColor c;
        if (!c.color.LoadFromFile(in, true, version >= kBookVersion ? &c.tags : nullptr) || in.failed())
            return ReadStatus::Damaged;
        book.colors.push_back(std::move(c));
    }
    out = std::move(book);
    return ReadStatus::Ok;
}

// Files are capped at 256 MiB. Read errors other than a missing or too large file all become
// Damaged.
ReadStatus loadColorBook(const std::string& path, TDTPColorBook& out) {
    out = {};
    std::vector<uint8_t> bytes;
    switch (readWholeFile(path, bytes, 256u << 20)) {
    case ReadStatus::Ok:
        return readColorBook(bytes.data(), bytes.size(), out);
    case ReadStatus::NotFound:
        return ReadStatus::NotFound;
    case ReadStatus::TooLarge:
        return ReadStatus::TooLarge;
    default:
        return ReadStatus::Damaged;
    }
}

// Always writes the current version header and every colour's tags, so saving a book read from the
// old layout upgrades it.
std::vector<uint8_t> colorBookBytes(const TDTPColorBook& book) {
    BinWriter out;
    out.i32(kBookVersion);
    out.i32(int32_t(book.colors.size()));
    for (const TDTPBookColor& c : book.colors) c.color.SaveToFile(out, &c.tags);
    return std::move(out.buffer());
}

ReadStatus saveColorBook(const std::string& path, const TDTPColorBook& book) {
    return saveFileAtomic(path, colorBookBytes(book));
}

// Copies the bytes unparsed, under the same size cap as loadColorBook.
ReadStatus copyBookFile(const std::string& from, const std::string& to) {
    std::vector<uint8_t> bytes;
    const ReadStatus r = readWholeFile(from, bytes, 256u << 20);
    if (r != ReadStatus::Ok) return r;
    return saveFileAtomic(to, bytes);
}

// ---- tags and labels ----

std::string tagDisplayName(TUCLTagNum tag) {
    switch (tag) {
    case tagDefaultName:
        return "Default Name";
    case tagBookOrder:
        return "PANTONE Book Order";
    case tagCode:
        return "PANTONE\xC2\xAE Color";
    case tagName:
        return "PANTONE Color Name";
    default:
        return {};
    }
}

// Labels come from the first colour's tags. A named tag other than the default name becomes a
// label. A text tag starting with '(' gives bookName, from its tenth byte on. For a book built by
// makeBookFromText the labels are order, code and name, and selected is 1, the code.
BookLabels bookLabels(const TDTPColorBook& book) {
    BookLabels labels;
    if (!book.colors.empty()) {
        for (const TUCLTag& t : book.colors.front().tags.Tags()) {
            std::string name = tagDisplayName(t.number);
            if (t.number != tagDefaultName && !name.empty()) {
                labels.tags.push_back({t.number, std::move(name)});
            } else if (t.type == ttText) {
                const std::string text = tagText(t);
                if (!text.empty() && text[0] == '(')
                    labels.bookName = "PANTONE\xC2\xAE" + (text.size() > 9 ? text.substr(9) : std::string());
            }
        }
    }
    // A book without named tags falls back to the default name. selected is then 0, because min(1,
    // size - 1) gives 0 for one label.
    if (labels.tags.empty()) labels.tags.push_back({tagDefaultName, tagDisplayName(tagDefaultName)});
    labels.selected = std::min(1, int(labels.tags.size()) - 1);
    return labels;
}

std::string colorNameText(const TColorData& color, const TAdditionalColorData& tags, TUCLTagNum tag) {
    // The default name is the record's own colorName, not a tag. A missing tag gives empty text,
    // and integer tags render in decimal.
    if (tag == tagDefaultName) return color.colorName;
    const TUCLTag* t = tags.GetData(tag);
    if (!t) return {};
    if (t->type == ttText) return tagText(*t);
    long long v = 0;
    return tagInteger(*t, v) ? std::to_string(v) : std::string();
}

// ---- searches ----

int searchBookCode(const TDTPColorBook& book, const std::vector<LabelTag>& labels, std::string_view text) {
    // An empty query gives -1 rather than matching every colour.
    if (text.empty()) return -1;
    const std::string wanted = lowered(text);
    for (size_t i = 0; i < book.colors.size(); ++i) {
        const TDTPBookColor& c = book.colors[i];
        // The match is a case-blind substring match. Colours are checked in book order and labels
        // in the given order, and the first match wins.
        for (const LabelTag& l : labels)
            if (lowered(colorNameText(c.color, c.tags, l.tag)).find(wanted) != std::string::npos)
                return int(i);
    }
    return -1;
}

// Plain Euclidean distance in RGB. The strict < keeps the first of equally near colours, and an
// empty book gives -1.
int nearestBookColor(const TDTPColorBook& book, uint8_t r, uint8_t g, uint8_t b) {
    int best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < book.colors.size(); ++i) {
        const RgbQuad& q = book.colors[i].color.color;
        const double dr = double(q.rgbRed) - r, dg = double(q.rgbGreen) - g, db = double(q.rgbBlue) - b;
        const double d = std::sqrt(dr * dr + dg * dg + db * db);
        if (best < 0 || d < bestDistance) best = int(i), bestDistance = d;
    }
    return best;
}

int bookPageCount(size_t colorCount, int chipsPerPage) {
    // A book with no colours, or a chip count below 1, still has one page. Otherwise the count
    // rounds up: 25 colours at 12 per page give 3.
    if (chipsPerPage < 1 || colorCount == 0) return 1;
    return int((colorCount + size_t(chipsPerPage) - 1) / size_t(chipsPerPage));
}

// ---- to the palette ----

TColorData bookPaletteEntry(const TDTPBookColor& color, std::string_view bookFileName) {
    TColorData e;
    e.SetPantoneColor2(color.color, color.color.bookCode, bookFileName);
    e.extraText = bookFileName;
    return e;
}

// Returns pairs of palette entry index and data. Negative start values count as 0. Placing stops
// at the book's end or after entry kLastBookEntry, whichever comes first.
std::vector<std::pair<int, TColorData>> placeBookColors(const TDTPColorBook& book, int firstColor,
                                                        int startEntry, std::string_view bookFileName) {
    std::vector<std::pair<int, TColorData>> out;
    if (firstColor < 0) firstColor = 0;
    int entry = std::max(startEntry, 0);
    for (size_t i = size_t(firstColor); i < book.colors.size() && entry <= kLastBookEntry; ++i)
        out.emplace_back(entry++, bookPaletteEntry(book.colors[i], bookFileName));
    return out;
}

// ---- editing ----

BookEdit replaceBookColor(TDTPColorBook& book, int index, const TColorData& edited) {
    if (index < 0 || size_t(index) >= book.colors.size()) return BookEdit::NoColor;
    TDTPBookColor& c = book.colors[size_t(index)];
    if (c.ReadOnly()) return BookEdit::ReadOnly;
    // The tag set is rebuilt in its old order. Text code and name tags take the edited texts.
    // Every other tag, including a non-text tag with those numbers, keeps its old data.
    TAdditionalColorData tags;
    for (const TUCLTag& t : c.tags.Tags()) {
        const std::string* text = t.number == tagCode   ? &edited.bookCode
                                  : t.number == tagName ? &edited.colorName
                                                        : nullptr;
        if (text && t.type == ttText)
            tags.AddTag(t.number, t.type, text->data(), uint32_t(text->size()));
        else
            tags.AddTag(t.number, t.type, t.data.data(), t.count);
    }
    c.color = edited;
    // bookPaletteEntry stores the book file name in extraText. Clearing it here keeps that name
    // out of the book.
    c.color.extraText.clear();
    c.tags = std::move(tags);
    return BookEdit::Ok;
}

// ---- file names ----

const char* bookExtension(BookMode mode) {
    return mode == BookMode::Dtp ? ".ucl" : ".pcl";
}

std::string bookFileName(BookMode mode, std::string_view typed) {
    std::string name(typed);
    if (mode == BookMode::Dtp) {
        // Dtp mode adds ".ucl" unless the name already ends with it in any case. The other mode
        // adds ".pcl" only when the name has no dot anywhere, so "a.b" stays as typed.
        const bool has = name.size() >= 4 && lowered(name.substr(name.size() - 4)) == ".ucl";
        if (!has) name += ".ucl";
    } else if (name.find('.') == std::string::npos) {
        name += ".pcl";
    }
    return name;
}

// ---- make ----

namespace {

// Empty fields are kept: n tabs give n + 1 fields, so "a\t\tb" gives "a", "" and "b".
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Strips spaces and the '\r' of CRLF line ends. Tabs are not stripped, because they separate
// fields.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// from_chars must consume the whole trimmed field, and it takes no leading '+'.
bool parseInt(std::string_view s, long long& v) {
    s = trimmed(s);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parseDouble(std::string_view s, double& v) {
    s = trimmed(s);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
}

} // namespace

// Field 0 is the order, 1 the number, 2 the page, 3 the code and 4 the name. The colour is always
// the last three fields. A line with fewer than 8 fields or a bad number is skipped silently.
int makeBookFromText(std::string_view text, std::string_view bookName, int markedFrom, int markedTo,
                     TDTPColorBook& out) {
    out = {};
    out.version = kBookVersion;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> f = splitTabs(text.substr(start, end - start));
        start = end + 1;
        if (f.size() < 8) continue;
        long long order, number, page;
        double comp[3];
        if (!parseInt(f[0], order) || !parseInt(f[1], number) || !parseInt(f[2], page)) continue;
        if (order < INT32_MIN || order > INT32_MAX || number < 0 || number > 255 || page < 0 || page > 0xFFFF)
            continue;
        bool ok = true;
        for (int k = 0; k < 3; ++k) ok = ok && parseDouble(f[f.size() - 3 + size_t(k)], comp[k]);
        if (!ok) continue;
        // When all three components are at most 1.0 they count as fractions, otherwise as 0..255.
        // For example, 0.5, 0.25, 1 become 128, 64, 255.
        const bool unit = comp[0] <= 1.0 && comp[1] <= 1.0 && comp[2] <= 1.0;
        uint8_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            const double v = std::lround(unit ? comp[k] * 255.0 : comp[k]);
            rgb[k] = clampByte(v);
        }
        const std::string code(trimmed(f[3])), name(trimmed(f[4]));
        TDTPBookColor c;
        c.color.SetNormal(rgb[0], rgb[1], rgb[2]);
        c.color.SetKind(ckBook);
        c.color.page = uint16_t(page);
        c.color.number = uint8_t(number);
        c.color.bookCode = code;
        const int32_t order32 = int32_t(order);
        c.tags.AddTag(tagBookOrder, ttInt, &order32, 1);
        c.tags.AddTag(tagCode, ttText, code.data(), uint32_t(code.size()));
        c.tags.AddTag(tagName, ttText, name.data(), uint32_t(name.size()));
        const uint8_t zero = 0, one = 1;
        c.tags.AddTag(tagReadOnly, ttByte, &zero, 1);
        // Only the first colour kept carries the book name tag.
        if (out.colors.empty() && !bookName.empty())
            c.tags.AddTag(tagBookName, ttText, bookName.data(), uint32_t(bookName.size()));
        // index counts colours kept, not lines read, so skipped lines do not shift the inclusive
        // markedFrom..markedTo range.
        const int index = int(out.colors.size());
        if (index >= markedFrom && index <= markedTo) c.tags.AddTag(tagMarked, ttByte, &one, 1);
        out.colors.push_back(std::move(c));
    }
    return int(out.colors.size());
}

} // namespace kentra
