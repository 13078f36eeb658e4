/*
 * Turns the compile-time definitions KENTRA_SOURCE_DIR and KENTRA_CLI_PATH into the test folders;
 * adjacent string literals join each subfolder at compile time.
 */
#include "support/test_paths.h"

namespace kentra::test {

std::string sourceDir() { return KENTRA_SOURCE_DIR; }
std::string testDataDir() { return KENTRA_SOURCE_DIR "/tests/data"; }
std::string examplesDir() { return KENTRA_SOURCE_DIR "/examples"; }
std::string dataDir() { return KENTRA_SOURCE_DIR "/data"; }
std::string cliPath() { return KENTRA_CLI_PATH; }

} // namespace kentra::test
