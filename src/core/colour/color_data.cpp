/*
 * Reads and writes colour entry records and their optional tag blocks through BinReader and
 * BinWriter, converts the old library kinds, and builds the kind and code texts that label an
 * entry. A record is the kind word, page, number (a short record then has one pad byte) and the
 * blue, green, red and reserved bytes; a full record adds the user texts, the book code and the
 * tag block. ReadRecord fills a local entry and assigns it only when the reader has not failed.
 * LoadFromFile and LoadLegacy pass the result through PantoneToCvColor, so a loaded entry never
 * keeps kind 1 or 2.
 */
#include "core/colour/color_data.h"

#include "core/colour/colour_library.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

#include <cstdio>

namespace kentra {

namespace {

// ReadBlock compares the next byte with this mark to decide whether a tag block follows a record.
constexpr uint8_t kTagBlockMark = 0x32;

// Length-prefixed text: a u16 byte count, then the bytes; the text is empty when view gives null.
std::string readShortText(BinReader& in) {
    uint16_t n = in.u16();
    const uint8_t* p = in.view(n);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

void writeShortText(BinWriter& out, const std::string& s) {
    // Clamped so that the u16 length matches the bytes written: a 70000-byte name is stored as its
    // first 65535 bytes.
    size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
    out.u16(uint16_t(n));
    out.bytes(s.data(), n);
}

} // namespace

// ---- tags ----

size_t TAdditionalColorData::ElementSize(TUCLTagType type) {
    // Types 1 and 2 take one byte, 3 takes two, 4 and 5 take four; any other type has no elements.
    switch (type) {
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
    case 5:
        return 4;
    default:
        return 0;
    }
}

void TAdditionalColorData::AddTag(TUCLTagNum number, TUCLTagType type, const void* data, uint32_t count) {
    TUCLTag tag;
    tag.number = number;
    tag.type = type;
    size_t size = ElementSize(type);
    // With an unknown type or null data the tag is still added, but with count 0 and no bytes, so
    // data always holds count times ElementSize bytes.
    if (size && data) {
        tag.count = count;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        tag.data.assign(p, p + size_t(count) * size);
    }
    tags_.push_back(std::move(tag));
}

const TUCLTag* TAdditionalColorData::GetData(TUCLTagNum number) const {
    // Linear search in insertion order; a later tag with the same number is shadowed by the first.
    for (const auto& t : tags_)
        if (t.number == number) return &t;
    return nullptr;
}

TUCLTagType TAdditionalColorData::GetType(TUCLTagNum number) const {
    const TUCLTag* t = GetData(number);
    return t ? t->type : 0;
}

bool TAdditionalColorData::ReadBlock(BinReader& in) {
    if (in.failed()) return false;
    // End of input counts as a missing block, not as damage.
    if (in.remaining() == 0) return true;
    size_t start = in.pos();
    if (in.u8() != kTagBlockMark) {
        // Steps back over the byte just read so that the caller reads the next record from it.
        in.seek(start);
        return true;
    }
    uint32_t tagCount = in.u32();
    if (in.failed()) return false;
    // Each tag header takes 8 bytes (u16, u16, u32), so a count above remaining/8 cannot fit; with
    // 20 bytes left at most 2 tags pass, and a damaged count fails before the loop runs.
    if (tagCount > in.remaining() / 8) {
        in.fail(BinReader::Error::Truncated);
        return false;
    }
    for (uint32_t i = 0; i < tagCount; ++i) {
        TUCLTag tag;
        tag.number = TUCLTagNum(in.u16());
        tag.type = TUCLTagType(in.u16());
        uint32_t count = in.u32();
        if (in.failed()) return false;
        size_t size = ElementSize(tag.type);
        if (size) {
            // The test is done by division so count times size cannot overflow; count 0xFFFFFFFF
            // with size 4 is rejected here.
            if (count > in.remaining() / size) {
                in.fail(BinReader::Error::Truncated);
                return false;
            }
            const uint8_t* p = in.view(size_t(count) * size);
            tag.count = count;
            tag.data.assign(p, p + size_t(count) * size);
        }
        tags_.push_back(std::move(tag));
    }
    return in.ok();
}

void TAdditionalColorData::WriteBlock(BinWriter& out) const {
    // Nothing is written for an empty list, so ReadBlock finds no mark and leaves the list empty.
    if (tags_.empty()) return;
    out.u8(kTagBlockMark);
    out.u32(uint32_t(tags_.size()));
    for (const auto& t : tags_) {
        out.u16(t.number);
        out.u16(t.type);
        // The count and the data bytes come from separate fields; they agree for tags built by
        // AddTag or ReadBlock.
        out.u32(t.count);
        out.bytes(t.data.data(), t.data.size());
    }
}

// ---- entries ----

void TColorData::SetLibraryKind(uint16_t kind, uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b) {
    // Every library setter goes through here: the texts are cleared and SetKind replaces only bits
    // 0-4, so the protect flag survives and the user flag is dropped unless kind carries it.
    libraryName.clear();
    colorName.clear();
    bookCode.clear();
    extraText.clear();
    SetKind(kind);
    page = pg;
    number = num;
    color.rgbRed = r;
    color.rgbGreen = g;
    color.rgbBlue = b;
    color.rgbReserved = 0;
}

void TColorData::SetNormal(uint8_t r, uint8_t g, uint8_t b) {
    // Page 0 is what marks the entry as plain rather than a printer colour.
    SetLibraryKind(ckNormal, 0, 0, r, g, b);
}
void TColorData::SetPrinterColor(uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b) {
    // Also kind 0, told apart from a plain colour only by a non-zero page.
    SetLibraryKind(ckNormal, pg, num, r, g, b);
}
void TColorData::SetPantone1000(uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b) {
    SetLibraryKind(ckPantone1000, pg, num, r, g, b);
}
void TColorData::SetPantoneTextile(uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b) {
    SetLibraryKind(ckPantoneTextile, pg, num, r, g, b);
}
void TColorData::SetCvStandardColor(uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b) {
    SetLibraryKind(ckCvStandard, pg, num, r, g, b);
}
void TColorData::SetCvTextileColor(uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b) {
    SetLibraryKind(ckCvTextile, pg, num, r, g, b);
}
void TColorData::SetPantoneColor(uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b) {
    SetLibraryKind(ckPantone, pg, num, r, g, b);
}

void TColorData::SetUserColor(uint16_t kind, uint16_t pg, uint8_t num, uint8_t r, uint8_t g, uint8_t b,
                              std::string_view library, std::string_view name, std::string_view code,
                              std::string_view extra) {
    // Only the low four bits of kind are used; for 0x86 this gives 0x16, so the argument's protect
    // bit is dropped while the entry's own is kept.
    SetLibraryKind(uint16_t((kind & 0x0F) | kUserFlag), pg, num, r, g, b);
    libraryName = library;
    colorName = name;
    // Empty views leave the texts that SetLibraryKind has just cleared.
    if (!code.empty()) bookCode = code;
    if (!extra.empty()) extraText = extra;
}

void TColorData::SetUserColor(const TColorData& entry) {
    *this = entry;
    kindWord |= kUserFlag;
}

void TColorData::SetPantoneColor2(const TColorData& entry, std::string_view code, std::string_view extra) {
    *this = entry;
    SetKind(uint16_t(ckBook | (entry.kindWord & kUserFlag)));
    // With an empty code, bookCode and extraText stay as copied from entry.
    if (!code.empty()) {
        bookCode = code;
        extraText = extra;
    }
}

bool TColorData::ReadRecord(BinReader& in, bool full, TAdditionalColorData* additional) {
    TColorData e;
    e.kindWord = in.u16();
    e.page = in.u16();
    e.number = in.u8();
    // Only short records have the pad byte after the number.
    if (!full) in.skip(1);
    // Channels are stored in blue, green, red order.
    e.color.rgbBlue = in.u8();
    e.color.rgbGreen = in.u8();
    e.color.rgbRed = in.u8();
    e.color.rgbReserved = in.u8();
    if (full) {
        if (e.IsUser()) {
            e.libraryName = readShortText(in);
            e.colorName = readShortText(in);
        }
        // StoresBookCode tests the whole kind word, so a protected kind-6 entry neither reads nor
        // writes a book code; SaveToFile uses the same test, so the two stay in step.
        if (e.StoresBookCode()) e.bookCode = readShortText(in);
        if (additional) {
            // Cleared first so that tags from an earlier record are not added to; the result of
            // ReadBlock is left to the failed check below.
            additional->Reset();
            additional->ReadBlock(in);
        }
    }
    if (in.failed()) return false;
    *this = std::move(e);
    return true;
}

bool TColorData::LoadFromFile(BinReader& in, bool full, TAdditionalColorData* additional) {
    if (!ReadRecord(in, full, additional)) return false;
    PantoneToCvColor(*this);
    return true;
}

// Eight bytes: kind, red, green and blue through Widen6, the page as little-endian bytes 4-5 and
// the number in byte 6; byte 7 is not used.
bool TColorData::LoadLegacy(BinReader& in) {
    uint8_t b[8];
    if (!in.bytes(b, 8)) return false;
    TColorData e;
    e.color.rgbRed = Widen6(b[1]);
    e.color.rgbGreen = Widen6(b[2]);
    e.color.rgbBlue = Widen6(b[3]);
    // A kind byte above 2 gives a plain colour with page 0 and number 0.
    if (b[0] <= 2) {
        e.kindWord = b[0];
        e.page = uint16_t(b[4] | b[5] << 8);
        e.number = b[6];
    }
    PantoneToCvColor(e);
    *this = std::move(e);
    return true;
}

// Same layout as a full ReadRecord, with no pad byte; the tag block is written only when
// additional is given and not empty.
void TColorData::SaveToFile(BinWriter& out, const TAdditionalColorData* additional) const {
    out.u16(kindWord);
    out.u16(page);
    out.u8(number);
    out.u8(color.rgbBlue);
    out.u8(color.rgbGreen);
    out.u8(color.rgbRed);
    out.u8(color.rgbReserved);
    if (IsUser()) {
        writeShortText(out, libraryName);
        writeShortText(out, colorName);
    }
    if (StoresBookCode()) writeShortText(out, bookCode);
    if (additional) additional->WriteBlock(out);
}

void TColorData::SaveShortToFile(BinWriter& out) const {
    out.u16(kindWord);
    out.u16(page);
    out.u8(number);
    // The pad byte that a short ReadRecord skips.
    out.u8(0);
    out.u8(color.rgbBlue);
    out.u8(color.rgbGreen);
    out.u8(color.rgbRed);
    out.u8(color.rgbReserved);
}

bool TColorData::PassColorsFromFile(BinReader& in, bool full, int count) {
    TColorData scratch;
    TAdditionalColorData tags;
    // A count of 0 or less reads nothing and returns true. Tags go into a throwaway list only so
    // that the reader moves past them; the kind word kept is the raw one, without
    // PantoneToCvColor.
    for (int i = 0; i < count; ++i) {
        if (!scratch.ReadRecord(in, full, full ? &tags : nullptr)) return false;
        kindWord = scratch.kindWord;
    }
    return true;
}

// ---- old kinds ----

const std::array<uint16_t, 148> StandardPage = {
    11,  12,  13,  20,  30,  40,  50,  55,  60,  70,  75,  80,  90,   95,   100, 105, 110, 115, 120,
    130, 135, 137, 140, 150, 155, 160, 170, 180, 190, 200, 210, 220,  225,  230, 240, 250, 252, 253,
    257, 260, 265, 270, 275, 276, 277, 278, 280, 290, 300, 305, 310,  315,  320, 330, 335, 340, 350,
    352, 355, 358, 360, 370, 375, 380, 390, 400, 410, 420, 430, 440,  450,  455, 460, 470, 480, 490,
    500, 510, 520, 521, 522, 523, 524, 530, 535, 540, 550, 555, 560,  565,  570, 580, 590, 600, 605,
    610, 620, 625, 630, 635, 640, 645, 650, 660, 665, 670, 673, 677,  680,  685, 690, 695, 700, 710,
    713, 717, 720, 725, 730, 740, 750, 760, 770, 780, 790, 800, 810,  820,  830, 840, 850, 860, 870,
    880, 890, 900, 910, 920, 930, 940, 950, 960, 970, 980, 990, 1000, 1010, 1020};

void PantoneToCvColor(TColorData& entry) {
    uint16_t user = entry.kindWord & kUserFlag;
    // Example: kind 1 with page 11 (index 0) becomes CV Standard page 21, and page 1020 (index
    // 147) becomes page 168; a page missing from the table is kept, though the kind still changes.
    // The user flag is kept.
    if (entry.BaseKind() == ckPantone1000) {
        for (size_t i = 0; i < StandardPage.size(); ++i) {
            if (StandardPage[i] == entry.page) {
                entry.page = uint16_t(i + 1 + 20);
                break;
            }
        }
        entry.SetKind(uint16_t(ckCvStandard | user));
    } else if (entry.BaseKind() == ckPantoneTextile) {
        // Example: PT Textile page 5 becomes CV Textile page 1005.
        entry.page = uint16_t(entry.page + 1000);
        entry.SetKind(uint16_t(ckCvTextile | user));
    }
}

// ---- texts ----

std::string KindName(const TColorData& entry) {
    const char* base;
    // The default covers kind 0 and kinds 7-15; only kind 0 with a page is named a printer colour.
    switch (entry.BaseKind()) {
    case ckPantone1000:
        base = "PT 1000 Color";
        break;
    case ckPantoneTextile:
        base = "PT Textile Color";
        break;
    case ckCvStandard:
        base = "CV Standard Color";
        break;
    case ckCvTextile:
        base = "CV Textile Color";
        break;
    case ckPantone:
        base = "PT Color";
        break;
    case ckBook:
        base = "DTP Color";
        break;
    default:
        base = entry.page != 0 && entry.BaseKind() == ckNormal ? "Printer Color" : "Normal Color";
        break;
    }
    // User entries get the "User (...)" wrapper, except kind 5, which keeps its plain name.
    if (entry.IsUser() && entry.BaseKind() != ckPantone) return std::string("User (") + base + ")";
    return base;
}

std::string CodeText(const TColorData& entry, const ColourLibraries* libraries) {
    // A user entry is labelled by its colour name, whatever its kind.
    if (entry.IsUser()) return entry.colorName;
    switch (entry.BaseKind()) {
    case ckPantone1000:
        return libraries ? libraries->pt1000.PN2Code(entry.page, entry.number) : std::string();
    case ckPantoneTextile:
    // Kind 5 is looked up in the same PT Textile library as kind 2.
    case ckPantone:
        return libraries ? libraries->ptTextile.PN2Code(entry.page, entry.number) : std::string();
    case ckCvStandard:
        return libraries ? libraries->cvStandard.PN2Code(entry.page, entry.number) : std::string();
    case ckCvTextile:
        return libraries ? libraries->cvTextile.PN2Code(entry.page, entry.number) : std::string();
    case ckBook:
        return entry.bookCode;
    default:
        break;
    }
    if (entry.BaseKind() == ckNormal && entry.page != 0)
        return TPrinterColor::PN2Code(entry.page, entry.number);
    // Otherwise each channel is inverted: RGB 255, 128, 0 gives "0-127-255".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%d-%d", 255 - entry.color.rgbRed, 255 - entry.color.rgbGreen,
                  255 - entry.color.rgbBlue);
    return buf;
}

} // namespace kentra
