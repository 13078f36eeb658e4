#pragma once
// Shared pieces of the kentra-cli commands: exit codes, argument cursor, messages.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kentra::cli {

enum Exit { Success = 0, Usage = 1, BadFile = 2 };

// Parses the arguments after the noun and verb: positionals, flags and --key value options.
class Args {
public:
    Args(std::vector<std::string> words) : words_(std::move(words)) {}

    // Takes a flag such as "--json"; true when it was present.
    bool flag(const std::string& name);
    // Takes an option with a value ("--bars 4" or "--bars=4"). An option given without a value
    // is a usage error, reported through error().
    std::optional<std::string> option(const std::string& name);
    // Takes an integer option within [lo, hi]; out of range or not a number is a usage error.
    std::optional<int> intOption(const std::string& name, int lo, int hi);
    // What is left once the options are taken; any left "--x" is a usage error.
    std::vector<std::string> positionals();

    bool hasError() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    std::vector<std::string> words_;
    std::string error_;
};

int usageError(const std::string& message);
// Format code and quality factor of an output picture by its extension (.png, .bmp, .jpg).
bool pictureFormatOf(const std::string& path, int& code, int& quality);
int fileError(const std::string& path, const std::string& message);

} // namespace kentra::cli
