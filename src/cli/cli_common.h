#pragma once
// Shared pieces of the kentra-cli commands: exit codes, argument parsing, messages.
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/document/bar_naming.h"
#include "core/simulation/simulation_data.h"

namespace kentra::cli {

enum Exit { Success = 0, Usage = 1, BadFile = 2 };

// The options a command's usage line names: "--bars N", "-o OUT", "--mode1|--el TEXT" take a value
// (the option is followed by a placeholder); "[--json]", "--formula|--optimize [--json]" or an
// option at the end of the usage are flags. The usage runs up to the first gap of two blanks; a
// continuation line counts when its first word begins with "[" or "-".
struct OptionSpec {
    std::set<std::string> valued;
    std::set<std::string> flags;
};
OptionSpec optionsOfUsage(const std::string& synopsis);

// The arguments after the command's name, read in one pass from left to right: an option that
// takes a value takes the next word whatever it begins with ("--mode1 -3", "--name --yes"), or the
// text after "=" ("--zoom=2"); "--" ends the options; "-" is a positional (standard input).
// Options the option table does not name are matched when the command asks for them.
class Args {
public:
    explicit Args(std::vector<std::string> words, OptionSpec spec = {});

    // Takes a flag such as "--json"; true when it was present.
    bool flag(const std::string& name);
    // Takes an option's value; the last one given wins. A missing value is a usage error.
    std::optional<std::string> option(const std::string& name);
    // Takes an integer option within [lo, hi]; out of range or not a number is a usage error.
    std::optional<int> intOption(const std::string& name, int lo, int hi);
    // What is left once the options are taken; an option nobody took is a usage error.
    std::vector<std::string> positionals();

    // "--help" or "-h" was given as an option.
    bool helpAsked() const { return help_; }
    bool hasError() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    enum class Kind { Positional, Flag, Valued, Other };
    struct Word {
        Kind kind = Kind::Positional;
        std::string text;  // the option's name, or the positional itself
        std::string value; // Valued, and Other given as "--name=value"
        std::string raw;   // the word as given
        bool inlineValue = false;
        bool taken = false;
        bool afterEnd = false; // after "--": never an option's value
    };
    void fail(const std::string& message);

    std::vector<Word> words_;
    std::string error_;
    bool help_ = false;
};

// A text argument as given: "-" reads standard input, "@FILE" the file's contents, anything else
// is the text itself. One trailing line break of a read text is dropped. False with a message when
// the input cannot be read.
bool readTextArgument(const std::string& word, std::string& text, std::string& error);

// Names the running command in usage messages ("see kentra-cli COMMAND --help").
void setCommandName(const std::string& name);
// One line on stderr; returns Usage.
int usageError(const std::string& message);
// Format code and quality factor of an output picture by its extension (.png, .bmp, .jpg).
bool pictureFormatOf(const std::string& path, int& code, int& quality);
// One line on stderr; returns BadFile.
int fileError(const std::string& path, const std::string& message);

// The words options take for the design's named choices, mapped in this one place. Empty for a
// word that names none.
std::optional<BarNaming> barNamingWord(const std::string& word);         // layer, gb
std::optional<SpandexEffect> spandexEffectWord(const std::string& word); // none, solid, wave

} // namespace kentra::cli
