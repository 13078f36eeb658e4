#pragma once
// The capture window: a still picture of a fabric from a camera or a picture file, measured with
// calibrated shapes, or covered with a lattice that is fitted to the loops (by hand or by Auto
// Fit) and on which the current bar's lapping is traced. Every figure comes from core.
#include "core/capture/capture_calibration.h"
#include "core/capture/capture_lattice.h"
#include "core/capture/capture_shapes.h"
#include "core/capture/loop_density.h"
#include "core/document/vel.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/settings/string_table.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class TCaptureForm;

namespace kentra {
class VideoSource;
}

// The picture: shows the drawn picture (or the live camera picture) and passes the mouse on.
class TCaptureImage : public QWidget {
    Q_OBJECT
public:
    TCaptureImage(TCaptureForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    TCaptureForm* form_;
};

// The grid colour circle.
class TColorCircle : public QWidget {
    Q_OBJECT
public:
    TColorCircle(TCaptureForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TCaptureForm* form_;
};

class TCaptureForm : public QWidget {
    Q_OBJECT
public:
    explicit TCaptureForm(QWidget* parent = nullptr);
    ~TCaptureForm() override;

    enum class Tool { Measure, Grid };

    // Button panel.
    QWidget* pnButtons = nullptr;
    QToolButton* sbCapture = nullptr;
    // Loads a picture file: the way in on a machine without a camera.
    QPushButton* sbLoadPicture = nullptr;
    QComboBox* cbCamera = nullptr;
    QComboBox* comboMagnification = nullptr;
    QLabel* lbX = nullptr;
    QToolButton* sbMeasure = nullptr;
    QToolButton* sbGrid = nullptr;
    QWidget* pnMeasure = nullptr;
    QComboBox* comboObjectType = nullptr;
    QToolButton* sbUndo = nullptr;
    QWidget* pnGrid = nullptr;
    QLabel* lbWale = nullptr;
    QLineEdit* edWale = nullptr;
    QLabel* lbCourse = nullptr;
    QLineEdit* edCourse = nullptr;
    QToolButton* sbReset = nullptr;
    QToolButton* sbMove = nullptr;
    QToolButton* sbPath = nullptr;
    QToolButton* sbAutoFit = nullptr;
    TColorCircle* spGridColor = nullptr;
    QLabel* lbSize = nullptr;
    QLineEdit* edSize = nullptr;
    QLabel* lbInfo = nullptr;
    QScrollArea* ImageScrollBox = nullptr;
    TCaptureImage* Image = nullptr;

    QMenu* ImagePopupMenu = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* WholeViewer1 = nullptr;
    QAction* LoadImage1 = nullptr;
    QAction* SaveImage1 = nullptr;
    QAction* Copy1 = nullptr;

    kentra::TStringTable CaptureTable;
    kentra::CaptureCalibration calibration;
    kentra::MeasureSession measure;
    kentra::CaptureLattice lattice;
    std::vector<kentra::CourseLap> lappingCopy;
    kentra::LoopDensity density; // of the last Auto Fit
    uint32_t gridColour = 0x0000FF;
    int pointSize = 5;
    bool imagePresent = false;

    QMdiSubWindow* subWindow() const { return sub_; }
    Tool tool() const { return tool_; }
    bool capturing() const { return capturing_; }
    // The clean picture, and the picture with the shapes or the lattice drawn on it.
    const kentra::TCorvanBitmap& background() const { return background_; }
    const kentra::TCorvanBitmap& picture() const { return picture_; }
    kentra::VideoSource* videoSource() const { return source_.get(); }

    // The chart changed the lapping or the bar: the path follows.
    void RefreshFromChart();
    // Restores the background and draws the shapes or the lattice and path.
    void Redraw();

    // Commands.
    void sbCaptureClick(bool down);
    bool LoadPicture(const QString& path);
    void LoadImage1Click();
    void SaveImage1Click();
    void Copy1Click();
    void WholeViewer1Click();
    void SetMagnification(const QString& text);
    void lbXClick(const QPoint& globalPos);
    void SetTool(Tool t);
    void ObjectTypeChange(int index);
    void sbUndoClick();
    void BuildLattice(bool reset);
    void edWaleEnter();
    void edCourseEnter();
    void sbAutoFitClick();
    void spGridColorPress(const QPoint& globalPos);
    void edSizeEnter();
    // Shows the window (the main window's Capture command toggles it).
    void toggleWindow();
    void showWindow();
    // Cameras plugged in or out: the choice and the capture button follow.
    void RefreshCameras();

    // Mouse on the picture, in picture pixels.
    void ImageMouseDown(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void ImageMouseMove(const QPoint& pos);
    void ImageMouseUp(const QPoint& pos, Qt::MouseButton button);

    // What the live picture shows while capturing.
    const QImage& livePicture() const { return live_; }

    // Choosers instead of the dialogs (tests): the picture to load and the file to save (filter 1
    // bitmap, 2 JPEG), and the grid colour.
    static std::function<bool(QString& path, int& filter)> openChooser;
    static std::function<bool(QString& path, int& filter)> saveChooser;
    static std::function<bool(uint32_t& colour)> colourChooser;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    friend class TCaptureImage;
    void buildControls();
    void buildMenu();
    void applyCaptions();
    void ArrangeControls();
    void placeWindow();
    void enableEditing(bool on);
    void discardDrawing();
    void takePicture(kentra::TCorvanBitmap&& pic);
    void stopCapture(bool takeFrame);
    void grayPicture();
    void ensureSource();
    void showInfo();
    void showDensity();
    void writeVisible(bool visible);
    void relayoutSimulation();
    QSize visibleSize() const;
    kentra::Vel* currentVel();

    QMdiSubWindow* sub_ = nullptr;
    bool placed_ = false;
    bool startShown_ = false;
    bool chartConnected_ = false;
    Tool tool_ = Tool::Measure;
    bool capturing_ = false;
    bool dragging_ = false;
    kentra::LatticeIndex dragIndex_;
    kentra::TCorvanBitmap background_;
    kentra::TCorvanBitmap picture_;
    QImage shown_;
    QImage live_;
    std::unique_ptr<kentra::VideoSource> source_;
};

extern TCaptureForm* CaptureForm;
