#pragma once
// A printout as pages of placed boxes, in the coordinates of a report page: pixels of a page at
// 96 dots per inch (A4 portrait 794 x 1123). Builders fill it; one renderer draws it on any device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/imaging/corvan_bitmap.h"

namespace kentra {

// Report page sizes in report pixels.
constexpr double kReportDpi = 96.0;
constexpr double kA4Width = 794;
constexpr double kA4Height = 1123;

enum class TextAlign { Left, Center, Right };
// Sans carries the sheets' labels; Mono is the fixed-pitch face whose half-width characters are
// exactly half the pixel size wide and whose wide (Hangul, CJK) characters a full pixel size, so
// core can lay out and wrap text without asking a font.
enum class FontFace { Sans, Mono };

struct TextStyle {
    FontFace face = FontFace::Sans;
    double pixelSize = 12; // report pixels
    bool bold = false;
    TextAlign align = TextAlign::Left;
    uint32_t color = 0x000000; // 0x00BBGGRR
    int64_t background = -1;   // 0x00BBGGRR, or -1 for none
};

enum class BoxKind { Text, Frame, Line, Fill, Picture };

// One placed item. Texts are UTF-8; a text box holds lines separated by '\n', each drawn at
// lineHeight below the previous from the box's top, vertically centred within its line.
struct PageBox {
    BoxKind kind = BoxKind::Text;
    double x = 0, y = 0, w = 0, h = 0; // for Line: from (x, y) to (x + w, y + h)
    std::string text;
    TextStyle style;
    double lineHeight = 17;
    uint32_t color = 0x000000; // frame, line and fill colour
    double penWidth = 1;
    bool dashDot = false;
    // Picture boxes: the picture of the printout and the source rectangle drawn into the box.
    int picture = -1;
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
};

struct ReportPage {
    std::vector<PageBox> boxes;
};

struct Printout {
    std::string title;
    bool landscape = false;
    double width = kA4Width;
    double height = kA4Height;
    std::vector<std::shared_ptr<const TCorvanBitmap>> pictures;
    std::vector<ReportPage> pages;

    ReportPage& page() { return pages.back(); }
    ReportPage& newPage() { return pages.emplace_back(); }
    int addPicture(std::shared_ptr<const TCorvanBitmap> pic);
    // Every text of every page in page and box order, one box text a line (for checks and search).
    std::string allText() const;
};

// Builders' shorthands: each adds to the printout's last page.
PageBox& addText(Printout& p, double x, double y, double w, double h, std::string text,
                 const TextStyle& style = {});
PageBox& addFrame(Printout& p, double x, double y, double w, double h, double pen = 1);
PageBox& addLine(Printout& p, double x1, double y1, double x2, double y2, double pen = 1,
                 bool dashDot = false);
PageBox& addFill(Printout& p, double x, double y, double w, double h, uint32_t color);
// Places the source rectangle of picture `pic`; the part outside the picture is left blank.
PageBox& addPicture(Printout& p, int pic, double x, double y, double w, double h, int srcX, int srcY,
                    int srcW, int srcH);

// Text width in columns of the Mono face: 2 for wide characters (Hangul, CJK, full-width forms),
// 1 for every other code point.
int monoColumns(const std::string& utf8);
// Breaks a text into lines of at most `columns` Mono columns: at '\n' (CR LF counts as one), then
// at the last blank that fits, else inside a word. Never returns an empty list.
std::vector<std::string> wrapMono(const std::string& utf8, int columns);

} // namespace kentra
