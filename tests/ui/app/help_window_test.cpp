// The user guide in the help window: reached by F1, the Help menu entry and the about box, found
// beside the program as an installation keeps it, and its links to headings work.
#include "core/settings/user_guide.h"
#include "support/test_paths.h"
#include "ui/app/about_box.h"
#include "ui/app/help_window.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/ui_test_env.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace kentra;
using namespace kentra::test;

namespace {

// The first "# " line of the guide in the source tree: what the window must show first.
QString guideTitle() {
    std::ifstream in(sourceDir() + "/docs/user-guide.md");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("# ", 0) == 0) return QString::fromStdString(line.substr(2));
    return {};
}

QString firstHeading(const THelpWindow& w) {
    for (QTextBlock b = w.tbGuide->document()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() > 0) return b.text();
    return {};
}

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
    }
    void TearDown() override {
        if (ui::helpWindow()) ui::helpWindow()->close();
        ui::destroyWindows();
    }
};

TEST_F(HelpWindowTest, F1OpensTheGuideAtItsFirstHeading) {
    // The test program lies one folder below the build like bin/, so it finds the guide where an
    // installation keeps it, relative to its own folder.
    ASSERT_FALSE(THelpWindow::guideFile().isEmpty()) << "no guide beside " << documentationDirectory(".");
    const QString title = guideTitle();
    ASSERT_FALSE(title.isEmpty());
    Main->show();
    QApplication::setActiveWindow(Main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    QTest::keyClick(Main->edBar, Qt::Key_F1);
    THelpWindow* help = ui::helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(firstHeading(*help), title);
    // Every picture the guide names is there to be shown.
    int pictures = 0;
    for (QTextBlock b = help->tbGuide->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                const QVariant image = help->tbGuide->loadResource(QTextDocument::ImageResource, QUrl(name));
                EXPECT_TRUE(image.isValid()) << name.toStdString();
                // Wide pictures come scaled to the page.
                if (image.typeId() == QMetaType::QImage)
                    EXPECT_LE(image.value<QImage>().width(), ui::GuideBrowser::kMaxPictureWidth);
                ++pictures;
            }
    EXPECT_GT(pictures, 5);

    // Closed, the Help entry shows the same window again.
    help->sbClose->click();
    EXPECT_FALSE(help->isVisible());
    Main->findChild<QAction*>(QStringLiteral("Help1"))->trigger();
    EXPECT_EQ(ui::helpWindow(), help);
    EXPECT_TRUE(help->isVisible());
}

TEST_F(HelpWindowTest, LinksGoToHeadingsAndToTheOtherGuides) {
    Main->findChild<QAction*>(QStringLiteral("Help1"))->trigger();
    THelpWindow* help = ui::helpWindow();
    ASSERT_NE(help, nullptr);
    help->resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(ui::GuideBrowser::headingName(QStringLiteral("Glossary")), QStringLiteral("glossary"));
    EXPECT_EQ(ui::GuideBrowser::headingName(QStringLiteral("1. A first design: a two-bar locknit")),
              QStringLiteral("1-a-first-design-a-two-bar-locknit"));
    help->tbGuide->setSource(QUrl(QStringLiteral("#glossary")));
    QApplication::processEvents();
    const int atGlossary = help->tbGuide->verticalScrollBar()->value();
    EXPECT_GT(atGlossary, 0);
    EXPECT_EQ(firstHeading(*help), guideTitle()); // the same page, not read again
    // Another guide of the folder opens as Markdown; Back returns to this one.
    help->tbGuide->setSource(QUrl(QStringLiteral("cli.md")));
    EXPECT_EQ(firstHeading(*help), QStringLiteral("kentra-cli reference"));
    help->sbBack->click();
    EXPECT_EQ(firstHeading(*help), guideTitle());
    EXPECT_FALSE(help->tbGuide->scrollToHeading(QStringLiteral("no-such-heading")));
}

TEST_F(HelpWindowTest, TheAboutBoxLeadsToTheGuideAndKeepsItsOwnPlace) {
    EXPECT_TRUE(Main->About1->shortcut().isEmpty());
    // The about box is modal: press its button once it shows.
    QTimer::singleShot(0, AboutBox, [] { AboutBox->sbUserGuide->click(); });
    Main->About1->trigger();
    EXPECT_FALSE(AboutBox->isVisible());
    ASSERT_NE(ui::helpWindow(), nullptr);
    EXPECT_TRUE(ui::helpWindow()->isVisible());
}

} // namespace
