/*
 * Keeps the Reopen list in the registry as ten numbered values and maintains the in-memory list.
 * Reading skips empty values so gaps close up, and writing always sets all ten values in one save
 * so that old entries beyond a shorter list are blanked.
 */
#include "core/settings/recent_files.h"

namespace kentra {

std::vector<std::string> readRecentFiles(const Registry& registry) {
    std::vector<std::string> out;
    for (int i = 0; i < kRecentFileCount; ++i) {
        std::string v = registry.readString(kRegRecentFiles, std::to_string(i));
        // Gaps close: "0" empty and "1" = a reads as {a}.
        if (!v.empty()) out.push_back(std::move(v));
    }
    return out;
}

bool writeRecentFiles(Registry& registry, const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < kRecentFileCount; ++i)
        values.emplace_back(std::to_string(i), size_t(i) < files.size() ? files[size_t(i)] : std::string());
    return registry.writeStrings(kRegRecentFiles, values);
}

void pushRecentFile(std::vector<std::string>& files, const std::string& name) {
    if (name.empty()) return;
    files.insert(files.begin(), name);
    for (size_t i = 1; i < files.size(); ++i) {
        if (files[i] == name) {
            // The name was just inserted at 0, so the search starts at 1 and removes only the
            // older copy: pushing b onto {a, b, c} gives {b, a, c}.
            files.erase(files.begin() + std::ptrdiff_t(i));
            break;
        }
    }
    // Truncation comes after removing the duplicate, so moving an existing name up does not push
    // out the tenth entry.
    if (files.size() > size_t(kRecentFileCount)) files.resize(size_t(kRecentFileCount));
}

} // namespace kentra
