/*
 * Each function stands alone: grid layout and status texts are computed from their arguments,
 * while readYarnFolder lists the matching files, sorts their paths, then reads each design and
 * keeps only those that load.
 */
#include "core/yarn/yarn_table.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/yarn/yarn.h"

namespace kentra {

YarnTableGrid yarnTableGrid(int gridWidth, int files) {
    YarnTableGrid g;
    // Four pixels of margin are taken off before dividing, and there is at least one column; a
    // width of 404 gives 4 columns.
    g.columns = std::max(1, (gridWidth - 4) / kYarnTableCellWidth);
    // Rounds up, so 9 files in 4 columns need 3 rows; no files still gives one row.
    g.rows = files > 0 ? (files - 1) / g.columns + 1 : 1;
    return g;
}

int yarnTableStatusPanelWidth(int statusBarWidth) {
    // A 850-pixel bar gives (850 - 150) / 7 = 100.
    return std::max(0, (statusBarWidth - 150) / 7);
}

std::array<std::string, 7> yarnTableStatus(const TYarnData& d) {
    return {d.fileName,
            std::to_string(d.totalCount) + " " + countUnitName(countUnitIndex(d.countUnit)),
            d.twistDirection == 1 ? "Z Twist" : "S Twist",
            std::to_string(int(d.componentCount)) + " Twist Yarn",
            std::to_string(std::abs(int64_t(d.tpi))) + " TPI",
            d.dyed ? "Dyed" : "Not Dyed",
            std::to_string(d.colorTotal) + " Colors"};
}

std::vector<TYarnData> readYarnFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    // A directory error stops the listing, keeping the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == kYarnDesignExtension && it->is_regular_file(ec)) files.push_back(p.string());
    }
    std::sort(files.begin(), files.end());
    std::vector<TYarnData> out;
    for (const std::string& f : files) {
        TYarnData d;
        if (readYarnDesign(d, f) == ReadStatus::Ok) out.push_back(std::move(d));
    }
    return out;
}

std::string yarnFolderForEntry(const std::string& current, const std::string& entry) {
    // Any substring match, not only a final path part, returns the current folder unchanged.
    if (current.find(entry) != std::string::npos) return current;
    return (std::filesystem::path(current) / entry).string();
}

std::string yarnRenameTarget(const std::string& typed, const std::vector<std::string>& names) {
    const std::string name = withYarnDesignExtension(typed);
    // The comparison is exact, so names differing only in letter case still count as different.
    if (std::find(names.begin(), names.end(), name) != names.end()) return {};
    return name;
}

} // namespace kentra
