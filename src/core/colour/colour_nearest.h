#pragma once
// The colours of the libraries and colour books nearest to a given colour by CIEDE2000.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour/colour_difference.h"

namespace kentra {

class TColorLibrary;
struct ColourLibraries;
struct TDTPColorBook;
struct TUserColorRecord;

// One colour that can be found: where it comes from, its texts and its colour.
struct NearestEntry {
    std::string library; // the library's caption, or the book's file name
    std::string code;
    std::string name; // empty when the colour has none
    TColor colour = 0;
    LabValue lab;
};

struct NearestHit {
    const NearestEntry* entry = nullptr;
    double deltaE = 0;
};

// The printer colour guide's name as the colour tools show it.
constexpr const char* kPrinterGuideCaption = "Printer Color";

// The colours searched, each with its L*a*b* figured once, kept in lightness order so that a search
// only looks at colours whose lightness alone does not already put them too far away.
class NearestColourIndex {
public:
    void addPrinterGuide();
    void addLibrary(const TColorLibrary& library);
    void addBook(const TDTPColorBook& book, std::string_view bookName);
    // A user library's colours, coded as its data window codes them (libraries resolves the
    // references into the books; may be null).
    void addUserLibrary(const std::vector<TUserColorRecord>& records, std::string_view libraryName,
                        const ColourLibraries* libraries);
    size_t size() const { return entries_.size(); }

    // The k nearest colours, nearest first; of equal ones the one added first.
    std::vector<NearestHit> nearest(const LabValue& target, size_t k) const;

private:
    void add(NearestEntry entry) { entries_.push_back(std::move(entry)); }
    void sortByLightness();

    std::vector<NearestEntry> entries_;
    std::vector<size_t> byLightness_; // positions in entries_, lightness ascending
};

// Library names of the command line: the five of the colour folder, the books of its Pantone
// folder by file name (without ".pcl", any case), the user libraries (".ucl") kept in the colour
// folder and its subfolders by their path there without ".ucl" ("user" takes them all), or a
// ".ucl" file's own path; "all" takes every library, book and user library of the colour folder.
constexpr std::string_view kNearestLibraryNames =
    "printer, cvstandard, cvtextile, pt1000, pttextile, a book name, user, a user library's name or "
    ".ucl file, or all";
// The books of the Pantone folder below programDir, by file name without ".pcl", in name order.
std::vector<std::string> nearestBookNames(const std::string& programDir);
// The user libraries below the colour folder of programDir: their paths there with '/' between
// folders and without ".ucl", in name order. Links to folders are not followed; at most
// kMaxNearestUserLibraries files, kMaxNearestUserDepth folders deep.
constexpr size_t kMaxNearestUserLibraries = 1000;
constexpr int kMaxNearestUserDepth = 8;
std::vector<std::string> nearestUserLibraryNames(const std::string& programDir);
// False when the name is none of these (or a user library that cannot be read).
bool addNearestLibrary(NearestColourIndex& index, const ColourLibraries& libraries,
                       const std::string& programDir, std::string_view name);

// A colour typed as "#RRGGBB" or as "L,a,b" (three numbers, L in 0..100). colour is the typed
// colour, or for L*a*b* the nearest displayable one; false for anything else.
bool parseColourQuery(std::string_view text, LabValue& lab, TColor& colour);

} // namespace kentra
