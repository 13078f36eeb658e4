// kentra-cli: headless commands over the same core as the desktop program.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "kentra/program_version.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kentra::cli;

namespace {

// synopsis: the usage, then the description after a gap of two blanks or on an indented line.
// The usage is also the command's option table: an option followed by a placeholder ("--bars N")
// takes a value, a flag stands in brackets of its own or last ("[--json]").
struct Command {
    // The command's handler: it takes the parsed arguments and returns the process exit code,
    // which main returns unchanged.
    std::function<int(Args)> run;
    const char* synopsis;
};

// The table is built once, on the first call, and shared by help and lookup. Being a std::map, it
// is ordered by name, so help lists the commands alphabetically and a group's members sit next to
// each other ("colour find" before "colour nearest"). Two-word names hold a single space, which is
// how main finds them.
const std::map<std::string, Command>& commands() {
    // Editing a synopsis here changes more than the help text: main passes it to optionsOfUsage,
    // so adding or renaming an option in the text changes which options that command accepts.
    static const std::map<std::string, Command> table = {
        {"info", {designInfo, "info FILE [--json]                  the design as a fresh program opens it"}},
        {"convert",
         {designConvert, "convert IN OUT [--compress]         save any version as the current one"}},
        {"new", {designNew, "new OUT [--bars N] [--courses N]    save a new default design"}},
        {"chart",
         {chartPicture, "chart FILE -o OUT.(png|bmp|jpg) [--zoom 1|2|4] [--background black|gray|white]\n"
                        "                                      the whole lapping chart as a picture"}},
        {"lapping parse",
         {lappingParse, "lapping parse --mode1|--mode2|--mode2-line|--el TEXT [--courses N]\n"
                        "                                      a lapping text as the editors read it"}},
        {"simulate",
         {simulatePicture, "simulate FILE -o OUT.(png|bmp|jpg) [--zoom Z] [--box WxH] [--seed N] [--back]\n"
                           "                  [--fuzz N] [--effect none|solid|wave] [--no-optimize] [--threads N]\n"
                           "                                      the simulated fabric picture"}},
        {"runin",
         {runInValues, "runin FILE --bar N --formula|--optimize [--json]\n"
                       "                                      the computed run-in of every course of a bar"}},
        {"paths",
         {programPathsCommand, "paths [--json]                      the folders and files the program uses"}},
        {"sheet",
         {printSheet, "sheet FILE --style simple|landscape|design|yarn|simulation|image|cost|course|mmrack\n"
                      "                  -o OUT.pdf [--chain 2|3] [--bar 0..6|all] [--shaded] [--lang NAME]\n"
                      "                  [--naming layer|gb]   a printout as an A4 PDF"}},
        {"production",
         {productionFigures, "production FILE --json              yarn uses, greige weight and daily production"}},
        {"cost", {costFigures, "cost FILE [--cost SHEET.cst] --json  every figure of the cost sheet"}},
        {"measure density",
         {measureDensity, "measure density PICTURE [--um-per-dot U] [--json]\n"
                          "                                      wales and courses per cm of a fabric picture"}},
        {"export",
         {designExport, "export FILE.trc -o OUT.ktd [--gb]   the design as a design text (JSON)"}},
        {"import",
         {designImport, "import IN.ktd -o OUT.trc            a design text saved as a design file"}},
        {"check",
         {designCheck, "check FILE [--json] [--shog-range N] [--run-in-tolerance PERCENT]\n"
                       "                                      design checks of a design file or text\n"
                       "                                      (exit 3 when a check finds errors)"}},
        {"palette info",
         {paletteInfo, "palette info FILE --json            the 256 entries of a palette file"}},
        {"yarn info",
         {yarnInfo, "yarn info FILE.(yn|yan) --json      the yarn or yarn design records as read"}},
        {"yarn make",
         {yarnMake, "yarn make FILE.yan -o OUT.(png|bmp) [--seed N] [--geometry]\n"
                    "                                      the yarn picture as the Yarn Maker makes it"}},
        {"thumbnail",
         {thumbnailPicture,
          "thumbnail FILE OUT.png [--size N]   the design's picture for file managers, N pixels\n"
          "                                      on its longer side (default 256)"}},
        {"upload",
         {uploadDesign, "upload FILE --url URL [--name NAME] [--yes] [--timeout S]\n"
                        "                                      send the design summary and pictures as the\n"
                        "                                      File menu's Upload does"}},
        {"model",
         {modelExport, "model FILE -o OUT.glb [--tiles WxH] [--back] | model FILE --lengths [--json]\n"
                       "                                      the yarn-level 3D model as binary glTF, or each\n"
                       "                                      bar's model yarn length beside the run-in formula"}},
        {"colour nearest",
         {colourNearest, "colour nearest COLOUR [--library NAME|all] [--top K] [--json]\n"
                         "                                      the nearest library and book colours by\n"
                         "                                      CIEDE2000 to #RRGGBB or L,a,b"}},
        {"colour find",
         {colourFind, "colour find LIBRARY CODE            the colour of a code (printer, cvstandard,\n"
                      "                                      cvtextile, pt1000, pttextile)"}},
    };
    return table;
}

// Written to stdout when help was asked for and to stderr when no command was given; only the
// stdout case exits with Success.
void printHelp(FILE* to) {
    std::fprintf(to, "usage: kentra-cli COMMAND [ARGS]\n\ncommands:\n");
    // One synopsis per command, in the map's name order; continuation lines are already indented
    // inside the synopsis strings.
    for (const auto& [name, cmd] : commands()) std::fprintf(to, "  %s\n", cmd.synopsis);
    std::fprintf(to,
                 "\nkentra-cli COMMAND --help shows one command. An option's value may begin with \"-\";\n"
                 "--name=value works too, and \"--\" ends the options. A TEXT may be given as @FILE, or\n"
                 "as - to read it from standard input.\n");
    std::fprintf(to, "\nkentra-cli --version prints the version.\n");
    std::fprintf(to, "\nexit codes: 0 success, 1 wrong usage, 2 unreadable or invalid file, 3 check found errors\n");
}

// Prints one command's usage to stdout and always returns Success, so main can return it directly.
// The group listing ignores the return value.
int printCommandHelp(const Command& cmd) {
    std::printf("usage: kentra-cli %s\n", cmd.synopsis);
    return Success;
}

} // namespace

// Turns the words after the program name into one command and its arguments, then runs it. A first
// word of help, --help or -h with nothing after it prints the full help; otherwise the command
// name is resolved, trying a two-word name before a one-word one. Unknown names either list their
// two-word group or fail. A known name is recorded with setCommandName, its Args are built from
// its synopsis, and --help is answered before the command's function runs.
int main(int argc, char** argv) {
    // argv[0] is left out, so words[0] is the first thing the user typed.
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        printHelp(stderr);
        return Usage;
    }
    // --version counts only on its own; "--version x" falls through and fails as an unknown
    // command named "--version".
    if (words[0] == "--version" && words.size() == 1) {
        std::printf("kentra-cli %s\n", kentra::kProgramVersion);
        return Success;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        if (words.size() == 1) {
            printHelp(stdout);
            return Success;
        }
        // "help COMMAND": the same as "COMMAND --help".
        words.erase(words.begin());
        words.push_back("--help");
    }
    std::string name = words[0];
    words.erase(words.begin());
    // Two-word commands ("lapping parse", "palette info") are looked up as one name.
    if (!words.empty() && commands().count(name + " " + words[0])) {
        name += " " + words[0];
        words.erase(words.begin());
    }
    auto it = commands().find(name);
    if (it == commands().end()) {
        // The first word of two-word commands ("lapping") names its group.
        std::string group;
        for (const auto& [known, cmd] : commands()) {
            // rfind at position 0 is a starts-with test. With "colour", both "colour find" and
            // "colour nearest" match and are joined in map order.
            if (known.rfind(name + " ", 0) != 0) continue;
            group += group.empty() ? known : ", " + known;
            // With --help after a group word, each member's usage is printed, one after the other.
            if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) printCommandHelp(cmd);
        }
        // Help for a group is a success. A bare group word, such as "colour", is a usage error
        // naming its members, and a word matching nothing is an unknown command.
        if (!group.empty() && !words.empty() && (words[0] == "--help" || words[0] == "-h")) return Success;
        if (!group.empty()) return usageError("'" + name + "' needs one of: " + group);
        return usageError("unknown command '" + name + "'");
    }
    setCommandName(name);
    // The option table comes from the synopsis text, so arguments are parsed against exactly what
    // help shows.
    Args args(std::move(words), optionsOfUsage(it->second.synopsis));
    // Checked before run, so "COMMAND --help" works even when the command's required arguments are
    // missing.
    if (args.helpAsked()) return printCommandHelp(it->second);
    return it->second.run(std::move(args));
}
