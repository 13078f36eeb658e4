// kentra-cli paths: the folders and files the desktop program uses, found the way it finds them.
#include "cli/commands.h"
#include "core/io/json_writer.h"
#include "core/settings/program_directory.h"
#include "core/settings/registry.h"
#include "core/settings/user_folders.h"

#include <cstdio>
#include <filesystem>

namespace kentra::cli {

// Prints the program directory and the settings, registry, design and upload locations, as JSON or
// as aligned text. Only --json is accepted; any positional argument is a usage error.
int programPathsCommand(Args args) {
    const bool json = args.flag("--json");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (!pos.empty()) return usageError("paths takes no file");

    std::error_code ec;
    // The executable's folder comes from the /proc/self/exe link; if the link cannot be read, the
    // current directory "." is used instead.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string exeDir = ec ? std::string(".") : exe.parent_path().string();
    Registry registry;
    // The registry is opened before resolving, because both the program directory and the user
    // folders are looked up through it.
    registry.openDefault(systemEnvironment());
    const ProgramPaths p =
        programPaths(resolveProgramDirectory(exeDir, registry, systemEnvironment()).path, registry);
    // One table serves both outputs, so JSON keys and text rows always come in the same order. The
    // %-17s pads to the longest name, "programDirectory", plus one space.
    const std::pair<const char*, const std::string*> rows[] = {
        {"programDirectory", &p.programDirectory}, {"settingsFile", &p.settingsFile},
        {"registryFile", &p.registryFile},         {"designFolder", &p.designFolder},
        {"uploadFolder", &p.uploadFolder},
    };
    if (json) {
        JsonWriter j;
        j.beginObject();
        for (const auto& [name, value] : rows) j.key(name).value(*value);
        j.endObject();
        std::printf("%s\n", j.str().c_str());
    } else {
        for (const auto& [name, value] : rows) std::printf("%-17s %s\n", name, value->c_str());
    }
    return Success;
}

} // namespace kentra::cli
