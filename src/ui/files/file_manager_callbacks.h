#pragma once
// The three operations the main window hands to whatever lets the user pick a design file.
#include <functional>
#include <string>

namespace kentra::ui {

struct FileManagerCallbacks {
    // Opens the design at the path (bytes as the file system spells them).
    std::function<void(const std::string& path)> openDesign;
    // A name holding "." unchanged, else with the extension of the kind (0 ".trc").
    std::function<std::string(const std::string& name, int kind)> completeFileName;
    // Saves the design; compression 0 (raw) or 2 (zlib) for the simulation picture.
    std::function<void(const std::string& path, int compression)> saveDesign;
};

} // namespace kentra::ui
