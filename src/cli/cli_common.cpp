/*
 * Builds an option table from a command's usage text and parses the command's arguments against
 * it. optionsOfUsage sorts the option names in the synopsis into valued options and flags. Args
 * classifies every word once in its constructor; the command then takes its options with flag,
 * option or intOption, and only afterwards calls positionals, which reports any option left
 * untaken. Args keeps only the first error, so a command takes everything and checks hasError
 * once. The other helpers read text arguments, choose a picture format and print the one-line
 * messages whose results are exit codes.
 */
#include "cli/cli_common.h"

#include "core/imaging/image_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace kentra::cli {

namespace {

// A lone "-" is not an option, so it stays a positional (standard input).
bool isOptionWord(const std::string& w) {
    return w.size() > 1 && w[0] == '-';
}

// The words of one usage line up to the first gap of two blanks.
void usageWords(const std::string& line, std::vector<std::string>& out) {
    // Example: "info FILE [--json]  Print it" gives info, FILE and [--json]; the second blank
    // after "[--json]" stops the loop.
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size()) {
        size_t end = line.find(' ', i);
        if (end == std::string::npos) end = line.size();
        out.push_back(line.substr(i, end - i));
        if (end + 1 < line.size() && line[end + 1] == ' ') break; // the description begins
        i = end + 1;
    }
}

std::string commandName;

} // namespace

OptionSpec optionsOfUsage(const std::string& synopsis) {
    std::vector<std::string> words;
    std::istringstream lines(synopsis);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(' ');
        // The first line always counts; a later line counts only if it begins with "[" or "-", and
        // a blank line ends the usage.
        if (!first && (start == std::string::npos || (line[start] != '[' && line[start] != '-'))) break;
        usageWords(line, words);
        first = false;
    }
    OptionSpec spec;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        // A word closed by "]" ends its bracket, so "[--json]" is a flag, while "[--zoom" before
        // "N]" is valued.
        const bool closed = !w.empty() && w.back() == ']';
        w.erase(0, w.find_first_not_of('['));
        while (!w.empty() && w.back() == ']') w.pop_back();
        if (!isOptionWord(w)) continue;
        // The next word is a placeholder unless it opens an option or a bracket, so
        // "--formula|--optimize [--json]" makes both names flags.
        const bool valued =
            !closed && i + 1 < words.size() && words[i + 1][0] != '[' && words[i + 1][0] != '-';
        std::istringstream names(w);
        std::string name;
        while (std::getline(names, name, '|')) {
            if (isOptionWord(name)) (valued ? spec.valued : spec.flags).insert(name);
        }
    }
    return spec;
}

// Only the table's valued options take their next word here; options the table does not name stay
// Other and find a value when option() asks for them.
Args::Args(std::vector<std::string> words, OptionSpec spec) {
    bool ended = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        Word word;
        word.raw = w;
        word.afterEnd = ended;
        if (ended || !isOptionWord(w)) {
            word.text = w;
            words_.push_back(std::move(word));
            continue;
        }
        // Only the first "--" ends the options; a later one falls into the branch above and
        // becomes a positional.
        if (w == "--") {
            ended = true;
            continue;
        }
        word.text = w;
        // Only words beginning with "--" split at "=": "--zoom=2" is --zoom with value 2, but
        // "-o=x" stays one name.
        const size_t eq = w.rfind("--", 0) == 0 ? w.find('=') : std::string::npos;
        if (eq != std::string::npos) {
            word.text = w.substr(0, eq);
            word.value = w.substr(eq + 1);
            word.inlineValue = true;
        }
        if (spec.valued.count(word.text)) {
            word.kind = Kind::Valued;
            if (!word.inlineValue) {
                if (i + 1 >= words.size()) {
                    fail(word.text + " needs a value");
                    continue;
                }
                // The next word is taken whatever it is, even "--" or an option word, so "--mode1
                // -3" reads -3 as the value.
                word.value = words[++i];
            }
        } else if (spec.flags.count(word.text)) {
            word.kind = Kind::Flag;
            if (word.inlineValue) fail(word.text + " takes no value");
        } else if (!word.inlineValue && (word.text == "--help" || word.text == "-h")) {
            help_ = true;
            continue;
        } else {
            word.kind = Kind::Other;
        }
        words_.push_back(std::move(word));
    }
}

void Args::fail(const std::string& message) {
    if (error_.empty()) error_ = message;
}

// Every untaken occurrence is taken, so a repeated flag is accepted; a Valued word of this name is
// left for positionals() to report.
bool Args::flag(const std::string& name) {
    bool found = false;
    for (Word& w : words_) {
        if (w.taken || w.text != name) continue;
        if (w.kind == Kind::Flag || (w.kind == Kind::Other && !w.inlineValue)) {
            w.taken = true;
            found = true;
        } else if (w.kind == Kind::Other) {
            w.taken = true;
            fail(name + " takes no value");
        }
    }
    return found;
}

std::optional<std::string> Args::option(const std::string& name) {
    std::optional<std::string> value;
    for (size_t i = 0; i < words_.size(); ++i) {
        Word& w = words_[i];
        if (w.taken || w.text != name || w.kind == Kind::Positional || w.kind == Kind::Flag) continue;
        w.taken = true;
        if (w.kind == Kind::Valued || w.inlineValue) {
            value = w.value;
            continue;
        }
        // An option the usage does not name: its value is the next word, whatever it is.
        if (i + 1 >= words_.size() || words_[i + 1].taken || words_[i + 1].afterEnd) {
            fail(name + " needs a value");
            return std::nullopt;
        }
        Word& next = words_[i + 1];
        next.taken = true;
        value = next.raw;
    }
    return value;
}

// from_chars must use the whole text and fit an int, so "3x", " 3" and "+3" fail with the range
// message; an absent option is no error.
std::optional<int> Args::intOption(const std::string& name, int lo, int hi) {
    auto v = option(name);
    if (!v) return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || end != v->data() + v->size() || n < lo || n > hi) {
        fail(name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return std::nullopt;
    }
    return n;
}

// Any non-positional word still untaken, even a flag the table names but the command never asked
// for, becomes "unknown option", so this call comes last.
std::vector<std::string> Args::positionals() {
    std::vector<std::string> out;
    for (Word& w : words_) {
        if (w.taken) continue;
        if (w.kind == Kind::Positional)
            out.push_back(w.text);
        else
            fail("unknown option " + w.text);
    }
    return out;
}

// Literal text is returned untrimmed, and "@" alone is literal text.
bool readTextArgument(const std::string& word, std::string& text, std::string& error) {
    if (word == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            error = "standard input cannot be read";
            return false;
        }
    } else if (word.size() > 1 && word[0] == '@') {
        std::ifstream in(word.substr(1), std::ios::binary);
        if (!in) {
            error = word.substr(1) + ": cannot be opened";
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            error = word.substr(1) + ": read error";
            return false;
        }
    } else {
        text = word;
        return true;
    }
    // "echo TEXT |" and editors end the text with a line break the text itself does not have.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Dropping "\n" before "\r" removes a whole "\r\n": "abc\r\n" becomes "abc", while "abc\n\n"
    // keeps one "\n".
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

void setCommandName(const std::string& name) {
    commandName = name;
}

// The extension follows the last dot and is lower-cased, so "OUT.JPG" is a JPEG; on failure code
// is left untouched and quality is 0.
bool pictureFormatOf(const std::string& path, int& code, int& quality) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    quality = 0;
    if (ext == "png")
        code = kFormatPng;
    else if (ext == "bmp")
        code = kFormatBmp;
    else if (ext == "jpg" || ext == "jpeg") {
        code = kFormatJpeg;
        quality = 2; // the encoder's best quality
    } else
        return false;
    return true;
}

// The hint names the command set by setCommandName, or only the program when none was set.
int usageError(const std::string& message) {
    const std::string help =
        commandName.empty() ? "kentra-cli --help" : "kentra-cli " + commandName + " --help";
    std::fprintf(stderr, "kentra-cli: %s (see %s)\n", message.c_str(), help.c_str());
    return Usage;
}

int fileError(const std::string& path, const std::string& message) {
    std::fprintf(stderr, "kentra-cli: %s: %s\n", path.c_str(), message.c_str());
    return BadFile;
}

std::optional<BarNaming> barNamingWord(const std::string& word) {
    if (word == "layer") return BarNaming::Layer;
    if (word == "gb") return BarNaming::GuideBar;
    return std::nullopt;
}

std::optional<SpandexEffect> spandexEffectWord(const std::string& word) {
    if (word == "none") return SpandexEffect::None;
    if (word == "solid") return SpandexEffect::Solid;
    if (word == "wave") return SpandexEffect::Wave;
    return std::nullopt;
}

} // namespace kentra::cli
