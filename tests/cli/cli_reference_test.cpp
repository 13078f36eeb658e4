// docs/cli.md names every command of `kentra-cli --help`, and nothing else, as one of its
// "### `name`" headings.
#include "support/cli_run.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

class CliReference : public kentra::test::CliTest {};

// The command names of the help text: the leading lower-case words of each line under "commands:"
// ("lapping parse --mode1|..." gives "lapping parse").
std::set<std::string> helpCommands(const std::string& help) {
    std::set<std::string> names;
    std::istringstream in(help);
    std::string line;
    bool inCommands = false;
    while (std::getline(in, line)) {
        if (line == "commands:") {
            inCommands = true;
            continue;
        }
        if (!inCommands) continue;
        if (line.empty()) break;
        // Continuation lines of a synopsis are indented further.
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
        std::istringstream words(line);
        std::string word, name;
        while (words >> word && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
            name += (name.empty() ? "" : " ") + word;
        if (!name.empty()) names.insert(name);
    }
    return names;
}

std::set<std::string> documentedCommands(const std::string& text) {
    std::set<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("### `", 0) != 0) continue;
        const size_t end = line.find('`', 5);
        if (end != std::string::npos) names.insert(line.substr(5, end - 5));
    }
    return names;
}

std::string listed(const std::set<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += "\n  " + n;
    return s;
}

TEST_F(CliReference, EveryCommandOfTheHelpHasItsSectionAndNoOther) {
    const kentra::test::CliOutcome help = run({"--help"});
    ASSERT_EQ(help.code, 0);
    const std::set<std::string> commands = helpCommands(help.out);
    // A parse that finds nothing would make the comparison pass on two empty lists.
    ASSERT_GT(commands.size(), 15u) << help.out;
    ASSERT_TRUE(commands.count("lapping parse") && commands.count("info")) << listed(commands);

    const std::string doc = kentra::test::slurp(kentra::test::sourceDir() + "/docs/cli.md");
    ASSERT_FALSE(doc.empty());
    const std::set<std::string> documented = documentedCommands(doc);

    std::set<std::string> undocumented, unknown;
    for (const auto& c : commands)
        if (!documented.count(c)) undocumented.insert(c);
    for (const auto& d : documented)
        if (!commands.count(d)) unknown.insert(d);
    EXPECT_TRUE(undocumented.empty()) << "commands without a section in docs/cli.md:" << listed(undocumented);
    EXPECT_TRUE(unknown.empty()) << "sections of docs/cli.md that kentra-cli --help does not name:"
                                 << listed(unknown);
}

} // namespace
