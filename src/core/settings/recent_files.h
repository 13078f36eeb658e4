#pragma once
// The Reopen list kept under the registry's "Recent Files" key as values "0" to "9".
#include "core/settings/registry.h"

#include <string>
#include <vector>

namespace kentra {

inline constexpr int kRecentFileCount = 10;

// The non-empty values "0" to "9", in that order.
std::vector<std::string> readRecentFiles(const Registry& registry);
// Writes values "0" to "9": the list's entries, empty strings for the rest.
bool writeRecentFiles(Registry& registry, const std::vector<std::string>& files);
// Puts the name at the top, drops the first older entry with exactly the same text and keeps at
// most ten entries. An empty name leaves the list as it is.
void pushRecentFile(std::vector<std::string>& files, const std::string& name);

} // namespace kentra
