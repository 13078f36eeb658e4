// Saving must be atomic even when the program dies at any moment: the design file on disk is
// always a whole old or a whole new file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/document/design_file.h"
#include "core/io/file_io.h"
#include "design_fixtures.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

Document bigDesign(uint32_t seed) {
    Document d;
    MachineDefaults md;
    md.bar = 6;
    md.course = 5000;
    d.startUp(md);
    for (Vel& bar : d.velLayer->bars)
        for (size_t c = 0; c < bar.laps.size(); ++c) bar.laps[c].first = int32_t((c * seed) % 7);
    // Half the picture under the sanitizers, whose slower memory would stretch the run.
    d.simulationImage = fixtures::fabricPicture(2000, kSanitized ? 1000 : 2000, seed);
    return d;
}

int tempFilesOf(const fs::path& folder, const std::string& name) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string f = e.path().filename().string();
        if (f.rfind("." + name + ".", 0) == 0 && f.size() > 4 && f.compare(f.size() - 4, 4, ".tmp") == 0) ++n;
    }
    return n;
}

} // namespace

TEST(DesignFileAtomicSave, KilledSavesLeaveAWholeFile) {
    // A memory file system when there is one: a kill lands only after a disk sync returns, and
    // syncing 12 MB a hundred times to disk would take far longer than the protocol under test.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / "kentra-kill-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    const fs::path folder = buf.data();
    const std::string path = (folder / "big.trc").string();

    Document docs[2] = {bigDesign(3), bigDesign(5)};
    std::vector<uint8_t> bytes[2];
    for (int i = 0; i < 2; ++i) {
        docs[i].mainData.fileName = path;
        BinWriter w;
        ASSERT_TRUE(writeDesign(docs[i], 0, w));
        bytes[i] = w.buffer();
    }
    ASSERT_NE(bytes[0], bytes[1]);
    ASSERT_TRUE(saveDesign(path, docs[0], 0));

    // A fresh process's save (new memory to touch) sets the range of the kill moments: most
    // kills land inside a save, some after one has finished and flipped the file.
    int64_t childSave = 0;
    for (int i = 0; i < 2; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(saveDesign(path, docs[0], 0) ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        childSave = std::max<int64_t>(childSave, std::chrono::duration_cast<std::chrono::microseconds>(
                                                     std::chrono::steady_clock::now() - t0)
                                                     .count());
    }
    const int64_t window = childSave * 13 / 10;
    const int64_t saveMicros = childSave;

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int64_t> moment(0, window);
    int seen[2] = {0, 0};
    const auto started = std::chrono::steady_clock::now();
    int kills = 0;
    std::vector<uint8_t> onDisk; // reused: fresh memory is slow to touch
    for (; kills < 100; ++kills) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int k = 0;; ++k) saveDesign(path, docs[k % 2], 0);
            ::_exit(0);
        }
        ::usleep(useconds_t(moment(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        ASSERT_EQ(readWholeFile(path, onDisk), ReadStatus::Ok) << kills;
        int which = onDisk == bytes[0] ? 0 : onDisk == bytes[1] ? 1 : -1;
        ASSERT_NE(which, -1) << "kill " << kills << ": the file is neither the old nor the new design";
        ++seen[which];
        // Every few kills the file is also opened as the program would.
        if (kills % 10 == 0) {
            Document back;
            ASSERT_TRUE(openDesignFromMemory(onDisk.data(), onDisk.size(), back, MachineDefaults{}).ok());
            EXPECT_EQ(back.velLayer->bars[5].laps[4999], docs[which].velLayer->bars[5].laps[4999]);
            EXPECT_EQ(0, std::memcmp(back.simulationImage.pixels(), docs[which].simulationImage.pixels(),
                                     back.simulationImage.pixelBytes()));
        }
        // At most the temporary file of the save that was killed; each save clears older ones.
        EXPECT_LE(tempFilesOf(folder, "big.trc"), 1) << kills;
    }
    ASSERT_TRUE(saveDesign(path, docs[0], 0));
    EXPECT_EQ(tempFilesOf(folder, "big.trc"), 0);
    EXPECT_GT(seen[0] + seen[1], 0);
    std::printf("%d kills in %.1f s (save %.0f ms): old/new %d/%d\n", kills,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                saveMicros / 1000.0, seen[0], seen[1]);
    fs::remove_all(folder);
}
