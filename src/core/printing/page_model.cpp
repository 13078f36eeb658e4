/*
 * Builds the page model of a printout and measures Mono text for it. The add helpers append text,
 * frame, line, fill and picture boxes to page(), the printout's last page. A page must therefore
 * exist, through newPage, before the first call. Pictures are stored once in the printout and
 * boxes refer to them by index. The Mono helpers decode UTF-8, count two columns for wide
 * characters, and wrap text to a column limit, so builders can lay out text without asking a font.
 */
#include "core/printing/page_model.h"

#include <utility>

namespace kentra {

// Returns the new picture's position in pictures. Picture boxes store this index, so pictures must
// keep their order once boxes point at them.
int Printout::addPicture(std::shared_ptr<const TCorvanBitmap> pic) {
    pictures.push_back(std::move(pic));
    return int(pictures.size()) - 1;
}

// Walks pages, then boxes, in order and adds each non-empty Text box's text followed by '\n'.
// Frame, line, fill and picture boxes add nothing, so a printout without text gives an empty
// string.
std::string Printout::allText() const {
    std::string out;
    for (const ReportPage& pg : pages)
        for (const PageBox& b : pg.boxes)
            if (b.kind == BoxKind::Text && !b.text.empty()) {
                out += b.text;
                out += '\n';
            }
    return out;
}

// page() is pages.back(), so calling this with no page is undefined. The returned reference stays
// valid only until the next box is added to the same page, because emplace_back may reallocate the
// vector.
PageBox& addText(Printout& p, double x, double y, double w, double h, std::string text,
                 const TextStyle& style) {
    PageBox& b = p.page().boxes.emplace_back();
    b.kind = BoxKind::Text;
    b.x = x, b.y = y, b.w = w, b.h = h;
    b.text = std::move(text);
    b.style = style;
    return b;
}

PageBox& addFrame(Printout& p, double x, double y, double w, double h, double pen) {
    PageBox& b = p.page().boxes.emplace_back();
    b.kind = BoxKind::Frame;
    b.x = x, b.y = y, b.w = w, b.h = h;
    b.penWidth = pen;
    return b;
}

// The line is stored as an origin plus an offset: from (10, 20) to (110, 20) gives x 10, y 20, w
// 100, h 0. A line drawn left or up therefore has a negative w or h.
PageBox& addLine(Printout& p, double x1, double y1, double x2, double y2, double pen, bool dashDot) {
    PageBox& b = p.page().boxes.emplace_back();
    b.kind = BoxKind::Line;
    b.x = x1, b.y = y1, b.w = x2 - x1, b.h = y2 - y1;
    b.penWidth = pen;
    b.dashDot = dashDot;
    return b;
}

PageBox& addFill(Printout& p, double x, double y, double w, double h, uint32_t color) {
    PageBox& b = p.page().boxes.emplace_back();
    b.kind = BoxKind::Fill;
    b.x = x, b.y = y, b.w = w, b.h = h;
    b.color = color;
    return b;
}

PageBox& addPicture(Printout& p, int pic, double x, double y, double w, double h, int srcX, int srcY,
                    int srcW, int srcH) {
    PageBox& b = p.page().boxes.emplace_back();
    b.kind = BoxKind::Picture;
    b.x = x, b.y = y, b.w = w, b.h = h;
    b.picture = pic;
    b.srcX = srcX, b.srcY = srcY, b.srcW = srcW, b.srcH = srcH;
    return b;
}

namespace {

// Decodes one UTF-8 sequence at i (advancing i); a broken byte counts as one code point.
char32_t nextCodePoint(const std::string& s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four. A continuation byte or any other lead counts as a single byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut short by the end of the string is read as one byte, so i never passes size().
    if (i + size_t(len) > s.size()) len = 1;
    // The lead's payload bits are masked, then six bits from each following byte are shifted in.
    // The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    i += size_t(len);
    return cp;
}

// Code points in these ranges take two Mono columns. Every other code point, control characters
// included, takes one.
bool isWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

} // namespace

int monoColumns(const std::string& utf8) {
    int cols = 0;
    // Each decoded code point adds 2 or 1, and an empty string gives 0. For "a" followed by a
    // Hangul syllable the result is 1 + 2 = 3.
    for (size_t i = 0; i < utf8.size();) cols += isWide(nextCodePoint(utf8, i)) ? 2 : 1;
    return cols;
}

std::vector<std::string> wrapMono(const std::string& utf8, int columns) {
    // A width below 1 is raised to 1, so a line can always hold at least one narrow character.
    if (columns < 1) columns = 1;
    std::vector<std::string> paras;
    size_t start = 0;
    while (true) {
        // Splits at each CR or LF, and a CR LF pair is one break. "a\r\nb" gives "a" and "b";
        // "a\n" gives "a" and an empty last paragraph. An empty input still yields one empty
        // paragraph.
        const size_t nl = utf8.find_first_of("\r\n", start);
        paras.push_back(utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + (utf8.compare(nl, 2, "\r\n") == 0 ? 2 : 1);
    }
    std::vector<std::string> lines;
    for (std::string& para : paras) {
        // An empty paragraph becomes an empty line, so blank lines survive wrapping.
        if (para.empty()) {
            lines.emplace_back();
            continue;
        }
        while (!para.empty()) {
            int cols = 0;
            size_t i = 0, lastBlank = std::string::npos, cut = std::string::npos;
            // Measures characters until the next one would pass columns. cut is that character's
            // byte offset, and lastBlank is the offset of the last space that still fitted.
            while (i < para.size()) {
                const size_t at = i;
                const char32_t cp = nextCodePoint(para, i);
                const int w = isWide(cp) ? 2 : 1;
                if (cols + w > columns) {
                    cut = at;
                    break;
                }
                cols += w;
                if (cp == ' ') lastBlank = at;
            }
            if (cut == std::string::npos) {
                lines.push_back(para);
                break;
            }
            // Breaks at the last fitting blank unless it is the first byte, else at cut. With
            // columns 5, "ab cdef" gives cut 5 and lastBlank 2. The line is "ab" and "cdef"
            // remains.
            size_t end = lastBlank != std::string::npos && lastBlank > 0 ? lastBlank : cut;
            if (end == 0) { // one character wider than the line: it goes alone
                size_t one = 0;
                nextCodePoint(para, one);
                end = one;
            }
            // Trailing blanks are dropped from the line and leading blanks from the rest. Since
            // end is above 0, each pass removes at least one character and the loop ends.
            std::string head = para.substr(0, end);
            while (!head.empty() && head.back() == ' ') head.pop_back();
            size_t rest = end;
            while (rest < para.size() && para[rest] == ' ') ++rest;
            lines.push_back(std::move(head));
            para.erase(0, rest);
        }
    }
    return lines;
}

} // namespace kentra
