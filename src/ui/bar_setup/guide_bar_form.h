#pragma once
// The guide bar window: threading runs and the run-in of every course of the current bar, the
// repeat width, and the per-bar settings that travel with the design.
#include "core/settings/string_table.h"
#include "core/simulation/tricot.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace kentra {
class Vel;
}

class TGuideBar_F : public QDialog {
    Q_OBJECT
public:
    explicit TGuideBar_F(QWidget* parent = nullptr);
    ~TGuideBar_F() override;

    // A repeat width above this is refused.
    static constexpr int64_t kMaxRepeatWidth = 10066325;

    kentra::TStringTable GuideBarTable;
    QLabel* lbBar = nullptr;
    QTabWidget* pcGuideBar = nullptr;
    QWidget* tsThreading = nullptr;
    QWidget* tsCourse = nullptr;

    // Threading page.
    QTableWidget* sgThreading = nullptr;
    QLineEdit* edThreadingInput = nullptr;
    QLabel* lbShift = nullptr;
    QLineEdit* edShift = nullptr;
    QGroupBox* gbRepeat = nullptr;
    QRadioButton* rbOptimization = nullptr;
    QRadioButton* rbManual = nullptr;
    QLineEdit* edCompleteNeedle = nullptr;
    QLabel* lbDescription = nullptr;
    QLineEdit* edInOutDescription = nullptr;
    QPushButton* btExcute = nullptr;
    QPushButton* btYarnList = nullptr;
    QMenu* ThreadingPopupMenu = nullptr;
    QAction* pmAdd = nullptr;
    QAction* pmDelete = nullptr;
    QAction* pmRepeat = nullptr;

    // Course page.
    QTableWidget* sgCourse = nullptr;
    QLineEdit* edCourseStart = nullptr;
    QLineEdit* edCourseEnd = nullptr;
    QComboBox* cbbData = nullptr;
    QLineEdit* edCourseInput = nullptr;
    QLabel* lbCourseStart = nullptr;
    QLabel* lbCourseEnd = nullptr;
    QLabel* lbCourseInput = nullptr;
    QPushButton* btDefault = nullptr;
    QPushButton* btFormula = nullptr;
    QPushButton* btOptimization = nullptr;
    QGroupBox* rgFormula = nullptr;
    std::array<QRadioButton*, 3> rbFormula{}; // d1, d2, d3
    QCheckBox* cbNoTension = nullptr;
    QCheckBox* cbBrightness = nullptr;

    // Reloads the per-bar controls (bar change, New, Open) and both grids.
    void RefreshBarControls();
    void RefreshGrids();
    void RefreshOptimizationCaption();

    void edThreadingInputEnter();
    void sgThreadingClick(int row, int column);
    void pmAddClick();
    void pmDeleteClick();
    void pmRepeatClick();
    // The repeat of the selected runs with a count already given; false when refused.
    bool repeatSelectedRuns(int count);
    void edCourseInputEnter();
    void sgCourseClick(int row, int column);
    void courseHeaderClick(int column);
    void btDefaultClick();
    void btFormulaClick();
    void btOptimizationClick();
    void edShiftEnter();
    void edCompleteNeedleEnter();
    void edInOutDescriptionEnter();
    void btExcuteClick();
    // The window command of the main window: minimised -> normal, visible -> hidden, hidden -> shown.
    void toggleWindow();

    // The repeat width when the current bar's threading grows by extra needles; above
    // kMaxRepeatWidth (or for a negative length) the answer is kMaxRepeatWidth + 1.
    int64_t repeatWidthWith(int64_t extra) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    kentra::Vel* bar() const;
    int barIndex() const;
    std::vector<int> selectedRows(QTableWidget* grid) const;
    void outOfBound();
    void setCell(QTableWidget* grid, int row, int column, const QString& text);
    void moveCell(QTableWidget* grid, int fixedColumns, int key);

    int lastThreadingRow_ = 0;
    bool loading_ = false;
};

extern TGuideBar_F* GuideBar_F;
