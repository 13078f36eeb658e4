// DTP colour books: any input must fail cleanly, or be written in the current layout that reads back
// to the same bytes; labels, searches and placement run over whatever was read.
#include "core/colour/dtp_color_book.h"

#include <cstdlib>

using namespace kentra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDTPColorBook book;
    if (readColorBook(data, size, book) != ReadStatus::Ok) {
        if (!book.colors.empty()) std::abort();
        return 0;
    }
    // Tag numbers wider than a byte are cut on reading, so the first writing is the fixed point.
    const std::vector<uint8_t> bytes = colorBookBytes(book);
    TDTPColorBook back;
    if (readColorBook(bytes.data(), bytes.size(), back) != ReadStatus::Ok) std::abort();
    if (back.colors.size() != book.colors.size() || colorBookBytes(back) != bytes) std::abort();
    const BookLabels labels = bookLabels(book);
    for (const TDTPBookColor& c : book.colors)
        for (const LabelTag& l : labels.tags) colorNameText(c.color, c.tags, l.tag);
    searchBookCode(book, labels.tags, "1");
    nearestBookColor(book, 10, 20, 30);
    placeBookColors(book, 0, 2, "fuzz.pcl");
    if (!book.colors.empty()) replaceBookColor(book, 0, book.colors.back().color);
    return 0;
}
