#pragma once
// The lapping chart: point paper with the lapping of the guide bars, edited with the mouse and
// three entry fields; overlap and repeat views, block operations, zoom, copy and save. Its view
// settings live in the document's chart settings, so the design file saves them.
#include "core/lapping/chart_edit.h"
#include "core/lapping/chart_render.h"
#include "core/settings/string_table.h"
#include "ui/rulers/cv_ruler_2d.h"

#include <QRect>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QScrollBar;
class QStatusBar;
class QToolButton;
class TDesignForm;

namespace kentra {
class VelLayer;
class Vel;
} // namespace kentra

// The chart image: shows the rendered band and passes the mouse to the form.
class TChartImage : public QWidget {
    Q_OBJECT
public:
    explicit TChartImage(TDesignForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TDesignForm* form_;
};

class TDesignForm : public QWidget {
    Q_OBJECT
public:
    explicit TDesignForm(QWidget* parent = nullptr);
    ~TDesignForm() override;

    // Structure panel.
    QWidget* pnStructure = nullptr;
    QGroupBox* gbInput = nullptr;
    QLabel* lbY = nullptr;
    QLabel* lbXIn = nullptr;
    QLabel* lbXVia = nullptr;
    QLabel* lbShift = nullptr;
    QLineEdit* edY = nullptr;
    QLineEdit* edXIn = nullptr;
    QLineEdit* edXVia = nullptr;
    QLineEdit* edShift = nullptr;
    QComboBox* cbChartBGColor = nullptr;
    QWidget* ModePanel1 = nullptr;
    QWidget* ModePanel2 = nullptr;
    QGroupBox* gbLayerOverlap = nullptr;
    QGroupBox* gbLayerRepeat = nullptr;
    QGroupBox* gbBarOverlap = nullptr;
    QGroupBox* gbBarRepeat = nullptr;
    std::array<QCheckBox*, 6> cbLayer{};
    std::array<QCheckBox*, 6> cbRepeatLayer{};
    std::array<QCheckBox*, 6> cbBar{};
    std::array<QCheckBox*, 6> cbRepeatBar{};
    QToolButton* sbEnlarge = nullptr;
    QToolButton* sbViewtext = nullptr;

    // Chart box.
    QWidget* ChartBox = nullptr;
    TCvRuler2D* ChartRuler = nullptr;
    TChartImage* ChartImage = nullptr;
    QScrollBar* ChartHScrollBar = nullptr;
    QScrollBar* ChartVScrollBar = nullptr;
    QStatusBar* ChartStatusBar = nullptr;
    QLabel* stChart = nullptr;

    // Popup menu.
    QMenu* ChartPopupMenu = nullptr;
    QMenu* mnZoom = nullptr;
    QAction* Zoom14 = nullptr;
    QAction* Zoom12 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Repeat1 = nullptr;
    QAction* Invert1 = nullptr;
    QAction* LeftShift1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Save1 = nullptr;

    kentra::TStringTable DesignTable;
    kentra::ChartRenderer renderer;
    // While set, overlap-box clicks do not redraw (set while boxes are checked in a row).
    uint8_t batchFlag = 0;

    QMdiSubWindow* subWindow() const { return sub_; }
    int zoom() const { return zoom_; }
    int cellSize() const { return kentra::chartCellSize(zoom_); }
    const kentra::ChartScroll& scroll() const { return scroll_; }

    // The operations other windows call.
    void RedrawChart(bool layout, bool render);
    void SyncBarFlags();
    void ShowThreadingStart();
    // The view settings into the document's chart settings, and back (after a design was read).
    bool WriteChartSettings();
    bool ReadChartSettings();
    // Shows or hides the chart window (the main window's design button and menu item).
    void toggleChart();
    void showChart();

    void SetZoom(int zoom);
    void SetBackground(int index);
    // Menu and popup commands.
    void Repeat1Click();
    void Invert1Click();
    void LeftShift1Click();
    void Undo1Click();
    void Redo1Click();
    void Copy1Click();
    void Save1Click();
    void sbEnlargeClick();
    void sbViewtextClick();
    void ViewZoomClick(int zoom);

    // Mouse on the chart image; positions are on the chart image.
    void ChartMouseDown(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void ChartMouseMove(const QPoint& pos, Qt::KeyboardModifiers mods);
    void ChartMouseUp(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void ChartRulerMouseDown(const QPoint& pos);

    // The picture shown on the chart image (what Copy and Save take).
    QImage shownPicture() const;

    // Chooses the file for Save instead of the dialog (tests): path and filter index 1 or 2.
    static std::function<bool(QString& path, int& filter)> saveChooser;

signals:
    // The chart was redrawn: the guide bar and composition windows repaint when visible.
    void chartRedrawn();
    // The threading start changed here: the guide bar window takes the value.
    void threadingStartChanged(int value);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TChartImage;
    kentra::VelLayer& layer();
    kentra::Vel* currentVel();
    bool currentInRepeatView() const;
    kentra::BarBoxes visibleBoxes() const;
    void loadBoxesFromSettings();
    void layoutChartBox();
    void layoutPass();
    void onVerticalScroll(int pos);
    void onHorizontalScroll(int pos);
    void storeUndo();
    void refreshEditor();
    void afterLappingEdit();
    void applyCaptions();
    void barRefresh();
    void resetEntryFields();
    void edYEnter();
    void edXInEnter();
    void edXViaEnter();
    void edShiftEnter();
    bool readField(QLineEdit* e, int32_t& value);
    bool askNumber(int& n, bool resetText);
    QPoint chartPoint(const QPoint& pos) const;

    QMdiSubWindow* sub_ = nullptr;
    bool placed_ = false;
    QRect placedRect_; // where the chart was put; while it stays there it follows the main window
    void placeChart();
    int zoom_ = 4;
    int background_ = 0;
    kentra::ChartScroll scroll_;
    int laidCell_ = 0;
    int laidCourses_ = 0;
    bool moving_ = false;
};

extern TDesignForm* DesignForm;
