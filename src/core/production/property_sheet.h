#pragma once
// The property sheet's fields as the window edits them, moved to and from MetaData and MainData.
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/codepage.h"

namespace kentra {

struct Document;
struct MetaData;
class TCorvanBitmap;

// Texts of the sheet. Numbers are plain ASCII.
struct PropertySheetTexts {
    // Read-only; the saved file's name (designTextUtf8 shows it).
    std::string fabricName;
    std::string greigeWidth, greigeGauge, greigeCpc;
    std::string finishedWidth, finishedWpi, finishedCpc;
    std::string dailyYards;
    // Edited.
    CodePageText fabricCode;
    CodePageText machineName;
    CodePageText weavingDate;
    CodePageText department;
    std::string rpm;
    std::string hours;
    std::string efficiency;
    std::string widthCount;
    std::string testWidth;
    std::string testHeight;
    std::string testWeight;
    std::string cutYards;
    CodePageText memo; // lines separated by CR LF
};

// The fields whose numbers are checked when the sheet is stored, in the order they are stored.
enum class SheetField : int {
    None = -1,
    Rpm,
    Hours,
    Efficiency,
    WidthCount,
    TestWidth,
    TestHeight,
    TestWeight,
    CutYards,
};

struct SheetStoreResult {
    bool ok = true;
    SheetField badField = SheetField::None;
    bool expectedInteger = false; // which conversion the bad field failed
    std::string badText;
};

// The read-only texts from the design (numbers with at most 2 decimals).
void showPropertySheet(const Document& doc, PropertySheetTexts& texts);
// Show, then every field from MetaData and MainData.
PropertySheetTexts loadPropertySheet(const Document& doc);
// Show, then the fields into MetaData and MainData with the daily production derived. Every
// number is checked before anything is stored, so a rejected entry leaves the records unchanged.
SheetStoreResult storePropertySheet(const PropertySheetTexts& texts, Document& doc);

// Number entries: blanks around the text are allowed; anything else that is not a number fails.
bool parseIntEntry(const std::string& text, int32_t& value);
bool parseFloatEntry(const std::string& text, double& value);

// The memo's first line (up to CR or LF), and the memo built from remark entries.
CodePageText firstMemoLine(const CodePageText& memo);
CodePageText memoFromRemarks(const std::vector<CodePageText>& remarks);

// A picked picture as the stored logo: a BMP of the picture itself when it is at most 200 pixels
// high, else scaled smoothly to 200 pixels high (width × 200 / height, at least 1). False for an
// empty picture or when it cannot be encoded (bmp is left as it was).
bool makeLogo(const TCorvanBitmap& picture, std::vector<uint8_t>& bmp);

} // namespace kentra
