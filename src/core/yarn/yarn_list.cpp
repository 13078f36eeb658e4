/*
 * Implements the yarn list grid over a plain vector of yarns. Row r maps to yarns[r - 1] through
 * yarnAtRow. Every editing call either changes that yarn in place or appends createDefaultYarn()
 * for a row past the end. enterYarnText checks a typed entry once (column kind, empty text, number
 * parsing), and applyEntry then applies it to each row. Menu choices and colours can extend the
 * table by one row only. Deletion works on the whole VelLayer, so that threading runs are
 * re-pointed after each erase.
 */
#include "core/yarn/yarn_list.h"

#include <algorithm>
#include <cmath>

#include "core/document/vel_layer.h"
#include "core/production/composition.h"
#include "core/production/cost_sheet.h"
#include "core/production/property_sheet.h"
#include "core/settings/number_format.h"

namespace kentra {

namespace {

// Pixel widths, indexed by YarnListColumn.
constexpr int kWidths[kYarnListColumns] = {38, 120, 70, 60, 60, 65, 60, 90, 90, 95, 65, 60, 70, 95, 80};
// Language-table indexes of the headers; -1 marks a column without a header text (letter and
// preview).
constexpr int kHeaders[kYarnListColumns] = {-1, 11, 12, 15, 1, 2, 3, 8, 9, 10, 4, 5, 13, 16, -1};

bool validColumn(int column) {
    return column >= 0 && column < kYarnListColumns;
}

std::string hundredths(double v) {
    return numberText(v, 2);
}

struct ListedName {
    const char* name;
    uint8_t code;
};
// Typed names with their material codes. Code 5 is the custom material that applyEntry uses for
// any other text.
constexpr ListedName kMaterialNames[] = {{"P", 0}, {"N", 1}, {"-", 2}, {"SPANDEX", 3}, {"COTTON", 4}};
// Typed names with their optical property codes. Code 9 is the custom property used for unlisted
// text.
constexpr ListedName kOpticalNames[] = {{"SD", 0},  {"FD", 1}, {"CD", 2},  {"SPK", 3}, {"BRT", 4},
                                        {"PDD", 5}, {"-", 6},  {"SDY", 7}, {"AMT", 8}};

// The code of a listed name typed in any case with surrounding blanks; -1 for other texts.
template <size_t N> int listedCode(const ListedName (&names)[N], const std::string& text) {
    // Blanks and tabs are trimmed from both ends, so "  spandex " is compared as "spandex" and
    // gives 3. An all-blank text matches no name.
    const size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return -1;
    const size_t e = text.find_last_not_of(" \t");
    const std::string t = text.substr(b, e - b + 1);
    for (const ListedName& n : names) {
        const std::string name = n.name;
        // Only a-z in the typed text is upper-cased. The listed names are upper case, so "cd" and
        // "Cd" both match "CD".
        if (name.size() == t.size() && std::equal(name.begin(), name.end(), t.begin(), [](char a, char c) {
                return a == (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
            }))
            return n.code;
    }
    return -1;
}

// What one entry does to one yarn; the text was checked before.
void applyEntry(Yarn& y, int column, const std::string& text, double number, int32_t integer) {
    // The conversion is deferred so that number columns never convert the text.
    const auto typed = [&] { return CodePageText::fromUtf8(text); };
    switch (column) {
    case kYlName:
        y.name = typed().cut(kYarnTextMax);
        break;
    case kYlCode:
        y.code = typed().cut(kYarnTextMax);
        break;
    case kYlMaker:
        y.maker = typed().cut(kYarnTextMax);
        break;
    case kYlDate:
        y.date = typed().cut(kYarnTextMax);
        break;
    case kYlCount: {
        // A negative count is entered as 0.
        const double count = std::max(number, 0.0);
        // A yarn picture is as thick as its count: the diameter grows with the root of the count.
        if (y.hasImage == 1 && y.count > 0 && count > 0 && y.thickness > 0)
            y.thickness *= std::sqrt(count / y.count);
        y.count = count;
        break;
    }
    case kYlFilaments:
        // At least one filament.
        y.filaments = std::max(integer, int32_t(1));
        break;
    case kYlContraction:
        // The column shows and takes contraction as a percentage.
        y.contraction = contractionFromPercent(number);
        break;
    case kYlReflectance:
        y.reflectance = std::clamp(number, 0.0, 1.0);
        break;
    case kYlTransmittance:
        y.transmittance = std::clamp(number, 0.0, 1.0);
        break;
    case kYlMaterial:
        // A typed name of a listed material is that material, as if chosen from the list.
        if (const int code = listedCode(kMaterialNames, text); code >= 0) {
            y.material = uint8_t(code);
        } else {
            // Any other text becomes the custom material with the typed text kept, e.g. "wool".
            y.material = 5;
            y.customMaterial = typed();
        }
        break;
    case kYlOptical:
        if (const int code = listedCode(kOpticalNames, text); code >= 0) {
            y.opticalProperty = uint8_t(code);
        } else {
            y.opticalProperty = 9;
            y.customOpticalProperty = typed();
        }
        break;
    case kYlCost:
        y.costPerKg = std::max(number, 0.0);
        break;
    default:
        break;
    }
}

// Columns whose text must parse as a number before anything changes.
bool isNumberColumn(int column) {
    switch (column) {
    case kYlCount:
    case kYlFilaments:
    case kYlContraction:
    case kYlReflectance:
    case kYlTransmittance:
    case kYlCost:
        return true;
    default:
        return false;
    }
}

// Columns that take typed text at all. The letter, colour and preview columns ignore entries.
bool entersText(int column) {
    switch (column) {
    case kYlName:
    case kYlCode:
    case kYlMaker:
    case kYlDate:
    case kYlMaterial:
    case kYlOptical:
        return true;
    default:
        return isNumberColumn(column);
    }
}

} // namespace

int yarnListColumnWidth(int column) {
    return validColumn(column) ? kWidths[column] : 0;
}

int yarnListHeaderIndex(int column) {
    return validColumn(column) ? kHeaders[column] : -1;
}

// Example: 25 yarns give 35 rows. The cap of 1 << 24 keeps the result inside int.
int yarnListRowCount(size_t yarnCount) {
    if (yarnCount <= 20) return 30;
    return int(std::min<size_t>(yarnCount, 1u << 24)) + 10;
}

std::string yarnListRowLetter(int row) {
    if (row < 1) return {};
    // Row 1 shows the letter of yarn 0.
    return yarnLetter(row - 1);
}

std::string cmyText(int32_t color) {
    // Example: 0x000000FF (red 255) gives "0-255-255".
    const uint32_t c = uint32_t(color);
    return std::to_string(255 - int(c & 0xFF)) + "-" + std::to_string(255 - int((c >> 8) & 0xFF)) + "-" +
           std::to_string(255 - int((c >> 16) & 0xFF));
}

std::string yarnListCellText(const std::vector<Yarn>& yarns, int row, int column) {
    // The letter column is answered before the yarn lookup, so rows past the last yarn still get
    // letters.
    if (column == kYlLetter) return yarnListRowLetter(row);
    const Yarn* y = yarnAtRow(yarns, row);
    if (!y || !validColumn(column)) return {};
    switch (column) {
    case kYlName:
        return y->name.utf8();
    case kYlCode:
        return y->code.utf8();
    case kYlMaker:
        return y->maker.utf8();
    case kYlCount:
        return hundredths(y->count);
    case kYlFilaments:
        return std::to_string(y->filaments);
    case kYlColor:
        return cmyText(y->color);
    case kYlContraction:
        return hundredths(contractionPercent(y->contraction)) + "%";
    case kYlReflectance:
        return hundredths(y->reflectance);
    case kYlTransmittance:
        return hundredths(y->transmittance);
    case kYlMaterial:
        return materialText(*y);
    case kYlOptical:
        return opticalPropertyText(*y);
    case kYlCost:
        return groupedNumberText(y->costPerKg, 2);
    case kYlDate:
        return y->date.utf8();
    default:
        return {};
    }
}

Yarn* yarnAtRow(std::vector<Yarn>& yarns, int row) {
    // Row 0 (the header) and rows past the end have no yarn. The check row >= 1 comes before the
    // size_t cast.
    if (row < 1 || size_t(row) > yarns.size()) return nullptr;
    return &yarns[size_t(row) - 1];
}

const Yarn* yarnAtRow(const std::vector<Yarn>& yarns, int row) {
    if (row < 1 || size_t(row) > yarns.size()) return nullptr;
    return &yarns[size_t(row) - 1];
}

YarnEntryStatus enterYarnText(std::vector<Yarn>& yarns, int column, int topRow, int bottomRow,
                              const std::string& text) {
    if (!entersText(column)) return YarnEntryStatus::Unchanged;
    // Only the name may be cleared by an empty entry.
    if (text.empty() && column != kYlName) return YarnEntryStatus::Unchanged;
    double number = 0;
    int32_t integer = 0;
    // Parsing once, before the loop, means a bad number leaves every row as it was.
    if (column == kYlFilaments) {
        if (!parseIntEntry(text, integer)) return YarnEntryStatus::NotANumber;
    } else if (isNumberColumn(column)) {
        if (!parseFloatEntry(text, number)) return YarnEntryStatus::NotANumber;
    }
    bool changed = false;
    // Example: one yarn, rows 0..3: row 0 is skipped, row 1 changes, and rows 2 and 3 each append
    // a default yarn, which then takes the value.
    for (int row = std::max(topRow, 1); row <= bottomRow; ++row) {
        Yarn* y = yarnAtRow(yarns, row);
        if (!y) {
            yarns.push_back(createDefaultYarn());
            y = &yarns.back();
        }
        applyEntry(*y, column, text, number, integer);
        changed = true;
    }
    // Unchanged only when no row lies in max(topRow, 1)..bottomRow.
    return changed ? YarnEntryStatus::Applied : YarnEntryStatus::Unchanged;
}

bool chooseYarnCode(std::vector<Yarn>& yarns, int row, int column, uint8_t code) {
    if (column != kYlMaterial && column != kYlOptical) return false;
    Yarn* y = yarnAtRow(yarns, row);
    if (!y) {
        // Only the row right after the last yarn may append; row 0 and farther rows are refused.
        if (row < 1 || size_t(row) != yarns.size() + 1) return false;
        yarns.push_back(createDefaultYarn());
        y = &yarns.back();
    }
    if (column == kYlMaterial)
        y->material = code;
    else
        y->opticalProperty = code;
    return true;
}

bool setYarnColour(std::vector<Yarn>& yarns, int row, int32_t colour) {
    Yarn* y = yarnAtRow(yarns, row);
    if (!y) {
        if (row < 1 || size_t(row) != yarns.size() + 1) return false;
        yarns.push_back(createDefaultYarn());
        y = &yarns.back();
    }
    y->color = colour;
    return true;
}

int addYarnAtRow(std::vector<Yarn>& yarns, int row) {
    const int index = row - 1;
    // Row 0 and rows past the end append, and the index of the appended yarn is returned.
    if (index < 0 || size_t(index) >= yarns.size()) {
        yarns.push_back(createDefaultYarn());
        return int(yarns.size()) - 1;
    }
    yarns.insert(yarns.begin() + index, createDefaultYarn());
    return index;
}

void clampThreadingYarns(VelLayer& layer) {
    // The length is taken after any erase, so indexes that now point past the table are caught.
    const int32_t size = int32_t(layer.yarns.size());
    for (Vel& bar : layer.bars) {
        for (WaleState& run : bar.threading)
            if (run.yarnIndex >= size) run.yarnIndex = 0;
        // Called for every bar, whether or not any of its runs changed.
        bar.expandThreading();
    }
}

int deleteYarnRows(VelLayer& layer, int topRow, int bottomRow) {
    auto& yarns = layer.yarns;
    // A bottom row past the end, or below 1, deletes nothing.
    if (bottomRow < 1 || size_t(bottomRow) > yarns.size()) return 0;
    int deleted = 0;
    // Going bottom-up keeps the indexes of the rows still to delete valid. row > 1 keeps the first
    // yarn. Example: rows 1..3 of five yarns delete rows 3 and 2 and return 2.
    for (int row = bottomRow; row >= topRow && row > 1; --row) {
        yarns.erase(yarns.begin() + (row - 1));
        ++deleted;
        // Threading is re-pointed after each erase, so no run keeps an index past the shortened
        // table.
        clampThreadingYarns(layer);
    }
    return deleted;
}

ReadStatus loadYarnFileIntoRow(std::vector<Yarn>& yarns, int row, const std::string& path) {
    Yarn* target = yarnAtRow(yarns, row);
    // Reading over a copy of the target (or a default yarn) leaves the table unchanged on failure,
    // and fields the file lacks keep the target's values.
    Yarn read = target ? *target : createDefaultYarn();
    const ReadStatus result = readYarnFile(path, read);
    if (result != ReadStatus::Ok) return result;
    if (target)
        *target = std::move(read);
    else
        yarns.push_back(std::move(read));
    return result;
}

std::vector<uint8_t> yarnPreviewPixels(const Yarn& y, int width, int height) {
    const int imageWidth = y.imageWidth();
    if (y.hasImage != 1 || imageWidth <= 0 || width <= 0 || height <= 0) return {};
    const size_t stride = size_t(imageWidth) * 3;
    // The image must hold kYarnImageRows full rows of imageWidth 3-byte pixels, or nothing is
    // drawn.
    if (y.image.size() < stride * kYarnImageRows) return {};
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
    for (int row = 0; row < height; ++row) {
        // Nearest source row by integer division. It stays below kYarnImageRows because row <
        // height.
        const size_t sy = size_t(row) * kYarnImageRows / size_t(height);
        const uint8_t* src = y.image.data() + sy * stride;
        uint8_t* dst = out.data() + size_t(row) * size_t(width) * 3;
        for (int col = 0; col < width; ++col) {
            // Example: imageWidth 400 into width 80 takes source column 5 for column 1.
            const size_t sx = size_t(col) * size_t(imageWidth) / size_t(width);
            std::copy_n(src + sx * 3, 3, dst + size_t(col) * 3);
        }
    }
    return out;
}

} // namespace kentra
