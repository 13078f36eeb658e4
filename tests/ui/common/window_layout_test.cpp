// Where windows open and whether they can always be reached: kept on the screen, back where they
// were, the design windows brought back after a close, and a hint on every icon button.
#include "ui/app/main_form.h"
#include "ui/app/progress_form.h"
#include "ui/app/startup.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/common/window_keeper.h"
#include "ui/lapping/editor_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/ui_test_env.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

class WindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
    }
    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST(WindowFit, FramesAreMovedAndShrunkOntoTheArea) {
    const QRect area(0, 0, 1000, 800);
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        QRect client;
        bool resizable;
        QRect frame;
    } cases[] = {
        {{100, 100, 300, 200}, true, {96, 70, 308, 234}},  // already inside
        {{900, 100, 300, 200}, true, {692, 70, 308, 234}}, // off the right edge
        {{100, 10, 300, 200}, true, {96, 0, 308, 234}},    // title bar above the top
        {{100, 700, 300, 200}, true, {96, 566, 308, 234}}, // off the bottom
        {{0, 0, 1200, 900}, true, {0, 0, 1000, 800}},      // too large: shrunk
        {{50, 50, 1200, 900}, false, {0, 0, 1208, 934}},   // fixed size: the title bar stays reachable
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::fitFrameInto(c.client, frame, area, c.resizable), c.frame)
            << c.client.x() << "," << c.client.y();
}

TEST(WindowFit, FramesStepAsideFromTheCommandPanelWhenThereIsRoom) {
    const QRect area(0, 0, 1280, 800), panel(1071, 30, 209, 529);
    struct Case {
        QRect frame;
        QSize smallest;
        QRect expected;
    } cases[] = {
        {{900, 100, 300, 200}, {300, 200}, {771, 100, 300, 200}},    // moved left of the panel
        {{100, 100, 300, 200}, {300, 200}, {100, 100, 300, 200}},    // clear already
        {{150, 100, 1100, 200}, {1100, 200}, {150, 559, 1100, 200}}, // too wide for the left: below
        {{150, 100, 1100, 700}, {900, 300}, {0, 100, 1071, 700}},    // narrowed into the room on the left
        {{150, 100, 1100, 300}, {1100, 200}, {150, 559, 1100, 241}}, // lowered into the room below
        {{150, 100, 1100, 700}, {1100, 700}, {150, 100, 1100, 700}}, // no room at all: left as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::clearOf(c.frame, panel, area, c.smallest), c.expected)
            << c.frame.x() << "," << c.frame.height();
    EXPECT_EQ(ui::clearOf({900, 100, 300, 200}, QRect(), area, {300, 200}), QRect(900, 100, 300, 200));
    EXPECT_EQ(ui::centredOver(QSize(200, 100), QRect(0, 0, 1000, 800)), QPoint(399, 349));
}

TEST_F(WindowLayoutTest, WindowsBelongToTheMainWindowAndOpenOverItClearOfThePanel) {
    // Tool windows stay above the main window through their owner, not above every program.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != Progress_F && w->objectName() != QLatin1String("splash")) {
            EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint) << w->objectName().toStdString();
        }
    }

    Main->setGeometry(screenArea().adjusted(10, 40, -10, -10));
    QCoreApplication::processEvents();
    // A dialog nobody placed opens over the main window, not in the screen's corner.
    QDialog dialog(Main);
    dialog.resize(300, 120);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Main->frameGeometry().contains(dialog.frameGeometry().center()));
    EXPECT_NE(dialog.frameGeometry().topLeft(), QPoint(0, 0));
    dialog.hide();

    // A tool window placed on the command panel steps aside.
    const QRect panel(Main->pnCommand->mapToGlobal(QPoint(0, 0)), Main->pnCommand->size());
    EditorForm->move(panel.topLeft());
    EditorForm->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(EditorForm->frameGeometry().intersects(panel));
    EXPECT_TRUE(screenArea().contains(EditorForm->frameGeometry()));
}

TEST_F(WindowLayoutTest, WindowsOpenOnTheScreenAndComeBackWhereTheyWere) {
    const QRect area = screenArea();
    // Placed below the screen's bottom, as the editor and the Mode 3 window used to open.
    EditorForm->move(area.left() + 50, area.bottom() - 20);
    EditorForm->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(EditorForm->frameGeometry())) << area.height();
    // Too tall for the screen: shrunk to fit.
    EditorForm->hide();
    EditorForm->resize(400, area.height() + 300);
    EditorForm->show();
    QCoreApplication::processEvents();
    EXPECT_LE(EditorForm->frameGeometry().height(), area.height());

    // Hidden and shown again: exactly where it was.
    GuideBar_F->show();
    GuideBar_F->move(area.left() + 120, area.top() + 90);
    QCoreApplication::processEvents();
    const QRect at = GuideBar_F->geometry();
    for (int i = 0; i < 3; ++i) {
        Main->InOut1->trigger(); // hide
        Main->InOut1->trigger(); // show
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(GuideBar_F->geometry(), at);

    // Reset window layout brings a window dragged away back onto the screen.
    GuideBar_F->move(area.right() - 10, area.bottom() - 10);
    Main->ResetLayout1->trigger();
    EXPECT_TRUE(area.contains(GuideBar_F->frameGeometry()));
}

TEST_F(WindowLayoutTest, SimulationWindowClosedComesBackAndFollowsTheMainWindow) {
    QMdiSubWindow* frame = SimulationForm->subWindow();
    ASSERT_TRUE(frame);
    frame->showNormal();
    QCoreApplication::processEvents();
    frame->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isMinimized());
    Main->mnWindow->aboutToShow();
    EXPECT_FALSE(Main->Simulation1->isChecked());
    QTest::mouseClick(Main->sbSimulation, Qt::LeftButton);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());

    // Shrunk and enlarged again: the window grows back with the area.
    Main->resize(1300, 860);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int wide = frame->width();
    Main->resize(700, 500);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    Main->resize(1300, 860);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->width(), wide);
}

TEST_F(WindowLayoutTest, EveryIconButtonHasAHint) {
    QStringList bare;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
            // Qt's own buttons (the menu bar's overflow arrow) are left alone.
            if (!b->icon().isNull() && b->text().isEmpty() && b->toolTip().isEmpty() &&
                !b->objectName().startsWith(QLatin1String("qt_")))
                bare << top->objectName() + u'/' + b->objectName();
    EXPECT_TRUE(bare.isEmpty()) << bare.join(u' ').toStdString();
}

} // namespace
