/*
 * Finds the program directory as the desktop program does. It starts from the executable's folder,
 * or "." when /proc/self/exe cannot be read, and resolves it through the default registry and the
 * system environment.
 */
#include "cli/program_dir.h"

#include "core/settings/program_directory.h"
#include "core/settings/registry.h"
#include "core/settings/user_folders.h"

#include <filesystem>
#include <unistd.h>

namespace kentra::cli {

std::string programDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string exeDir = ec ? std::string(".") : exe.parent_path().string();
    Registry registry;
    registry.openDefault(systemEnvironment());
    return resolveProgramDirectory(exeDir, registry, systemEnvironment()).path;
}

} // namespace kentra::cli
