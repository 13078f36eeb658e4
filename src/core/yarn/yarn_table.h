#pragma once
// The yarn table: a folder of yarn design files shown as thumbnails, its grid layout, the texts
// of its status panels and the name rules of its Save As and Rename.
#include <array>
#include <string>
#include <vector>

#include "core/yarn/yarn_design.h"

namespace kentra {

constexpr int kYarnTableCellWidth = 100;
constexpr int kYarnTableCellHeight = 120;
constexpr int kYarnTableThumbWidth = 96;

struct YarnTableGrid {
    int columns = 1;
    int rows = 1;
};
// Columns and rows of the grid on resize.
YarnTableGrid yarnTableGrid(int gridWidth, int files);
// Width of each of the seven status panels after the first.
int yarnTableStatusPanelWidth(int statusBarWidth);

// The seven status texts of a design under the pointer: file name, total count with its unit,
// twist direction, component count, twist per inch, dyed, colours.
std::array<std::string, 7> yarnTableStatus(const TYarnData& d);

// The designs of every "*.yan" file of a folder that can be read, in file-name order.
std::vector<TYarnData> readYarnFolder(const std::string& folder);

// The folder a double click on a folder-list entry hands out.
std::string yarnFolderForEntry(const std::string& current, const std::string& entry);

// Rename: the new name with the extension rule, or empty when it equals a name in the list.
std::string yarnRenameTarget(const std::string& typed, const std::vector<std::string>& names);

} // namespace kentra
