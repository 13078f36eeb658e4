#pragma once
// Builders of every printout of the print window: each turns the live design into a page model.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/imaging/corvan_bitmap.h"
#include "core/printing/page_model.h"
#include "core/printing/sheet_texts.h"
#include "core/settings/string_table.h"

namespace kentra {

struct Document;

// The language sections the sheets take their texts from.
struct PrintTables {
    TStringTable print;     // "Print"
    TStringTable hidden;    // "HiddenPrintData"
    TStringTable landscape; // "Print_landscape"
    TStringTable cost;      // "Print_cost"
    // Loads the four sections of a language (English completes the others).
    bool load(const std::string& programDir, const std::string& language);
};

enum class PrintStyle { Simple = 0, SimpleLandscape = 1, Standard = 2 };
enum class PrintData {
    Simulation = 0,
    Design = 1,
    DesignImage = 2,
    Yarn = 3,
    Cost = 4,
    Course = 5,
    MmRack = 6
};
// Design Image Option values: 1 the design window, 2 all bars separately, 3..8 bar number 1..6.
constexpr int kImageOptionWindow = 1;
constexpr int kImageOptionAllBars = 2;

struct PrintChoice {
    PrintStyle style = PrintStyle::Simple;
    PrintData data = PrintData::Simulation;
    ChainSteps chain = ChainSteps::Two;
    int imageOption = kImageOptionWindow;
    bool shadedGroups = false; // course data with shaded repeat groups
    bool preview = false;      // "All Layer Separately" previews bar number 1 only
};

// Where the pictures of the sheets come from.
struct PrintSources {
    // The lapping chart picture: bar number 0 is the chart as its view boxes stand, 1..6 that bar
    // alone. Only the bottom `rows` rows of the chart are asked for (all of it when shorter): the
    // sheets print the chart's bottom right. False when no picture can be made.
    std::function<bool(int number, int rows, TCorvanBitmap& out)> chart;
    // The simulated fabric; nullptr or empty prints blank picture boxes.
    const TCorvanBitmap* simulation = nullptr;
    std::string today = "1970.01.01"; // the cost sheet's date, "yyyy.mm.dd"
};

// The chart pictures drawn straight from the document with the given point-paper tile.
PrintSources documentPrintSources(const Document& doc, TCorvanBitmap tile);
// The bottom rows of the chart: every course, velMaxWidth needles, the chart's zoom and repeat
// boxes, the bars of `shown` (bar-indexed) alone. False when the picture cannot be made.
bool renderPrintChart(const Document& doc, const TCorvanBitmap& tile, const std::array<uint8_t, 6>& shown,
                      int rows, TCorvanBitmap& out);

enum class PrintStatus {
    Ok,
    MissingBar,  // the design image of a bar number the design lacks ("Message" 76)
    NeedsElMode, // course data without EL mode ("Set EL mode to print.")
};
constexpr int kMissingBarMessage = 76;
constexpr const char* kSetElModeNotice = "Set EL mode to print.";

struct PrintBuild {
    PrintStatus status = PrintStatus::Ok;
    Printout printout;
};

// Fills the printout that the choice selects. The caller has refreshed the yarn uses and stored
// the property sheet (prepareDocumentForPrint does both headless).
PrintBuild buildPrintout(const Document& doc, const PrintChoice& choice, const PrintTables& tables,
                         const PrintSources& sources);

// What the windows do before a sheet is filled, done from the stored fields: the yarn uses
// refreshed and the daily production derived from the property sheet's stored figures.
void prepareDocumentForPrint(Document& doc);

// The single printouts.
Printout buildSimpleSheet(const Document& doc, ChainSteps chain, const PrintTables& t, const PrintSources& s);
Printout buildLandscapeSheet(const Document& doc, ChainSteps chain, const PrintTables& t);
Printout buildDesignSheet(const Document& doc, ChainSteps chain, const PrintTables& t, const PrintSources& s);
Printout buildYarnSheet(const Document& doc, const PrintTables& t);
Printout buildSimulationSheet(const Document& doc, const PrintTables& t, const PrintSources& s);
// One design image page: bar number 1..6, or 0 for the chart as it stands.
Printout buildDesignImagePage(const Document& doc, int number, const PrintTables& t, const PrintSources& s);
Printout buildCostSheetPrintout(const Document& doc, const PrintTables& t, const std::string& today);
Printout buildCourseData(const Document& doc, bool shadedGroups);
Printout buildMmRackData(const Document& doc, const PrintTables& t);

// Layout constants of the sheets and the canvas printouts.
constexpr double kFlowTop = 45;          // y on every page of the flow layout
constexpr double kFlowBottomMargin = 45; // a page ends at its height less this
constexpr double kLineStep = 17;         // pixels per line of the flow boxes
constexpr double kCanvasFont = 12;       // Mono pixel size of the canvas printouts
constexpr double kCanvasCharWidth = kCanvasFont / 2;
constexpr double kCanvasLineHeight = 13;
constexpr double kCanvasLeft = 30, kCanvasTop = 30;
constexpr int kCourseLinesPerPage = 80;
constexpr int kRackLinesPerColumn = 82;
constexpr int kRackColumnChars = 24;
constexpr int kRackColumnsPerPage = 5;

} // namespace kentra
