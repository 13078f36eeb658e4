/*
 * Loads palettes from files or byte images, saves them, converts entries to RGB quads and HLS, and
 * writes a palette as JSON. Each load fills a separate heap object and assigns it over this one
 * only after every record has been read, so a failed read leaves the palette as it was. A "CP"
 * header selects the current layout. Without one, the bytes are read as 225 legacy entries and the
 * rest of the palette is filled in. Saving always writes the header with version 110, then full
 * records.
 */
#include "core/colour/palette.h"

#include "core/colour/colour_library.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"
#include "core/io/codepage.h"
#include "core/io/file_io.h"
#include "core/io/json_writer.h"

#include <memory>

namespace kentra {

bool TPalette::LoadFromFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A palette with the longest texts is far below this.
    if (readWholeFile(path, bytes, 64u << 20) != ReadStatus::Ok) return false;
    return LoadFromBytes(bytes.data(), bytes.size());
}

bool TPalette::LoadFromBytes(const uint8_t* data, size_t size) {
    BinReader in(data, size);
    auto read = std::make_unique<TPalette>();
    // Files do not store useColor, so the copy carries this palette's value through the assignment
    // at the end.
    read->useColor = useColor;
    if (size >= 2 && data[0] == 'C' && data[1] == 'P') {
        in.skip(2);
        // Only a version word above 100 reads full records; a header with 100 or below reads the
        // short form.
        uint16_t version = in.u16();
        if (!read->LoadFromFileHandle(in, version > 100)) return false;
    } else {
        // A headerless image: entry 0 is black and entries 1..225 come from the file; any entry
        // that fails to read aborts the load.
        read->entries_[0].SetNormal(0, 0, 0);
        for (int i = 1; i <= kLegacyEntries; ++i)
            if (!read->entries_[size_t(i)].LoadLegacy(in)) return false;
        // The entries after the legacy ones become a grey ramp, each component equal to the index;
        // for example, entry 230 becomes (230, 230, 230).
        for (int i = kLegacyEntries + 1; i < kSize; ++i)
            read->entries_[size_t(i)].SetNormal(uint8_t(i), uint8_t(i), uint8_t(i));
    }
    *this = *read;
    return true;
}

bool TPalette::LoadFromFileHandle(BinReader& in, bool full) {
    // All 256 records are read into a scratch array first; a failure at record 100, for example,
    // leaves every entry unchanged.
    auto read = std::make_unique<std::array<TColorData, kSize>>();
    for (auto& e : *read)
        if (!e.LoadFromFile(in, full, nullptr)) return false;
    entries_ = std::move(*read);
    return true;
}

void TPalette::SaveToFileHandle(BinWriter& out) const {
    for (const auto& e : entries_) e.SaveToFile(out, nullptr);
}

std::vector<uint8_t> TPalette::ToBytes() const {
    BinWriter out;
    // A capacity hint only: 4 header bytes plus 9 per entry; records with texts grow the buffer.
    out.reserve(4 + kSize * 9);
    out.u8('C');
    out.u8('P');
    out.u16(kFileVersion);
    SaveToFileHandle(out);
    return std::move(out.buffer());
}

bool TPalette::SaveToFile(const std::string& path) const {
    return saveFileAtomic(path, ToBytes()) == ReadStatus::Ok;
}

void TPalette::ToRGBQUAD(RgbQuad* quads) const {
    // quads must hold 256 items; each receives its entry's colour.
    for (size_t i = 0; i < entries_.size(); ++i) quads[i] = entries_[i].color;
}

void TPalette::RGB2HLS(int i, double& H, double& L, double& S) const {
    RGBQUAD2HLS(entries_[slot(i)].color, H, L, S);
}

void TPalette::HLS2RGB(int i, double H, double L, double S) {
    RgbQuad q = HLS2RGBQUAD(H, L, S);
    // The entry goes through SetNormal, so it becomes a normal colour with the converted RGB.
    entries_[slot(i)].SetNormal(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void paletteToJson(const TPalette& palette, JsonWriter& out, const ColourLibraries* libraries) {
    out.beginObject();
    out.field("useColor", int(palette.useColor));
    out.key("entries").beginArray();
    for (int i = 0; i < TPalette::kSize; ++i) {
        const TColorData& e = palette.GetColorData(i);
        out.beginObject();
        out.field("index", i);
        out.field("kind", int(e.kindWord));
        out.field("kindName", KindName(e));
        out.field("page", int(e.page));
        out.field("number", int(e.number));
        out.field("color", static_cast<unsigned long long>(e.GetColor()));
        out.field("protect", e.GetProtect());
        // Library and colour names are written only for user colours and bookCode only for book
        // colours; every entry gets a code.
        if (e.IsUser()) {
            out.field("libraryName", codepageToUtf8(e.libraryName));
            out.field("colorName", codepageToUtf8(e.colorName));
        }
        if (e.BaseKind() == ckBook) out.field("bookCode", codepageToUtf8(e.bookCode));
        out.field("code", codepageToUtf8(CodeText(e, libraries)));
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

} // namespace kentra
