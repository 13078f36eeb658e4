// Runs the user-interface tests offscreen with a private program directory and configuration.
#include "core/settings/registry.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace kentra::test {

namespace {
// Paths of the temporary tree, set once in main before any test runs and read through the
// accessors below.
std::string g_root;
std::string g_program;
std::string g_scratch;
} // namespace

const std::string& programDir() {
    return g_program;
}
const std::string& scratchDir() {
    return g_scratch;
}

void writeProgramFile(const std::string& name, const std::string& content) {
    // Binary mode writes the content byte for byte and replaces any file of that name.
    std::ofstream(fs::path(g_program) / name, std::ios::binary) << content;
}

void restoreLanguageFiles() {
    // Copies the three language files back over any copies in the program directory.
    for (const char* name : {"English.tdw", "Korean.tdw", "Chinese.tdw"})
        fs::copy_file(fs::path(kentra::test::dataDir()) / name, fs::path(g_program) / name,
                      fs::copy_options::overwrite_existing);
}

void resetSettings() {
    // Removal errors go into the error code and are ignored, because the files may not exist yet.
    std::error_code ec;
    for (const char* name : {"Environment.ini", "Main.ini"}) fs::remove(fs::path(g_program) / name, ec);
    auto& registry = ui::app().registry;
    // Clears recent-file entries 0 to 9 and the default font name from the registry.
    for (int i = 0; i < 10; ++i) registry.eraseValue("Recent Files", std::to_string(i));
    registry.eraseValue("Common", "DefaultFontName");
    restoreLanguageFiles();
}

bool shoot(QWidget* window, const QString& folder, const char* name, bool showFirst) {
    if (showFirst) {
        window->show();
        window->raise();
    }
    // Five rounds of events with 30 ms waits let pending layout and paint finish before the grab.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(30);
    }
    // Returns whether the image file was written.
    return window->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

ScriptedAnswers::ScriptedAnswers() {
    // Each question's text is recorded; answers are given in the order they were pushed, and
    // Cancel once none are left.
    previous_ = ui::setAnswerHook([this](const ui::Question& q) {
        asked_ << q.text;
        if (answers_.empty()) return QMessageBox::Cancel;
        const auto b = answers_.front();
        answers_.pop_front();
        return b;
    });
}

ScriptedAnswers::~ScriptedAnswers() {
    // Puts back the hook that was active at construction, so the newest of nested scripted answers
    // is the one that replies.
    ui::setAnswerHook(previous_);
}

} // namespace kentra::test

int main(int argc, char** argv) {
    using namespace kentra::test;
    char pattern[] = "/tmp/kentra-ui-tests-XXXXXX";
    // mkdtemp replaces the Xs with a unique name and creates the directory; the run stops with
    // code 2 if it cannot.
    if (!mkdtemp(pattern)) return 2;
    g_root = pattern;
    g_program = g_root + "/program";
    g_scratch = g_root + "/scratch";
    fs::create_directories(g_program);
    fs::create_directories(g_scratch);
    fs::create_directories(g_root + "/config");
    for (const char* name : {"English.tdw", "Korean.tdw", "Chinese.tdw", "splash.bmp"})
        fs::copy_file(fs::path(kentra::test::dataDir()) / name, fs::path(g_program) / name);
    // The XDG variables point the configuration, data, state and runtime locations inside the
    // temporary tree, so the user's own ones are left alone.
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (g_root + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", g_root.c_str(), 1);
    // The final 0 keeps any platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // The tests' own program directory, named the way a user would name another one.
    {
        // The registry is opened, written and closed in this scope, before the application starts
        // and reads it.
        kentra::Registry registry;
        registry.openDefault(kentra::systemEnvironment());
        registry.writeString(kentra::kRegCommon, kentra::kRegDefaultDir, g_program);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    kentra::ui::initProgram(g_program);
    // A question no test answers (such as the one before every save) is cancelled instead of
    // waiting for a click that never comes.
    kentra::ui::setAnswerHook([](const kentra::ui::Question&) { return QMessageBox::Cancel; });
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    // The whole temporary tree is removed; errors are ignored and the tests' result code is
    // returned.
    fs::remove_all(g_root, ec);
    return rc;
}
