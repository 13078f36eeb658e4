// The command line's parsing rules, the thumbnail and the upload command, run as the real binary;
// the upload posts to a small HTTP server of the test's own on 127.0.0.1.
#include "support/cli_run.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using kentra::test::cliPath;
using kentra::test::dataDir;
using kentra::test::examplesDir;

namespace {

using Outcome = kentra::test::CliOutcome;
using kentra::test::slurp;

// Writes text as a binary file, replacing any earlier content.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class DesktopCli : public kentra::test::CliTest {
protected:
    // Points the registry's Defaultdir at dir/program so the program folder is the test's own. The
    // upload test then finds its files under program/Upload.
    void SetUp() override {
        CliTest::SetUp();
        fs::create_directories(dir / "config/Kentra");
        // A program folder of the test's own, so uploads are written there.
        fs::create_directories(dir / "program");
        fs::copy_file(dataDir() + "/English.tdw", dir / "program/English.tdw");
        spit(dir / "config/Kentra/registry.ini", "[Common]\nDefaultdir=" + (dir / "program").string() + "\n");
    }
};

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::string& png) {
    // Reads the width and height stored as big-endian 32-bit values at bytes 16 and 20 of the PNG
    // header. Anything shorter than 24 bytes or not marked PNG gives {0, 0}.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        return int((uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
                   uint8_t(png[at + 3]));
    };
    return {be(16), be(20)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

TEST_F(DesktopCli, AnOptionTakesTheNextWordWhateverItBeginsWith) {
    // A text beginning with "-" is the option's value, not an unknown option.
    Outcome negative = run({"lapping", "parse", "--mode2-line", "-1 2", "--courses", "2"});
    EXPECT_EQ(negative.code, 0) << negative.err;
    // The "--name=value" form must give the same result as the value as a separate word.
    Outcome same = run({"lapping", "parse", "--mode2-line=-1 2", "--courses=2"});
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.out, negative.out);

    const Outcome plain = run({"lapping", "parse", "--mode2", "10 12", "--courses", "4"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.out, "1 0\n1 2\n1 0\n1 2\n");
    // Options in any order; "--" ends the options, so a file named like an option is a file.
    spit(dir / "--json", "");
    // After "--", "--json" is a file name; the empty file written above is read and fails as a
    // design with exit 2.
    Outcome ended = run({"info", "--", "--json"}); // the file in the working folder
    EXPECT_EQ(ended.code, 2) << ended.err;         // read as a (broken) design, not taken as the flag
    // Options placed before "--" still apply, so the output is JSON starting with "{".
    Outcome endedName = run({"info", "--json", "--", examplesDir() + "/tricot.trc"});
    EXPECT_EQ(endedName.code, 0) << endedName.err;
    EXPECT_EQ(endedName.out.rfind("{", 0), 0u);
}

TEST_F(DesktopCli, TextsFromAFileOrStandardInput) {
    const Outcome given = run({"lapping", "parse", "--el", "(10 12) * 3 + (23 21) * 1"});
    ASSERT_EQ(given.code, 0) << given.err;
    spit(dir / "el.txt", "(10 12) * 3 + (23 21) * 1\n");
    // "@path" reads the option's value from that file, and "-" reads it from the standard input
    // that run's second argument supplies.
    const Outcome fromFile = run({"lapping", "parse", "--el", "@" + path("el.txt")});
    EXPECT_EQ(fromFile.code, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, given.out);
    const Outcome fromStdin = run({"lapping", "parse", "--el", "-"}, "(10 12) * 3 + (23 21) * 1\n");
    EXPECT_EQ(fromStdin.code, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, given.out);
    // Mode 1 lines come through a file with their line breaks.
    spit(dir / "m1.txt", "1 0\n1 2\n");
    const Outcome lines = run({"lapping", "parse", "--mode1", "@" + path("m1.txt"), "--courses", "2"});
    EXPECT_EQ(lines.code, 0) << lines.err;
    // An unreadable @ file is a file error (2), reported on one line.
    const Outcome missing = run({"lapping", "parse", "--el", "@" + path("none.txt")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

TEST_F(DesktopCli, WrongUsageIsOneLineAndExitOne) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each case must exit 1 with one stderr line containing the quoted text and must print nothing
    // on stdout.
    const Case cases[] = {
        {{"info", "a.trc", "--jsn"}, "unknown option --jsn"},
        {{"lapping", "frob"}, "'lapping' needs one of: lapping parse"},
        {{"new", "x.trc", "--bars"}, "--bars needs a value"},
        {{"lapping", "parse", "--mode2"}, "--mode2 needs a value"},
        {{"info", "a.trc", "--json=yes"}, "--json takes no value"},
        {{"thumbnail", "a.trc", "b.png", "--size", "-5"}, "--size takes a whole number"},
        {{"upload", "a.trc"}, "--url"},
        {{"upload", "a.trc", "--url", "ftp://example.org/x"}, "http"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.code, 1) << c.args[0] << " " << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(DesktopCli, HelpOfOneCommand) {
    // The three forms of asking for one command's help all print the upload usage and exit 0.
    for (auto args : std::vector<std::vector<std::string>>{
             {"upload", "--help"}, {"help", "upload"}, {"upload", "x.trc", "-h"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.rfind("usage: kentra-cli upload FILE --url URL", 0), 0u) << r.out;
    }
    // "--help" as an option's value is that value.
    const Outcome value = run({"lapping", "parse", "--el", "--help"});
    EXPECT_EQ(value.code, 0) << value.err;
    EXPECT_EQ(value.out.find("usage"), std::string::npos);
    const Outcome all = run({"--help"});
    EXPECT_NE(all.out.find("thumbnail FILE OUT.png"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Thumbnail

TEST_F(DesktopCli, ThumbnailFitsTheSizeFromEveryKindOfDesign) {
    // Simulated samples show their fabric; a fresh design has no picture and shows its chart.
    ASSERT_EQ(run({"new", path("fresh.trc"), "--bars", "3"}).code, 0);
    // For a simulated sample and a fresh design, at sizes 64 and 256, the longer side must equal
    // the size and the shorter side must stay positive.
    for (const std::string& design : {examplesDir() + "/locknit.trc", path("fresh.trc")}) {
        for (int size : {64, 256}) {
            const std::string out = path("thumb.png");
            // Removes the output first so a picture left by the previous round cannot pass for
            // this one.
            fs::remove(out);
            const Outcome r = run({"thumbnail", design, out, "--size", std::to_string(size)});
            ASSERT_EQ(r.code, 0) << design << ": " << r.err;
            const auto [w, h] = pngSize(slurp(out));
            EXPECT_EQ(std::max(w, h), size) << design;
            EXPECT_GT(std::min(w, h), 0);
        }
    }
    // File managers may name the output without an extension: it is still a PNG.
    ASSERT_EQ(run({"thumbnail", examplesDir() + "/tricot.trc", path("tmp-output")}).code, 0);
    EXPECT_EQ(pngSize(slurp(path("tmp-output"))).first > 0, true);
    // A four-byte design fails with exit 2 and must not create the output picture.
    spit(dir / "broken.trc", std::string("\x66\0\0\0", 4));
    const Outcome broken = run({"thumbnail", path("broken.trc"), path("b.png")});
    EXPECT_EQ(broken.code, 2);
    EXPECT_FALSE(fs::exists(path("b.png")));
}

// ---------------------------------------------------------------------------------------------
// Upload against a local server

namespace {

// One-connection HTTP server on 127.0.0.1: answers with the given status, or never when status
// is 0. Keeps what it received.
class LocalServer {
public:
    // The address has port 0, so the system picks a free port, which getsockname then reads. On
    // any failure port_ stays 0 and no thread starts, which the tests check.
    explicit LocalServer(int status) : status_(status) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting down and closing the listening socket wakes a thread still blocked in accept, and
    // stop_ ends the silent wait, so the join can return.
    ~LocalServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/design_data/upload"; }
    std::string received() {
        // For answering servers the join makes request_ complete before it is read. A silent
        // server's thread only ends in the destructor, so it is not joined here.
        if (thread_.joinable() && status_ != 0) thread_.join();
        return request_;
    }

private:
    void serve() {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string req;
        char buf[65536];
        size_t need = std::string::npos;
        // need stays npos until the header end is seen, then becomes the header length plus
        // Content-Length. For example, a header ending at 120 with length 500 gives 124 + 500 =
        // 624 bytes.
        while (req.size() < need) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, size_t(n));
            const size_t end = req.find("\r\n\r\n");
            if (need == std::string::npos && end != std::string::npos) {
                const size_t cl = req.find("Content-Length: ");
                need = end + 4 + (cl == std::string::npos ? 0 : std::stoul(req.substr(cl + 16)));
            }
        }
        request_ = req;
        // Any status but 200 is sent with the text "Internal Server Error", followed by a two-byte
        // body. MSG_NOSIGNAL keeps a client that has gone away from raising SIGPIPE.
        if (status_ != 0) {
            const std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                                       (status_ == 200 ? " OK" : " Internal Server Error") +
                                       "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        } else {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(c);
    }

    // 0 means the request is read but never answered.
    int status_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::string request_;
    std::thread thread_;
};

} // namespace

TEST_F(DesktopCli, UploadPostsTheSummaryAndBothPictures) {
    LocalServer server(200);
    ASSERT_GT(server.port(), 0);
    // --yes skips the confirmation question, so nothing is read from standard input.
    const Outcome r = run({"upload", examplesDir() + "/tricot.trc", "--url", server.url(), "--yes"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string req = server.received();
    EXPECT_EQ(req.rfind("POST /design_data/upload HTTP/1.1", 0), 0u) << req.substr(0, 200);
    EXPECT_NE(req.find("multipart/form-data; boundary="), std::string::npos);
    // The multipart body must carry the project, design and simulation parts in that order.
    const size_t project = req.find("name=\"project\""), design = req.find("name=\"design\""),
                 simulation = req.find("name=\"simulation\"");
    ASSERT_NE(project, std::string::npos);
    ASSERT_NE(design, std::string::npos);
    ASSERT_NE(simulation, std::string::npos);
    EXPECT_LT(project, design);
    EXPECT_LT(design, simulation);
    EXPECT_NE(req.find("<project name="), std::string::npos);
    // The files stay in the program folder's upload folder, named as the File menu names them.
    const std::string name = fs::path(r.out.substr(9, r.out.find(' ', 9) - 9)).string();
    ASSERT_FALSE(name.empty()) << r.out;
    const fs::path folder = dir / "program/Upload" / name;
    for (const std::string& f : {name + ".xml", name + "_design.jpg", name + "_simulation.jpg"})
        EXPECT_TRUE(fs::is_regular_file(folder / f)) << f;
}

TEST_F(DesktopCli, UploadFailuresExitTwoWithTheReason) {
    const std::string design = examplesDir() + "/tricot.trc";
    {
        LocalServer server(500);
        const Outcome r = run({"upload", design, "--url", server.url(), "--yes", "--name", "ERR"});
        EXPECT_EQ(r.code, 2);
        // A server error exits 2 and reports the status in a single line.
        EXPECT_NE(r.err.find("500"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    {
        LocalServer silent(0);
        const auto start = std::chrono::steady_clock::now();
        // With a one-second timeout against the silent server the run must fail as unanswered,
        // well before 20 seconds.
        const Outcome r = run({"upload", design, "--url", silent.url(), "--yes", "--timeout", "1"});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("did not answer"), std::string::npos) << r.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    int port = 0;
    {
        // Once this scope ends nothing listens on the port, so the next upload is refused.
        LocalServer closed(200); // a port that was just free, then no longer listened on
        port = closed.port();
    }
    const Outcome refused =
        run({"upload", design, "--url", "http://127.0.0.1:" + std::to_string(port) + "/up", "--yes"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("refused"), std::string::npos) << refused.err;

    // Without --yes the terminal is asked; anything but yes sends nothing.
    LocalServer unused(200);
    // Without --yes, the "n" on standard input declines. The prompt names the upload, exit is 2,
    // and no upload folder is created.
    const Outcome declined = run({"upload", design, "--url", unused.url(), "--name", "NOPE"}, "n\n");
    EXPECT_EQ(declined.code, 2);
    EXPECT_NE(declined.err.find("Upload NOPE to"), std::string::npos) << declined.err;
    EXPECT_FALSE(fs::exists(dir / "program/Upload/NOPE"));
}
