// The program among the desktop's applications: designs named on its command line or dropped on
// its main window, and the desktop's list of recently used files.
#include "ui/app/desktop_integration.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/ui_test_env.h"

#include "support/test_paths.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// Reads the desktop's recently-used.xbel under XDG_DATA_HOME as one string, so tests can search it
// for an entry.
std::string recentList() {
    std::ifstream in(std::string(std::getenv("XDG_DATA_HOME")) + "/recently-used.xbel");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(DesktopIntegration, DesignNamedOnTheCommandLine) {
    // The first argument not starting with a dash is the design, "--" lets a dash-led name
    // through, a file URL becomes its decoded local path, and options alone give an empty string.
    EXPECT_EQ(ui::designArgument({"a.trc"}), "a.trc");
    EXPECT_EQ(ui::designArgument({"--unknown", "a.trc", "b.trc"}), "a.trc");
    EXPECT_EQ(ui::designArgument({"--", "-odd name.trc"}), "-odd name.trc");
    EXPECT_EQ(ui::designArgument({"file:///d/My%20Design.trc"}), "/d/My Design.trc");
    EXPECT_EQ(ui::designArgument({"-x"}), "");
}

TEST(DesktopIntegration, DroppedDesignOpensAndJoinsTheDesktopsRecentFiles) {
    test::resetSettings();
    ui::createWindows();
    const fs::path design = fs::path(test::scratchDir()) / "Dropped Design.TRC";
    // The uppercase .TRC extension and the space in the name check that drops are not limited to
    // lowercase, plain names.
    fs::copy_file(test::examplesDir() + "/satin_3bar.trc", design, fs::copy_options::overwrite_existing);

    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QString::fromStdString(test::examplesDir() + "/../README.md")),
                   QUrl(QStringLiteral("https://example.org/a.trc"))});
    EXPECT_TRUE(ui::droppedDesign(&other).isEmpty()); // neither a design nor a local file
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(design.string()))});
    ASSERT_EQ(ui::droppedDesign(&data), QString::fromStdString(design.string()));

    QDragEnterEvent enterOther(QPoint(100, 100), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main, &enterOther);
    // The main window refuses the drag when the data holds no acceptable design, and accepts it
    // for the design copy.
    EXPECT_FALSE(enterOther.isAccepted());
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Opening can finish after the drop event returns, so the test waits up to 3000 ms for the
    // three bars of the sample.
    EXPECT_TRUE(QTest::qWaitFor([] { return Main->doc.mainData.barCount == 3; }, 3000));
    // The recent-files entry is a file URL with the space encoded as %20.
    EXPECT_NE(recentList().find("file://" + fs::path(test::scratchDir()).string() + "/Dropped%20Design.TRC"),
              std::string::npos)
        << recentList();
    ui::destroyWindows();
    fs::remove(design);
}
