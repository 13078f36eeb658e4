/*
 * Turns a Document into Printouts for each print choice. buildPrintout picks a builder by style
 * and data. Each builder places header lines, tables, wrapped text rows and chart or simulation
 * pictures on report pages. Most sheets run through a Flow, which tracks the next free y and opens
 * a page when an element does not fit; the landscape, cost, course and mm/rack printouts place
 * their boxes themselves. Chart pictures come from the PrintSources callback, and labels come from
 * PrintTables entries by number.
 */
#include "core/printing/sheet_builders.h"

#include <algorithm>
#include <cmath>

#include "core/document/document.h"
#include "core/imaging/image_files.h"
#include "core/lapping/chart_render.h"
#include "core/production/composition.h"
#include "core/production/cost_sheet.h"
#include "core/settings/number_format.h"

namespace kentra {

// Loads four sections from the chosen language file, with the fallback language file beside it.
// All four loads are attempted, and the result is false if any one fails.
bool PrintTables::load(const std::string& programDir, const std::string& language) {
    const IniFile lang(languageFilePath(programDir, language));
    const IniFile fallback(languageFilePath(programDir, kFallbackLanguage));
    bool ok = print.load(lang, fallback, "Print");
    ok = hidden.load(lang, fallback, "HiddenPrintData") && ok;
    ok = landscape.load(lang, fallback, "Print_landscape") && ok;
    ok = cost.load(lang, fallback, "Print_cost") && ok;
    return ok;
}

// Refreshes the yarn uses, copies the main CPC into the greige CPC and recomputes the daily yards.
// This changes doc, so that the sheets read current figures.
void prepareDocumentForPrint(Document& doc) {
    refreshYarnUses(doc);
    doc.metaData.greigeCpc = doc.mainData.cpc;
    doc.metaData.updateDailyYards();
}

// ---------------------------------------------------------------------------------------------
// Chart pictures

bool renderPrintChart(const Document& doc, const TCorvanBitmap& tile, const std::array<uint8_t, 6>& shown,
                      int rows, TCorvanBitmap& out) {
    // Without a layer there is no chart, and the caller gets a cleared picture.
    if (!doc.velLayer) return false;
    const ChartSettings& cs = doc.chartSettings;
    // An invalid zoom is replaced by 4 before the cell size is taken.
    const int cell = chartCellSize(ChartSettings::validZoom(cs.zoom) ? cs.zoom : 4);
    const int courses = doc.mainData.courseCount, needles = doc.mainData.velMaxWidth;
    if (courses <= 0 || needles <= 0 || rows <= 0) return false;
    // Sizes are computed in 64 bits, and a picture wider than 100000 pixels is refused.
    const int64_t width = int64_t(cell) * needles, height = int64_t(cell) * courses;
    if (width > 100000) return false;
    // Only the bottom band of the full chart is rendered. A chart 900 pixels high with rows 400
    // gives a band 400 high, covering chart rows 500 to 900.
    const int band = int(std::min<int64_t>(height, rows));
    // The layer is copied, so prepareChartBars can alter the copy without touching the document.
    VelLayer layer = *doc.velLayer;
    prepareChartBars(layer);
    TCorvanBitmap grid;
    if (!buildChartGrid(tile, cell, needles, courses, grid)) return false;
    if (!out.Create(int(width), band, nullptr, 24)) return false;
    tileChartGrid(grid, out, int(height) - band, int(height));
    // bandTop and pictureHeight place the band within the full chart's height for the lapping
    // pass. The show and repeat pointers stay valid for the draw, because shown and cs outlive it.
    LappingBand where;
    where.cell = cell;
    where.pictureHeight = int(height);
    where.bandTop = int(height) - band;
    where.rowLimit = courses;
    where.show = shown.data();
    where.repeat = cs.repeat.data();
    LappingPass pass;
    pass.draw(out, layer, where);
    return true;
}

// The tile is moved into a shared_ptr, so copies of the callback share it. The callback captures
// doc by reference, so these sources must not outlive the document.
PrintSources documentPrintSources(const Document& doc, TCorvanBitmap tile) {
    PrintSources s;
    auto sharedTile = std::make_shared<TCorvanBitmap>(std::move(tile));
    s.chart = [&doc, sharedTile](int number, int rows, TCorvanBitmap& out) {
        // Number 0 shows the bars the chart settings mark as overlapped. A number from 1 shows
        // only the bar it maps to. A number mapping outside the document's bars, or past six,
        // makes the callback return false.
        std::array<uint8_t, 6> shown = doc.chartSettings.overlap;
        if (number >= 1) {
            shown.fill(0);
            const int b = barIndexOfNumber(number, doc.layerMode, doc.mainData.barCount);
            if (b < 0 || b >= doc.mainData.barCount || b >= 6) return false;
            shown[size_t(b)] = 1;
        }
        return renderPrintChart(doc, *sharedTile, shown, rows, out);
    };
    // Points at the document's simulation image without copying it.
    s.simulation = &doc.simulationImage;
    return s;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Styles and small helpers

TextStyle sans(double px = 12, bool bold = false, TextAlign align = TextAlign::Left) {
    TextStyle s;
    s.pixelSize = px;
    s.bold = bold;
    s.align = align;
    return s;
}

TextStyle mono(double px = 12) {
    TextStyle s;
    s.face = FontFace::Mono;
    s.pixelSize = px;
    return s;
}

// Table styles: 11-pixel Sans left, centred and right-aligned, plus bold centred for headings.
const TextStyle kCell = sans(11);
const TextStyle kCellCenter = sans(11, false, TextAlign::Center);
const TextStyle kCellRight = sans(11, false, TextAlign::Right);
const TextStyle kHead = sans(11, true, TextAlign::Center);

// Content spans x 40 to 756 of the 794-pixel portrait page, so kContent is 716.
constexpr double kLeft = 40;
constexpr double kRight = 756;
constexpr double kContent = kRight - kLeft;

// Puts '\n' between lines with none at the end, so an empty list gives an empty string.
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// The flow layout: y runs down the page; an element that does not fit starts a new page.
struct Flow {
    Printout& p;
    double y = kFlowTop;
    // Creating a Flow adds the first page. A builder that also called newPage first would get an
    // empty leading page.
    explicit Flow(Printout& printout) : p(printout) { p.newPage(); }
    double bottom() const { return p.height - kFlowBottomMargin; }
    // A new page when an element of height h does not fit at y.
    bool need(double h) {
        // Breaks only when y is below kFlowTop. An element taller than a whole page is therefore
        // placed at the top, rather than opening pages forever.
        if (y + h > bottom() && y > kFlowTop) {
            p.newPage();
            y = kFlowTop;
            return true;
        }
        return false;
    }
};

// A framed table cell with one line of text, or lines of lineHeight each (0: the cell's height).
void cell(Printout& p, double x, double y, double w, double h, const std::string& text,
          const TextStyle& style = kCell, double lineHeight = 0) {
    // The text is inset 3 pixels on each side. With lineHeight 0 the single line takes the whole
    // cell height and is centred within it.
    addFrame(p, x, y, w, h, 0.5);
    PageBox& b = addText(p, x + 3, y, w - 6, h, text, style);
    b.lineHeight = lineHeight > 0 ? lineHeight : h;
}

// A missing callback or a failed render leaves a cleared picture. Callers test it with empty() and
// then skip it.
std::shared_ptr<TCorvanBitmap> chartPicture(const PrintSources& s, int number, int rows) {
    auto pic = std::make_shared<TCorvanBitmap>();
    if (!s.chart || !s.chart(number, rows, *pic)) pic->Clear();
    return pic;
}

// A picture box holding the bottom-right w x h of the picture (all of it when smaller).
void bottomRightPicture(Printout& p, const std::shared_ptr<const TCorvanBitmap>& pic, double x, double y,
                        double w, double h) {
    // The frame is drawn even without a picture, leaving an empty box.
    addFrame(p, x, y, w, h, 0.5);
    if (!pic || pic->empty()) return;
    // Takes at most the box size from the picture's bottom right. A 500 x 300 picture in a 356 x
    // 234 box uses source x 144, y 66, size 356 x 234. A 200 x 100 picture is placed whole.
    const int sw = std::min(int(w), pic->width()), sh = std::min(int(h), pic->height());
    const int idx = p.addPicture(pic);
    // Smaller pictures keep their own size at the box's bottom right.
    addPicture(p, idx, x + w - sw, y + h - sh, sw, sh, pic->width() - sw, pic->height() - sh, sw, sh);
}

// The fabric picture repeated to fill w x h, its bottom right at the bottom right: the picture
// holds whole repeats, so the copies join without a seam and the box has no blank band.
std::shared_ptr<TCorvanBitmap> tiledFabric(const TCorvanBitmap& src, int w, int h) {
    auto out = std::make_shared<TCorvanBitmap>();
    const int W = src.width(), H = src.height();
    // Only 24-bit sources are tiled. Any other format, a zero size or a failed Create gives an
    // empty result, and the caller then falls back to the picture itself.
    if (src.empty() || src.bits() != 24 || w <= 0 || h <= 0 || !out->Create(w, h, nullptr, 24)) {
        out->Clear();
        return out;
    }
    for (int y = 0; y < h; ++y) {
        // Rows count back from the bottom, so the last output row is the last source row. With H
        // 100 and h 234, row 233 reads source row 99, and row 0 reads 99 - 233 % 100 = 66.
        const uint8_t* from = src.scanLine(H - 1 - (h - 1 - y) % H);
        uint8_t* to = out->scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Columns wrap the same way from the right. Each pixel is 3 bytes, matching the 24-bit
            // check.
            const uint8_t* px = from + size_t(W - 1 - (w - 1 - x) % W) * 3;
            std::copy(px, px + 3, to + size_t(x) * 3);
        }
    }
    return out;
}

std::string zoomText(const SimulationData& s) {
    return std::to_string(s.zoomWhole) + "." + std::to_string(s.zoomTenths);
}

// Header lines of the standard sheets and the simple sheet: title (when not empty), fabric name,
// code and date; the company field and the logo at the top right.
void sheetHeader(Flow& f, const Document& doc, const PrintTables& t, const std::string& title, int codeEntry,
                 bool withLogo = false) {
    Printout& p = f.p;
    const MetaData& md = doc.metaData;
    // Company field and logo stand at the top right of the first page.
    addText(p, 556, 40, 200, 20, md.department.utf8(), sans(12, true, TextAlign::Right));
    TCorvanBitmap logo;
    // Without withLogo, no logo and no box are drawn. With it, a logo that decodes is placed;
    // otherwise a blank 41 x 41 frame stands in its place.
    if (!withLogo) {
    } else if (md.hasLogo() && decodeBmp(md.logo.data(), md.logo.size(), logo) && !logo.empty()) {
        // The logo is scaled to at most 41 high, keeping its ratio, and its width is then capped
        // at 130. For example, 200 x 82 becomes 100 x 41.
        double h = logo.height(), w = logo.width();
        if (h > 41) {
            w = w * 41 / h;
            h = 41;
        }
        w = std::min(w, 130.0);
        auto pic = std::make_shared<TCorvanBitmap>(std::move(logo));
        const int idx = p.addPicture(pic);
        // The logo's right edge sits at 552, left of the company field that starts at 556. The
        // whole picture is the source.
        addPicture(p, idx, 552 - w, 40, w, h, 0, 0, pic->width(), pic->height());
    } else {
        addFrame(p, 552 - 41, 40, 41, 41, 0.5); // the simple sheet's blank logo box
    }
    // An empty title adds neither a line nor space.
    if (!title.empty()) {
        addText(p, kLeft, f.y, 370, 30, title, sans(20, true));
        // 30 pixels for the title line, plus 20 of space.
        f.y += 30 + 20;
    }
    // The fabric name line. The next line holds the code under entry codeEntry on the left and the
    // weaving date on the right, at the same y.
    addText(p, kLeft, f.y, 500, kLineStep,
            t.hidden.text(24) + " " + sheetText(fabricNameOf(doc.mainData.fileName)), sans(12, true));
    f.y += kLineStep;
    addText(p, kLeft, f.y, 360, kLineStep, t.hidden.text(codeEntry) + " " + doc.mainData.fabricCode.utf8(),
            sans(12, true));
    addText(p, 400, f.y, 356, kLineStep, t.hidden.text(26) + " " + md.weavingDate.utf8(),
            sans(12, true, TextAlign::Right));
    // 10 pixels of space separate the header from what follows.
    f.y += kLineStep + 10;
}

// A row of framed boxes of several lines each, all as high as lines * 17 + 17.
void columnBoxes(Flow& f, const std::vector<double>& widths,
                 const std::vector<std::array<std::string, 3>>& cols) {
    // Each box is four steps high: half a step of space, the heading, two body lines, and half a
    // step below.
    const double h = 3 * kLineStep + kLineStep;
    // need is asked once for the whole row, so all boxes land on one page. widths must have an
    // entry for each column.
    f.need(h);
    double x = kLeft;
    for (size_t i = 0; i < cols.size(); ++i) {
        addFrame(f.p, x, f.y, widths[i], h, 0.5);
        PageBox& head = addText(f.p, x + 3, f.y + kLineStep / 2, widths[i] - 6, kLineStep, cols[i][0], kHead);
        head.lineHeight = kLineStep;
        PageBox& body = addText(f.p, x + 3, f.y + kLineStep * 1.5, widths[i] - 6, 2 * kLineStep,
                                cols[i][1] + "\n" + cols[i][2], kCellCenter);
        body.lineHeight = kLineStep;
        x += widths[i];
    }
    f.y += h;
}

// A labelled row of wrapped lines, pad pixels above the text and below it: kept whole when it
// fits on a page, else continued over as many pages as it needs (label repeated).
void labelledRows(Flow& f, const std::string& label, const std::vector<std::string>& lines, double pad) {
    // The label column is 48 wide plus a 4-pixel gap, so the text starts at x 92.
    constexpr double textX = kLeft + 52, textW = kRight - textX;
    size_t from = 0;
    // pageLines is how many lines fit on an empty page inside the padding. A row longer than that
    // asks only for a full page, so need breaks when the row does not fit here.
    const double pageLines = std::floor((f.bottom() - kFlowTop - 2 * pad) / kLineStep);
    while (from < lines.size()) {
        const size_t rest = lines.size() - from;
        f.need(kLineStep * double(std::min<double>(double(rest), pageLines)) + 2 * pad);
        // n is how many lines fit below y now, and at least 1 so each pass progresses. With 30
        // lines left and room for 12, twelve go here and eighteen continue with the label
        // repeated.
        size_t n = size_t(std::max(1.0, std::floor((f.bottom() - f.y - 2 * pad) / kLineStep)));
        n = std::min(n, rest);
        const double h = kLineStep * double(n) + 2 * pad;
        std::vector<std::string> part(lines.begin() + long(from), lines.begin() + long(from + n));
        addFrame(f.p, kLeft, f.y, 48, h, 0.5);
        addText(f.p, kLeft + 3, f.y + pad, 42, kLineStep, label, sans(12, true));
        addFrame(f.p, textX, f.y, textW, h, 0.5);
        addText(f.p, textX + 3, f.y + pad, textW - 6, kLineStep * double(n), join(part), mono());
        f.y += h;
        from += n;
    }
}

// Mono text at 12 pixels is 6 pixels per column. The text column (664 wide, 6 of inset) therefore
// holds 658 / 6, or 109 columns.
constexpr int kRowColumns = int((kRight - kLeft - 52 - 6) / 6);

// Lapping rows: bar label and lapping text with " =   N COS".
void lappingRows(Flow& f, const Document& doc, ChainSteps chain) {
    const int bars = doc.mainData.barCount;
    for (int i = 0; i < bars; ++i) {
        const std::string text =
            lappingText(doc, i, chain) + " =   " + std::to_string(doc.mainData.courseCount) + " COS";
        // Lapping rows pad a full line step above and below the text; threading rows use half a
        // step.
        labelledRows(f, sheetBarLabel(i, doc.layerMode, bars), wrapMono(text, kRowColumns), kLineStep);
    }
}

// Threading rows: bar label and arrangement with "  START=".
void threadingRows(Flow& f, const Document& doc) {
    const int bars = doc.mainData.barCount;
    for (int i = 0; i < bars; ++i) {
        // Reads doc.velLayer's bars directly, so the document needs a layer holding at least
        // barCount bars.
        const std::string text = arrangementText(doc, i, false) +
                                 "  START=" + std::to_string(doc.velLayer->bars[size_t(i)].threadingStart);
        labelledRows(f, sheetBarLabel(i, doc.layerMode, bars), wrapMono(text, kRowColumns), kLineStep / 2);
    }
}

// One remark per line, joined by '\n'. No remarks give an empty text, which textBlock wraps to one
// blank line.
std::string remarksText(const MetaData& md) {
    std::string out;
    for (size_t i = 0; i < md.remarks.size(); ++i) {
        if (i) out += '\n';
        out += md.remarks[i].utf8();
    }
    return out;
}

// A text box 17 pixels per wrapped line.
void textBlock(Flow& f, const std::string& text) {
    // Wraps at the content width in 6-pixel Mono columns: (716 - 6) / 6 gives 118.
    const auto lines = wrapMono(text, int((kContent - 6) / 6));
    size_t from = 0;
    while (from < lines.size()) {
        // Asks for room for the whole remainder. If it does not fit, need opens a page and as many
        // lines as fit are placed, with the rest carried to the next pass.
        f.need(kLineStep * double(lines.size() - from));
        const size_t n =
            std::min(lines.size() - from, size_t(std::max(1.0, std::floor((f.bottom() - f.y) / kLineStep))));
        std::vector<std::string> part(lines.begin() + long(from), lines.begin() + long(from + n));
        addText(f.p, kLeft + 3, f.y, kContent - 6, kLineStep * double(n), join(part), mono());
        f.y += kLineStep * double(n);
        from += n;
    }
}

// The text "-" gets no unit, so it never reads as "-%".
std::string withUnit(const std::string& number, const char* unit) {
    return number == "-" ? number : number + unit;
}

} // namespace

namespace {

// Yarn-use table of the simple sheet.
void simpleUseTable(Flow& f, const Document& doc, const PrintTables& t) {
    // Ten widths summing to 716, the content width. Each is paired with a heading entry of the
    // hidden table.
    static const double widths[] = {48, 36, 110, 150, 74, 60, 62, 60, 50, 66};
    static const int heads[] = {27, 1, 21, 2, 22, 3, 5, 6, 7, 4};
    const VelLayer& layer = *doc.velLayer;
    f.need(kLineStep);
    double x = kLeft;
    for (int c = 0; c < 10; ++c) {
        cell(f.p, x, f.y, widths[c], kLineStep, t.hidden.text(heads[c]), kHead);
        x += widths[c];
    }
    f.y += kLineStep;
    for (const YarnUse& u : layer.yarnUses) {
        f.need(kLineStep);
        // A use whose yarn index is out of range prints with a default Yarn.
        const bool hasYarn = u.yarnIndex >= 0 && size_t(u.yarnIndex) < layer.yarns.size();
        const Yarn y = hasYarn ? layer.yarns[size_t(u.yarnIndex)] : Yarn{};
        // A yarn without a name shows its spec text instead.
        const std::string name = y.name.empty() ? specText(y) : y.name.utf8();
        const std::string cells[10] = {
            sheetBarLabel(u.barIndex, doc.layerMode, doc.mainData.barCount),
            yarnLetter(u.yarnIndex),
            y.maker.utf8(),
            name,
            y.code.utf8(),
            withUnit(atMost(u.percent, 2), "%"),
            std::to_string(u.runInPerRack),
            std::to_string(u.endsPerBeam),
            std::to_string(u.beamCount),
            std::to_string(u.totalEnds),
        };
        x = kLeft;
        for (int c = 0; c < 10; ++c) {
            // The label, the index and the numeric columns from 5 on are centred; maker, name and
            // code are left-aligned.
            cell(f.p, x, f.y, widths[c], kLineStep, cells[c], c <= 1 || c >= 5 ? kCellCenter : kCell);
            x += widths[c];
        }
        f.y += kLineStep;
    }
}

void dailyAndMachineLines(Flow& f, const Document& doc, const SheetFigures& fig,
                          const std::string& dailyLabel, const std::string& machineLabel) {
    // Each line asks for room separately and is followed by 10 pixels of space.
    f.need(kLineStep);
    addText(f.p, kLeft, f.y, kContent, kLineStep, dailyLabel + " : " + dailyProductionText(doc, fig),
            sans(12));
    f.y += kLineStep + 10;
    f.need(kLineStep);
    addText(f.p, kLeft, f.y, kContent, kLineStep, machineLabel + " : " + doc.metaData.machineName.utf8(),
            sans(12));
    f.y += kLineStep + 10;
}

// Density table of the standard sheets: five columns, no heading in the first.
void standardDensityTable(Flow& f, const Document& doc, const PrintTables& t, const SheetFigures& fig) {
    const MainData& m = doc.mainData;
    const SimulationData& s = doc.simulationData;
    // Widths sum to 716. The first column holds the names of the two body rows under an empty
    // heading; each other column holds its machine value above its fabric value.
    columnBoxes(
        f, {116, 150, 150, 150, 150},
        {{"", t.hidden.text(13), t.hidden.text(14)},
         {t.hidden.text(8), std::to_string(m.gauge), atMost(s.fabricWpi, 2)},
         {t.hidden.text(9), atMost(m.cpc, 2), atMost(s.fabricCpc, 2)},
         {t.hidden.text(10), withUnit(atMost(m.width, 2), " inch"),
          withUnit(atMost(s.fabricWidth, 2), " inch")},
         {t.hidden.text(11), withUnit(grouped(fig.G, 1), " g/y"), withUnit(grouped(fig.Gf, 1), " g/y")}});
}

} // namespace

// Places, in order: the header with logo, the yarn-use table, the density boxes, the daily and
// machine lines, lapping rows, threading rows, remarks, and then the chart and simulation pictures
// side by side.
Printout buildSimpleSheet(const Document& doc, ChainSteps chain, const PrintTables& t,
                          const PrintSources& src) {
    Printout p;
    p.title = t.hidden.text(0);
    Flow f(p);
    const MainData& m = doc.mainData;
    const SimulationData& s = doc.simulationData;
    const SheetFigures fig = sheetFigures(doc);
    sheetHeader(f, doc, t, t.hidden.text(0), 25, true);

    simpleUseTable(f, doc, t);
    f.y += 10;
    const double widthCount = doc.metaData.widthCount;
    // Six widths summing to 716. The last column divides both weights by the metadata's width
    // count.
    columnBoxes(
        f, {100, 116, 116, 120, 132, 132},
        {{t.hidden.text(23), t.hidden.text(13), t.hidden.text(14)},
         {t.hidden.text(8), std::to_string(m.gauge) + " w/inch", withUnit(atMost(s.fabricWpi, 2), " w/inch")},
         {t.hidden.text(9), withUnit(atMost(m.cpc, 2), " c/cm"), withUnit(atMost(s.fabricCpc, 2), " c/cm")},
         {t.hidden.text(10), withUnit(atMost(m.width, 2), " inch"),
          withUnit(atMost(s.fabricWidth, 2), " inch")},
         {t.hidden.text(11), withUnit(grouped(fig.G, 1), " g/y"), withUnit(grouped(fig.Gf, 1), " g/y")},
         {t.hidden.text(12), withUnit(grouped(fig.G / widthCount, 1), " g/y"),
          withUnit(grouped(fig.Gf / widthCount, 1), " g/y")}});
    f.y += 10;
    dailyAndMachineLines(f, doc, fig, t.hidden.text(15), t.hidden.text(16));

    lappingRows(f, doc, chain);

    f.need(kLineStep);
    addText(p, kLeft, f.y, kContent, kLineStep, t.hidden.text(17), sans(12, true));
    f.y += kLineStep;
    threadingRows(f, doc);
    f.y += 10;

    f.need(kLineStep);
    addText(p, kLeft, f.y, kContent, kLineStep, t.hidden.text(20), sans(12, true));
    f.y += kLineStep;
    textBlock(f, remarksText(doc.metaData));
    f.y += 10;

    // Captions and pictures stay together.
    f.need(kLineStep + 234);
    // The chart caption on the left and the zoom caption on the right, each over its 356-wide
    // picture box.
    addText(p, kLeft, f.y, 356, kLineStep, t.hidden.text(18), sans(12, true));
    addText(p, 397, f.y, 356, kLineStep,
            t.hidden.text(19) + " : X" + std::to_string(s.zoomWhole) + "." + std::to_string(s.zoomTenths),
            sans(12, true));
    f.y += kLineStep;
    f.need(234);
    // The chart band is rendered 234 rows high, the box's height, so the chart's bottom rows fill
    // the box.
    bottomRightPicture(p, chartPicture(src, 0, 234), 40, f.y, 356, 234);
    std::shared_ptr<const TCorvanBitmap> sim;
    if (src.simulation && !src.simulation->empty()) {
        // The simulation is repeated to fill the box. If that fails, the picture itself is used
        // and cropped to its bottom right.
        sim = tiledFabric(*src.simulation, 356, 234);
        if (sim->empty()) sim = std::make_shared<TCorvanBitmap>(*src.simulation);
    }
    bottomRightPicture(p, sim, 397, f.y, 356, 234);
    f.y += 234;
    return p;
}

Printout buildDesignSheet(const Document& doc, ChainSteps chain, const PrintTables& t,
                          const PrintSources& src) {
    Printout p;
    p.title = "Design Data";
    Flow f(p);
    const SheetFigures fig = sheetFigures(doc);
    sheetHeader(f, doc, t, "Design Data", 22);
    standardDensityTable(f, doc, t, fig);
    f.y += 10;
    dailyAndMachineLines(f, doc, fig, "QUOTA/DAY", "MACHINE NAME");
    lappingRows(f, doc, chain);
    f.y += 10;
    threadingRows(f, doc);
    f.y += 10;

    // The chart's bottom right in tiles of 360 x 200, at most 2 x 2.
    auto pic = chartPicture(src, 0, 400);
    // An empty chart leaves the sheet without pictures.
    if (pic->empty()) return p;
    const int W = pic->width(), H = pic->height();
    // Tile counts round up and are capped at 2. W 500 gives 499 / 360 + 1 = 2 columns, and H 150
    // gives 1 row.
    const int cols = std::min(2, (W - 1) / 360 + 1), rows = std::min(2, (H - 1) / 200 + 1);
    const int idx = p.addPicture(pic);
    double top = f.y;
    int pageOf = int(p.pages.size());
    // Rows are walked from r = rows - 1 down, so the first row placed has rowOffset 0. With two
    // rows the offsets are 0, then 200.
    for (int r = rows - 1; r >= 0; --r) {
        const double rowOffset = (rows - r - 1) * 200.0;
        for (int c = 0; c < cols; ++c) {
            // Column c takes the c-th 360 slice from the right and is placed that many slices
            // left. With W 500, column 1 gets sx -220, so its 140-pixel slice is drawn at x 258
            // and meets column 0 at 398.
            const int sx = W <= 360 ? 0 : W - (c + 1) * 360;
            // sy moves down the picture in 200-row slices as rowOffset moves down the page. A
            // chart 300 high draws 200 rows, then 100.
            const int sy = H <= 200 ? 0 : (rows - r - 1) * 200;
            // The part of a tile outside the picture copies nothing.
            const int x0 = std::max(sx, 0), y0 = std::max(sy, 0);
            const int x1 = std::min(sx + 360, W), y1 = std::min(sy + 200, H);
            // A tile row that would cross the page bottom moves to a new page. top is reset so
            // that this row lands at kFlowTop, and later rows follow below it.
            if (top + rowOffset + 200 > f.bottom() && top + rowOffset > kFlowTop) {
                p.newPage();
                top = kFlowTop - rowOffset;
            }
            (void)pageOf;
            const double px = (cols - c - 1) * 360.0 + 38, py = top + rowOffset;
            if (x1 > x0 && y1 > y0)
                addPicture(p, idx, px + (x0 - sx), py + (y0 - sy), x1 - x0, y1 - y0, x0, y0, x1 - x0,
                           y1 - y0);
        }
    }
    f.y = top + rows * 200.0;
    return p;
}

Printout buildYarnSheet(const Document& doc, const PrintTables& t) {
    Printout p;
    p.title = "Composition Data";
    Flow f(p);
    // Needs a layer. Yarn rows come from layer.yarns and use rows from layer.yarnUses.
    const VelLayer& layer = *doc.velLayer;
    const SheetFigures fig = sheetFigures(doc);
    sheetHeader(f, doc, t, "Composition Data", 25);

    // Yarn table.
    static const double lefts[] = {40, 70, 210, 275, 330, 450, 485, 535, 575, 630, 695, kRight};
    static const char* heads[] = {"IDX",   "NAME",  "CODE",   "MAKER",   "SPEC.", "COL.",
                                  "CONT.", "REFL.", "TRANS.", "COST/Kg", "DATE"};
    // Column c spans lefts[c] to lefts[c + 1], so twelve edges give eleven columns ending at
    // kRight.
    auto rowOf = [&](const std::string* cells, bool head) {
        for (int c = 0; c < 11; ++c) {
            const double w = lefts[c + 1] - lefts[c];
            // In body rows the colour column is only framed, and a swatch is filled into it after
            // the row.
            if (!head && c == 5) {
                addFrame(p, lefts[c], f.y, w, kLineStep, 0.5);
                continue;
            }
            cell(p, lefts[c], f.y, w, kLineStep, cells[c],
                 head               ? kHead
                 : c == 0           ? kCellCenter
                 : c >= 6 && c <= 9 ? kCellRight
                                    : kCell);
        }
    };
    f.need(kLineStep);
    std::string headCells[11];
    for (int c = 0; c < 11; ++c) headCells[c] = heads[c];
    rowOf(headCells, true);
    f.y += kLineStep;
    for (size_t i = 0; i < layer.yarns.size(); ++i) {
        const Yarn& y = layer.yarns[i];
        f.need(kLineStep);
        const std::string cells[11] = {yarnLetter(int(i)),
                                       y.name.utf8(),
                                       y.code.utf8(),
                                       y.maker.utf8(),
                                       specText(y),
                                       "",
                                       withUnit(atMost(yarnSheetContraction(y.contraction), 2), "%"),
                                       atMost(y.reflectance, 2),
                                       atMost(y.transmittance, 2),
                                       atMost(y.costPerKg, 2),
                                       y.date.utf8()};
        rowOf(cells, false);
        // A 20 x 11 swatch centred in the colour column, 4 pixels down the row. Masking drops the
        // top byte, leaving 0x00BBGGRR.
        addFill(p, lefts[5] + (lefts[6] - lefts[5] - 20) / 2, f.y + 4, 20, 11, uint32_t(y.color) & 0xFFFFFF);
        f.y += kLineStep;
    }

    // Yarn-use table.
    f.y += 20;
    // Eleven columns again, with their own edges.
    static const double ul[] = {40, 85, 120, 270, 330, 390, 450, 515, 570, 620, 680, kRight};
    const std::string uheads[11] = {t.hidden.text(27), "IDX", "SPEC.", "m/y",   "g/y",   "%",
                                    "mm/RACK",         "USE", "BEAM",  "TOTAL", "COST/Y"};
    f.need(kLineStep);
    for (int c = 0; c < 11; ++c) cell(p, ul[c], f.y, ul[c + 1] - ul[c], kLineStep, uheads[c], kHead);
    f.y += kLineStep;
    double costSum = 0;
    for (const YarnUse& u : layer.yarnUses) {
        f.need(kLineStep);
        const bool hasYarn = u.yarnIndex >= 0 && size_t(u.yarnIndex) < layer.yarns.size();
        const Yarn y = hasYarn ? layer.yarns[size_t(u.yarnIndex)] : Yarn{};
        // Cost per yard is cost per kg times grams per yard over 1000. At 12.5 per kg and 80 g/y
        // this gives 1.0.
        const double cost = y.costPerKg * u.weightPerYard * 0.001;
        costSum += cost;
        const std::string cells[11] = {sheetBarLabel(u.barIndex, doc.layerMode, doc.mainData.barCount),
                                       yarnLetter(u.yarnIndex),
                                       specText(y),
                                       atMost(u.lengthPerYard, 3),
                                       atMost(u.weightPerYard, 2),
                                       withUnit(atMost(u.percent, 2), "%"),
                                       std::to_string(u.runInPerRack),
                                       std::to_string(u.endsPerBeam),
                                       std::to_string(u.beamCount),
                                       std::to_string(u.totalEnds),
                                       atMost(cost, 2)};
        for (int c = 0; c < 11; ++c)
            cell(p, ul[c], f.y, ul[c + 1] - ul[c], kLineStep, cells[c],
                 c == 2  ? kCell
                 : c < 2 ? kCellCenter
                         : kCellRight);
        f.y += kLineStep;
    }
    f.need(kLineStep);
    // The cost total stands alone under the COST/Y column.
    cell(p, ul[10], f.y, ul[11] - ul[10], kLineStep, atMost(costSum, 2), sans(11, true, TextAlign::Right));
    f.y += kLineStep;

    f.y += 20;
    standardDensityTable(f, doc, t, fig);
    f.y += 10;
    dailyAndMachineLines(f, doc, fig, "QUOTA/DAY", "MACHINE NAME");
    textBlock(f, remarksText(doc.metaData));
    f.y += 10;

    // Run-in section, EL mode only: columns of 17-pixel lines.
    if (doc.chartSettings.elMode) {
        // Each bar adds its label, a heading, its run-in lines, a rule and a blank line to one
        // list. The list is laid out in columns below.
        std::vector<std::string> lines;
        for (int i = 0; i < doc.mainData.barCount; ++i) {
            lines.push_back(sheetBarLabel(i, doc.layerMode, doc.mainData.barCount));
            lines.push_back("mm/RACK");
            for (std::string& l : runInLines(layer.bars[size_t(i)])) lines.push_back(std::move(l));
            lines.push_back("================");
            lines.push_back("         ");
        }
        constexpr double colWidth = 160;
        // lowest tracks the deepest line on the current page, so f.y ends below the longest
        // column.
        double top = f.y, y = f.y, x = kLeft, lowest = f.y;
        int further = 0;
        // If not even one line fits below, the columns start on a new page.
        if (top + kLineStep > f.bottom()) {
            p.newPage();
            top = y = kFlowTop;
        }
        for (const std::string& l : lines) {
            // A full column moves right: further 1 to 3 place columns at x 240, 400 and 560. After
            // that a new page starts again at kLeft.
            if (y + kLineStep > f.bottom()) {
                if (further < 3) {
                    ++further;
                    x = colWidth * further + 80;
                } else {
                    p.newPage();
                    further = 0;
                    x = kLeft;
                    top = kFlowTop;
                    lowest = top;
                }
                y = top;
            }
            addText(p, x, y, colWidth, kLineStep, l, mono());
            y += kLineStep;
            lowest = std::max(lowest, y);
        }
        f.y = lowest;
    }
    return p;
}

Printout buildSimulationSheet(const Document& doc, const PrintTables& t, const PrintSources& src) {
    Printout p;
    p.title = t.print.text(12);
    Flow f(p);
    const MainData& m = doc.mainData;
    const SimulationData& s = doc.simulationData;
    sheetHeader(f, doc, t, t.print.text(12), 25);
    // RAW / SIMULATED block.
    const double x0 = kLeft, wl = 150, wv = 150;
    // Three 150-wide cells per row: the row name in bold, then the raw value and the simulated
    // value.
    auto row = [&](const std::string& a, const std::string& b, const std::string& c, bool head) {
        const TextStyle st = head ? kHead : kCellCenter;
        cell(p, x0, f.y, wl, kLineStep, a, head ? kHead : sans(11, true));
        cell(p, x0 + wl, f.y, wv, kLineStep, b, st);
        cell(p, x0 + wl + wv, f.y, wv, kLineStep, c, st);
        f.y += kLineStep;
    };
    row("", "RAW", "SIMULATED", true);
    row("WPI", atMost(m.gauge, 2), atMost(s.fabricWpi, 2), false);
    row("CPC", atMost(m.cpc, 2), atMost(s.fabricCpc, 2), false);
    row("Width", withUnit(atMost(m.width, 2), " inch"), withUnit(atMost(s.fabricWidth, 2), " inch"), false);
    f.y += 6;
    const std::string lines[] = {
        "FUZZ : " + std::to_string(s.fuzz), std::string("FACE : ") + (s.backView ? "BACK" : "FRONT"),
        "VERTICAL REPEAT : " + std::to_string(s.tilesDown),
        "HORIZONTAL REPEAT : " + std::to_string(s.tilesAcross), "ZOOM : X" + zoomText(s)};
    for (const std::string& l : lines) {
        addText(p, x0, f.y, 450, kLineStep, l, sans(12));
        f.y += kLineStep;
    }
    // The simulated picture from its top left in tiles of 360 x 260, at most 2 x 3.
    if (src.simulation && !src.simulation->empty()) {
        // The simulation is copied into the printout, so it holds its own picture.
        auto pic = std::make_shared<TCorvanBitmap>(*src.simulation);
        const int W = pic->width(), H = pic->height();
        // Up to 2 x 3 tiles of 360 x 260, taken from the top left. W 1000 and H 900 give 2 columns
        // and 3 rows; anything beyond 720 x 780 is left off.
        const int cols = std::min(2, (W - 1) / 360 + 1), rows = std::min(3, (H - 1) / 260 + 1);
        const int idx = p.addPicture(pic);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Edge tiles take only what remains: W 500 leaves 140 pixels for column 1.
                const int w = std::min(360, W - c * 360), h = std::min(260, H - r * 260);
                // Tiles sit at fixed page positions from (38, 305), not at the flow's y.
                addPicture(p, idx, 38 + c * 360.0, 305 + r * 260.0, w, h, c * 360, r * 260, w, h);
            }
    }
    return p;
}

Printout buildDesignImagePage(const Document& doc, int number, const PrintTables& t,
                              const PrintSources& src) {
    Printout p;
    p.title = t.print.text(40);
    Flow f(p);
    // The heading sits above the header lines, which keep their places over the chart tiles.
    f.y = 16;
    addText(p, kLeft, f.y, 370, 26, p.title, sans(18, true));
    f.y += 30;
    sheetHeader(f, doc, t, "", 25);
    // For a single bar, a label with its layer or GB number sits at y 95.
    if (number >= 1)
        addText(p, kLeft, 95, 300, 22,
                (doc.layerMode == BarNaming::Layer ? "LAYER : " : "GB : ") + std::to_string(number),
                sans(16, true));
    // Renders up to five tile rows of 190 pixels.
    auto pic = chartPicture(src, number, 5 * 190);
    if (pic->empty()) return p;
    const int W = pic->width(), H = pic->height();
    // Up to 2 x 5 tiles of 360 x 190. Tile (0, 0) is the picture's bottom right, placed at the
    // bottom right of a grid whose top is y 130.
    const int cols = std::min(2, (W - 1) / 360 + 1), rows = std::min(5, (H - 1) / 190 + 1);
    const int idx = p.addPicture(pic);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // From the bottom right; a tile reaching past the picture's top or left is shortened
            // and moved down or right, so the chart's origin stays at the page's bottom right.
            int sx = W - (c + 1) * 360, sy = H - (r + 1) * 190, w = 360, h = 190;
            double px = (cols - c - 1) * 360.0 + 38, py = (rows - r - 1) * 190.0 + 130;
            // With W 500, column 1 has sx -220. Its width becomes 140, px moves right by 220 to
            // 258, and sx becomes 0.
            if (sx < 0) {
                w += sx;
                px -= sx;
                sx = 0;
            }
            if (sy < 0) {
                h += sy;
                py -= sy;
                sy = 0;
            }
            if (w > 0 && h > 0) addPicture(p, idx, px, py, w, h, sx, sy, w, h);
        }
    // Needle and course numbers a cell apart when the cells are large enough to read.
    const int zoom = ChartSettings::validZoom(doc.chartSettings.zoom) ? doc.chartSettings.zoom : 4;
    // Zoom 1 prints no numbers.
    if (zoom > 1) {
        const int cellSize = chartCellSize(zoom);
        // right and bottom are the tile grid's outer edges. Numbers go below it and to its right.
        const double right = 38 + cols * 360.0, bottom = 130 + rows * 190.0;
        // Only the drawn part is numbered: H 300 with two rows gives shownH 300, not 380.
        const double shownW = std::min(W, cols * 360), shownH = std::min(H, rows * 190);
        // Numbers are two thirds of the cell size and centred in their cell.
        TextStyle st = sans(cellSize * 2.0 / 3.0, false, TextAlign::Center);
        // Needle numbers run from 0 at the right edge leftwards, one per whole cell that fits.
        for (int n = 0; (n + 1) * cellSize <= shownW; ++n) {
            PageBox& b =
                addText(p, right - (n + 1) * cellSize, bottom, cellSize, cellSize, std::to_string(n), st);
            b.lineHeight = cellSize;
        }
        // Course numbers run from 1 at the bottom upwards, in a column 8 pixels wider than a cell.
        for (int n = 0; (n + 1) * cellSize <= shownH; ++n) {
            PageBox& b = addText(p, right, bottom - (n + 1) * cellSize, cellSize + 8, cellSize,
                                 std::to_string(n + 1), st);
            b.lineHeight = cellSize;
        }
    }
    return p;
}

Printout buildLandscapeSheet(const Document& doc, ChainSteps chain, const PrintTables& t) {
    Printout p;
    // Landscape swaps A4's sides, giving a 1123 x 794 page.
    p.landscape = true;
    p.width = kA4Height;
    p.height = kA4Width;
    p.title = t.landscape.text(0);
    // No Flow is used. Every box goes on this one page, at rows stepped by hand.
    p.newPage();
    const TStringTable& L = t.landscape;
    const MainData& m = doc.mainData;
    const MetaData& md = doc.metaData;
    const SimulationData& s = doc.simulationData;
    const SheetFigures fig = sheetFigures(doc);
    const VelLayer& layer = *doc.velLayer;
    // Tables span x 40 to 1083 (1043 wide), in 20-pixel rows.
    constexpr double left = 40, right = 1083, full = right - left, rh = 20;
    double y = 40;

    addText(p, left, y, full, 30, L.text(0), sans(20, true, TextAlign::Center));
    y += 40;
    addText(p, left, y, full, rh, L.text(1) + " " + sheetText(fabricNameOf(m.fileName)), sans(13, true));
    y += rh + 8;

    auto caption = [&](int entry) {
        addText(p, left, y, full, rh, L.text(entry), sans(12, true));
        y += rh;
    };
    // One table row: cells of the given widths from the left edge.
    auto tableRow = [&](const std::vector<double>& widths, const std::vector<std::string>& cells, bool head) {
        double x = left;
        for (size_t i = 0; i < widths.size(); ++i) {
            cell(p, x, y, widths[i], rh, i < cells.size() ? cells[i] : std::string(),
                 head ? kHead : kCellCenter);
            x += widths[i];
        }
        y += rh;
    };

    // Test piece and finished / greige fabric.
    caption(2);
    // Eight widths summing to 1043: the row name, then seven values.
    const std::vector<double> grid7 = {95, 136, 136, 136, 136, 136, 136, 132};
    tableRow(grid7, {"", L.text(3), L.text(4), L.text(5), L.text(6), L.text(7), L.text(8), L.text(9)}, true);
    tableRow(grid7,
             {L.text(10), withUnit(atMost(fig.testArea, 2), "cm*cm"), withUnit(atMost(md.testWeight, 2), "g"),
              withUnit(atMost(s.fabricWidth, 2), "\""), withUnit(atMost(s.fabricWpi, 2), "w/inch"),
              withUnit(grouped(fig.Wf, 1), "g"), withUnit(atMost(s.fabricCpc, 2), "c/cm"),
              withUnit(grouped(fig.contraction, 1), "%")},
             false);
    tableRow(grid7,
             {L.text(11), "", "", withUnit(atMost(m.width, 2), "\""), std::to_string(m.gauge) + "w/inch",
              withUnit(grouped(fig.Wg, 1), "g"), withUnit(atMost(m.cpc, 2), "c/cm"), ""},
             false);
    y += 10;

    // Bar rows: the first use of each bar (none: the use cells stay empty).
    auto firstUse = [&](int bar) -> const YarnUse* {
        // Returns the first listed use of the bar, or null when the bar has none.
        for (const YarnUse& u : layer.yarnUses)
            if (u.barIndex == bar) return &u;
        return nullptr;
    };
    // A use whose yarn index is out of range yields a default Yarn.
    auto yarnOf = [&](const YarnUse& u) {
        return u.yarnIndex >= 0 && size_t(u.yarnIndex) < layer.yarns.size() ? layer.yarns[size_t(u.yarnIndex)]
                                                                            : Yarn{};
    };
    // The bar rows' weights and lengths, and the weight the knitting data states: the test piece's
    // greige weight when a piece was weighed, else the bar rows' total, so the plan never shows
    // 0 g beside bars that weigh something.
    double weightSum = 0;
    long long lengthSum = 0;
    // Only bars 0 to 5 count, each with its first use only, matching the six bar rows below.
    for (int k = 0; k < std::min(m.barCount, 6); ++k)
        if (const YarnUse* u = firstUse(k)) {
            weightSum += u->weightPerYard;
            // Lengths are summed in whole millimetres, each rounded to nearest: 1.2345 m/y adds
            // 1235.
            lengthSum += static_cast<long long>(u->lengthPerYard * 1000 + 0.5);
        }
    // A non-finite or zero greige weight counts as not weighed.
    const bool weighed = std::isfinite(fig.Wg) && fig.Wg > 0;
    const double greigeWeight = weighed ? fig.Wg : weightSum;
    // When not weighed, the piece weight in kg is cut yards times grams per yard over 1000. For
    // example, 50 yards at 200 g/y gives 10.
    const double pieceWeight = weighed ? fig.pieceWeight : md.cutYards * weightSum * 0.001;

    // Greige knitting data.
    caption(12);
    // Eight equal columns of 1043 / 8 = 130.375.
    const std::vector<double> g8(8, full / 8);
    tableRow(g8,
             {L.text(13), L.text(14), L.text(15), L.text(8), L.text(7), L.text(16), L.text(17), L.text(18)},
             true);
    tableRow(g8,
             {md.machineName.utf8(), withUnit(atMost(m.width, 2), "\""), std::to_string(md.rpm),
              withUnit(atMost(m.cpc, 2), "c/cm"), withUnit(grouped(greigeWeight, 1), "g"),
              std::to_string(md.cutYards), withUnit(grouped(pieceWeight, 3), "kg"), md.weavingDate.utf8()},
             false);
    y += 10;

    // Seven widths summing to 1043.
    const std::vector<double> sw = {60, 180, 70, 70, 110, 230, 323};
    tableRow(sw, {L.text(19), L.text(20), L.text(21), L.text(22), L.text(23), L.text(24), L.text(25)}, true);
    // There are always six rows. Rows past barCount stay empty, and a bar without a use keeps its
    // yarn cells empty.
    for (int k = 0; k < 6; ++k) {
        std::vector<std::string> cells(7);
        if (k < m.barCount) {
            cells[0] = sheetBarLabel(k, doc.layerMode, m.barCount);
            if (const YarnUse* u = firstUse(k)) {
                const Yarn yarn = yarnOf(*u);
                cells[1] = specText(yarn);
                cells[2] = std::to_string(u->endsPerBeam);
                cells[3] = std::to_string(u->beamCount);
                cells[4] = yarn.maker.utf8();
            }
            cells[5] = arrangementText(doc, k, true);
            cells[6] = chainText(layer.bars[size_t(k)], chain, 6);
        }
        tableRow(sw, cells, false);
    }
    addFrame(p, left, y, full, rh, 0.5);
    // lineHeight rh centres the note in its framed row.
    addText(p, left + 3, y, full - 6, rh, L.text(26) + " ", sans(11, true)).lineHeight = rh;
    y += rh + 10;

    // Weight and blend by bar.
    caption(27);
    tableRow(g8,
             {L.text(19), L.text(8), L.text(28), L.text(29), L.text(30), L.text(31), L.text(32), L.text(33)},
             true);
    for (int k = 0; k < 6; ++k) {
        std::vector<std::string> cells(8);
        if (k < m.barCount) {
            cells[0] = sheetBarLabel(k, doc.layerMode, m.barCount);
            cells[1] = withUnit(atMost(m.cpc, 2), "c/cm");
            if (const YarnUse* u = firstUse(k)) {
                const Yarn yarn = yarnOf(*u);
                const long long mm = static_cast<long long>(u->lengthPerYard * 1000 + 0.5);
                cells[2] = std::to_string(u->runInPerRack);
                cells[3] = std::to_string(u->totalEnds);
                cells[4] =
                    std::isfinite(yarn.count) ? std::to_string(static_cast<long long>(yarn.count)) : "-";
                cells[5] = withUnit(grouped(u->weightPerYard, 3), "g");
                cells[6] = withUnit(grouped(u->percent, 3), "%");
                cells[7] = std::to_string(mm) + "mm";
            }
        }
        tableRow(g8, cells, false);
    }
    // The total row: the weight sum, a fixed 100.000% share, and the length sum, all over first
    // uses only.
    tableRow(g8,
             {"", "", "", "", "", withUnit(grouped(weightSum, 3), "g"), "100.000%",
              std::to_string(lengthSum) + "mm"},
             false);
    y += 10;

    // Daily production.
    caption(34);
    // Six equal columns.
    const std::vector<double> g6(6, full / 6);
    tableRow(g6, {L.text(15), L.text(8), L.text(35), L.text(36), L.text(37), L.text(38)}, true);
    tableRow(g6,
             {std::to_string(md.rpm), withUnit(atMost(m.cpc, 2), "c/cm"), atMost(md.hours, 2),
              std::to_string(md.efficiency) + "%", std::to_string(md.widthCount),
              std::to_string(md.dailyYards) + "Y"},
             false);
    // The department name sits at the right, just below the last table.
    addText(p, right - 300, y + 8, 300, rh, md.department.utf8(), sans(12, true, TextAlign::Right));
    return p;
}

Printout buildCostSheetPrintout(const Document& doc, const PrintTables& t, const std::string& today) {
    Printout p;
    p.title = t.cost.text(0);
    // No Flow is used. y steps by 18-pixel rows, and the only page break comes inside the yarn
    // table.
    p.newPage();
    const CostSheet sheet = computeCostSheet(doc);
    const CostSheetTexts tx = costSheetTexts(sheet, doc, t.cost, today);
    const double rh = 18;
    double y = 40;
    addText(p, kLeft, y, kContent, 30, tx.title, sans(20, true, TextAlign::Center));
    y += 36;
    addText(p, kLeft, y, 240, rh, tx.exchangeRate, sans(12));
    addText(p, 280, y, 236, rh, tx.weavingDate, sans(12, false, TextAlign::Center));
    addText(p, 516, y, 240, rh, tx.date, sans(12, false, TextAlign::Right));
    y += rh + 4;
    addText(p, kLeft, y, 476, rh, tx.department, sans(12));
    addText(p, 516, y, 240, rh, tx.company, sans(12, true, TextAlign::Right));
    y += rh;
    addText(p, kLeft, y, kContent, rh, tx.code, sans(12));
    y += rh;
    addText(p, kLeft, y, kContent, rh, tx.name, sans(12));
    y += rh + 8;

    // Greige / finished comparison: pairs of label and value.
    const int order[4][3] = {{0, 1, 2}, {3, 4, -1}, {5, 6, -1}, {7, 8, -1}};
    // Nine label and value pairs on four rows: three on the first, two on each other, with -1
    // leaving a slot empty. A pair is 120 plus 118.6 wide, and slots are 238.6 apart.
    for (const auto& row : order) {
        double x = kLeft;
        for (int k : row) {
            if (k >= 0) {
                cell(p, x, y, 120, rh, tx.comparisonLabels[size_t(k)], sans(11, true));
                cell(p, x + 120, y, 118.6, rh, tx.comparisonValues[size_t(k)], kCellRight);
            }
            x += 238.6;
        }
        y += rh;
    }
    y += 10;

    // Yarn table.
    const double yw[] = {150, 70, 80, 70, 70, 90, 100, 86};
    // The yarn table's widths sum to 716.
    double x = kLeft;
    for (int c = 0; c < 8; ++c) {
        cell(p, x, y, yw[c], rh, tx.yarnHeaders[size_t(c)], kHead);
        x += yw[c];
    }
    y += rh;
    for (const auto& row : tx.yarnRows) {
        x = kLeft;
        for (int c = 0; c < 8; ++c) {
            cell(p, x, y, yw[c], rh, row[size_t(c)], c == 0 ? kCell : kCellRight);
            x += yw[c];
        }
        y += rh;
        if (y > p.height - 45 - rh * 22) { // the cost rows stay on one page
            p.newPage();
            y = kFlowTop;
        }
    }
    y += 10;

    // Cost rows: label, the texts beside it, local amount, U$ and share of the finished price.
    // The labels take the room they need; a share fits in 56 pixels, a dollar figure in 80. A row
    // whose texts have several lines is as many lines high.
    const double cw[] = {246, 234, 100, 80, 56};
    // The cost table's widths sum to 716.
    x = kLeft;
    const std::string heads[] = {"", "", tx.localHeader, "U$", tx.shareHeader};
    for (int c = 0; c < 5; ++c) {
        cell(p, x, y, cw[c], rh, heads[c], kHead);
        x += cw[c];
    }
    y += rh;
    for (size_t i = 0; i < tx.costRows.size(); ++i) {
        const CostSheetLine& line = tx.costRows[i];
        // The totals (greige and finished price) in bold.
        const bool strong = i == 12 || i == 18;
        const std::string cells[] = {line.label, line.beside, line.local, line.dollars, line.share};
        // A row is one 18-pixel line per line of its beside text, so two '\n' make it 54 high.
        const double h = rh * double(1 + std::count(line.beside.begin(), line.beside.end(), '\n'));
        x = kLeft;
        for (int c = 0; c < 5; ++c) {
            TextStyle st = c < 2 ? kCell : kCellRight;
            st.bold = strong;
            // The beside column steps 18 pixels per line. Each other cell centres its single line
            // in the full row height.
            cell(p, x, y, cw[c], h, cells[c], st, c == 1 ? rh : h);
            x += cw[c];
        }
        y += h;
    }
    return p;
}

Printout buildCourseData(const Document& doc, bool shadedGroups) {
    Printout p;
    p.title = "Course Data";
    p.newPage();
    int count = 0;
    // Returns the y of the next line and starts a page after kCourseLinesPerPage lines. The count
    // runs across bars, so a bar's lines can continue on the next page.
    auto next = [&]() {
        if (++count > kCourseLinesPerPage) {
            p.newPage();
            count = 1;
        }
        return kCanvasTop + (count - 1) * kCanvasLineHeight;
    };
    // The group state carries over from line to line and from bar to bar.
    CourseGroupState state;
    const int bars = doc.mainData.barCount;
    for (int n = 1; n <= bars; ++n) {
        const double hy = next();
        addText(p, kCanvasLeft, hy, 300, kCanvasLineHeight, barCaption(n, doc.layerMode) + ":",
                mono(kCanvasFont))
            .lineHeight = kCanvasLineHeight;
        const int b = barIndexOfNumber(n, doc.layerMode, bars);
        // A bar number outside the chart's slots prints its caption with no lines.
        const std::string text = b >= 0 && b < ChartSettings::kSlots
                                     ? sheetText(doc.chartSettings.el[size_t(b)].text)
                                     : std::string();
        std::vector<std::string> lines;
        // A line wider than the page goes on over the next lines rather than off the paper.
        const int columns = int((p.width - 2 * kCanvasLeft - 10) / kCanvasCharWidth);
        // An empty text gives no lines at all, not one empty line.
        if (!text.empty()) lines = wrapMono(text, columns);
        for (const std::string& l : lines) {
            const double ly = next();
            // Each run is placed at its column, in a box as wide as its Mono columns, with its own
            // colour and background.
            for (const CourseRun& r : courseLineRuns(l, shadedGroups, state)) {
                TextStyle st = mono(kCanvasFont);
                st.color = r.color;
                st.background = r.background;
                addText(p, kCanvasLeft + 10 + r.column * kCanvasCharWidth, ly,
                        monoColumns(r.text) * kCanvasCharWidth, kCanvasLineHeight, r.text, st)
                    .lineHeight = kCanvasLineHeight;
            }
        }
        next(); // the empty line after the bar
    }
    return p;
}

Printout buildMmRackData(const Document& doc, const PrintTables& t) {
    Printout p;
    p.title = t.print.text(50);
    // Every page names the printout and the fabric, above the columns.
    auto newPage = [&] {
        p.newPage();
        addText(p, kCanvasLeft, 6, 300, 20, p.title, sans(14, true));
        addText(p, kCanvasLeft + 310, 6, p.width - 2 * kCanvasLeft - 310, 20,
                t.hidden.text(24) + " " + sheetText(fabricNameOf(doc.mainData.fileName)), sans(12, true));
    };
    newPage();
    std::vector<std::string> lines;
    const int bars = doc.mainData.barCount;
    for (int i = 0; i < bars; ++i) {
        // Each bar adds a caption in angle brackets, its run-in lines, and an empty line.
        lines.push_back("< " + barCaption(boxOfBar(i, doc.layerMode, bars), doc.layerMode) + " >");
        for (std::string& l : runInLines(doc.velLayer->bars[size_t(i)])) lines.push_back(std::move(l));
        lines.emplace_back();
    }
    // Lines fill a column of kRackLinesPerColumn rows, then move to the next column. After
    // kRackColumnsPerPage columns a new page starts; every later column on a page gets a dash-dot
    // rule 15 pixels to its left.
    int column = 0, row = 0;
    const double colWidth = kRackColumnChars * kCanvasCharWidth;
    for (const std::string& l : lines) {
        if (row == kRackLinesPerColumn) {
            ++column;
            row = 0;
            if (column == kRackColumnsPerPage) {
                newPage();
                column = 0;
            } else {
                const double lx = kCanvasLeft + column * colWidth - 15;
                addLine(p, lx, kCanvasTop, lx, kCanvasTop + kRackLinesPerColumn * kCanvasLineHeight, 0.8,
                        true);
            }
        }
        // An empty line takes a row but adds no box.
        if (!l.empty())
            addText(p, kCanvasLeft + column * colWidth, kCanvasTop + row * kCanvasLineHeight, colWidth - 18,
                    kCanvasLineHeight, l, mono(kCanvasFont))
                .lineHeight = kCanvasLineHeight;
        ++row;
    }
    return p;
}

PrintBuild buildPrintout(const Document& doc, const PrintChoice& c, const PrintTables& t,
                         const PrintSources& s) {
    PrintBuild out;
    // The simple and landscape styles ignore the data choice. Only the standard style builds by
    // data.
    if (c.style == PrintStyle::Simple) {
        out.printout = buildSimpleSheet(doc, c.chain, t, s);
        return out;
    }
    if (c.style == PrintStyle::SimpleLandscape) {
        out.printout = buildLandscapeSheet(doc, c.chain, t);
        return out;
    }
    switch (c.data) {
    case PrintData::Simulation:
        out.printout = buildSimulationSheet(doc, t, s);
        break;
    case PrintData::Design:
        out.printout = buildDesignSheet(doc, c.chain, t, s);
        break;
    case PrintData::DesignImage: {
        const int bars = doc.mainData.barCount;
        if (c.imageOption == kImageOptionAllBars) {
            // All bars gives one page per bar, or bar 1 alone in preview. With no bars the
            // printout stays empty.
            const int last = c.preview ? std::min(1, bars) : bars;
            for (int k = 1; k <= last; ++k) {
                Printout one = buildDesignImagePage(doc, k, t, s);
                if (k == 1) {
                    out.printout = std::move(one);
                    continue;
                }
                // Picture indexes of the later pages follow the earlier pictures.
                const int base = int(out.printout.pictures.size());
                // Example: a later page's box that uses its own picture 0 now points to base + 0,
                // after the earlier pages' pictures.
                for (auto& pic : one.pictures) out.printout.pictures.push_back(pic);
                for (ReportPage& pg : one.pages) {
                    for (PageBox& b : pg.boxes)
                        if (b.picture >= 0) b.picture += base;
                    out.printout.pages.push_back(std::move(pg));
                }
            }
        } else if (c.imageOption >= 3 && c.imageOption <= 8) {
            // Options 3 to 8 choose bars 1 to 6. A bar beyond barCount returns MissingBar with an
            // empty printout.
            const int k = c.imageOption - 2;
            if (k > bars) {
                out.status = PrintStatus::MissingBar;
                return out;
            }
            out.printout = buildDesignImagePage(doc, k, t, s);
        } else {
            // Any other option prints the overlapped chart as number 0.
            out.printout = buildDesignImagePage(doc, 0, t, s);
        }
        break;
    }
    case PrintData::Yarn:
        out.printout = buildYarnSheet(doc, t);
        break;
    case PrintData::Cost:
        out.printout = buildCostSheetPrintout(doc, t, s.today);
        break;
    case PrintData::Course:
        // Course data needs EL mode; without it the result is NeedsElMode with an empty printout.
        if (!doc.chartSettings.elMode) {
            out.status = PrintStatus::NeedsElMode;
            return out;
        }
        out.printout = buildCourseData(doc, c.shadedGroups);
        break;
    case PrintData::MmRack:
        out.printout = buildMmRackData(doc, t);
        break;
    }
    return out;
}

} // namespace kentra
