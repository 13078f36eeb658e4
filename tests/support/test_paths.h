#pragma once
// Where the tests find their files. The folders are compiled into one small library, so no other
// test object carries an absolute path and the compiler cache can share them between clones.
#include <string>

namespace kentra::test {

std::string sourceDir();   // the checkout
std::string testDataDir(); // tests/data
std::string examplesDir(); // examples/
std::string dataDir();     // data/: what the program directory holds
std::string cliPath();     // the kentra-cli built beside the tests (empty in a core-only build)

} // namespace kentra::test
