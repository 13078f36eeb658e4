/*
 * Runs kentra-cli in a forked child from a fresh per-test folder, with standard input fed from a
 * file and standard output and error caught in files that the parent reads back after waitpid.
 * SetUp must run before run, since every file and the child's working folder live under dir.
 */
#include "support/cli_run.h"

#include "support/test_paths.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kentra::test {

std::string slurp(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void CliTest::SetUp() {
    // The process id and test name keep parallel test processes and different tests out of each
    // other's folders; leftovers from an earlier run are removed first.
    dir = fs::temp_directory_path() / ("kentra_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
}

void CliTest::TearDown() { fs::remove_all(dir); }

CliOutcome CliTest::run(std::vector<std::string> args, const std::string& input) {
    CliOutcome r;
    const fs::path out = dir / "stdout", err = dir / "stderr", in = dir / "stdin";
    std::ofstream(in, std::ios::binary) << input;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(in.c_str(), "r", stdin) || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            ::_exit(126);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        if (fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN); // stays ignored across exec
            const rlimit lim{fileSizeLimit, fileSizeLimit};
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the process.
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(126);
        }
        // Never the user's own settings; a local server is reached directly.
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        std::vector<char*> argv;
        std::string exe = cliPath();
        argv.push_back(exe.data());
        // args is a by-value copy, so its strings can lend the mutable char pointers that execv
        // takes.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by signal 9, for example, reports 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

} // namespace kentra::test
