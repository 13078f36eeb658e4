#pragma once
// The simulation window: the simulation settings, the run of the pipeline behind the progress
// window, and the fabric picture with its scroll bars, zoom menu, copy, save and 3D mapping.
#include "core/settings/string_table.h"
#include "core/simulation/run_simulation.h"

#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ProgressPercentage;
class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QScrollBar;
class QThread;
class QTimer;
class QToolButton;

class TSimulationForm : public QWidget {
    Q_OBJECT
public:
    explicit TSimulationForm(QWidget* parent = nullptr);
    ~TSimulationForm() override;

    static constexpr int kGroupWidth = 176;
    static constexpr int kFrameHeight = 44;
    static constexpr int kInfoIconSize = 64;
    static constexpr int kScrollBarSize = 16;

    kentra::TStringTable SimulationTable;

    QFrame* pnFrame = nullptr; // the black frame holding the simulation button
    QToolButton* sbSimulation = nullptr;
    QGroupBox* gbSetting = nullptr;
    QLabel* lbZoom = nullptr;
    QLabel* lbSWidth = nullptr;
    QLabel* lbSCPC = nullptr;
    QLabel* lbFuzz = nullptr;
    QLabel* lbBack = nullptr;
    QLabel* lbBGColor = nullptr;
    QLineEdit* edSZoom = nullptr;
    QLineEdit* edSWidth = nullptr;
    QLineEdit* edSCPC = nullptr;
    QLineEdit* edFuzz = nullptr;
    QCheckBox* cbBack = nullptr;
    QFrame* spBGColor = nullptr;
    QPushButton* sbAdvanced = nullptr;
    QFrame* pnPicture = nullptr; // the picture box
    QLabel* Image = nullptr;     // the visible part of the picture
    QScrollBar* HorzScrollBar = nullptr;
    QScrollBar* VertScrollBar = nullptr;
    QFrame* pnInfo = nullptr;
    QLabel* imInfoIcon = nullptr;
    QLabel* lbInfoName = nullptr;
    QLabel* lbInfoKind = nullptr;

    QMenu* SimulationPopupMenu = nullptr;
    QMenu* mnZoom = nullptr;
    std::array<QAction*, 7> pmsmx{}; // "X 1" .. "X 16"
    QAction* pmsmViewer = nullptr;
    QAction* pmsmToClipBoard = nullptr;
    QAction* pmsmSave = nullptr;
    QAction* pmnoLumetra = nullptr;  // "3D Mapping": shows the 3D view
    QPushButton* btCancel = nullptr; // on the progress window while a run lasts
    QCheckBox* cbLive = nullptr;     // the picture follows every edit

    static constexpr std::array<int, 7> kZoomTenths{10, 12, 15, 20, 40, 80, 160};

    // Operations offered to the other windows.
    bool ApplySettings();
    // Runs the pipeline on a worker thread; true when a new picture was made.
    bool RunSimulation();
    void ShowPicture();
    void ShowSettings();
    void ResetSettings();
    void PlaceWindow();
    void ArrangeControls();
    void RefreshMenu();
    // The question before a design is saved; OK simulates again first.
    void askBeforeSave();

    // Handlers.
    void sbSimulationClick();
    void edSZoomEnter();
    void edSWidthEnter();
    void edSCPCEnter();
    void edFuzzEnter();
    void spBGColorClick();
    void cbBackMouseUp();
    void pmsmxClick(int item);
    void pmsmViewerClick();
    void pmsmToClipBoardClick();
    void pmsmSaveClick();
    void sbAdvancedClick();

    // Writes the picture as BMP (jpeg false) or JPEG; false with "Message" 69 shown on failure.
    bool savePicture(const QString& path, bool jpeg);

    // Shows the window (normal) or minimises it, as the main window's command does.
    void toggleWindow();
    QMdiSubWindow* subWindow() const { return sub_; }

    uint32_t background() const { return background_; }
    void setBackground(uint32_t colour);
    bool running() const { return running_; }
    // Asks the running pipeline to stop; the previous picture stays.
    void cancelRun() { cancel_.store(true); }
    // The seed of the next run; without it each run draws one from the program's generator.
    std::optional<uint64_t> fixedSeed;
    const kentra::SimulationRun& lastRun() const { return lastRun_; }
    kentra::SimulationContext& context() { return context_; }

    // The settings as the edits hold them.
    kentra::SimulationSettingTexts editTexts() const;

    // Live simulation: after an edit settles (liveDelay without another) the picture is made
    // again on a worker, without the progress window; a newer edit cancels a run still going. A
    // design whose run took longer than liveSlowLimit turns Live off until another design comes.
    std::chrono::milliseconds liveDelay{150};
    std::chrono::milliseconds liveSlowLimit{1000};
    bool liveOn() const;
    bool liveRunning() const { return liveWorker_ != nullptr; }
    bool livePending() const;
    // Blocks until the live run going on (if any) has ended and was shown or dropped.
    void waitForLive();
    // The pipeline's own time of the last live run shown.
    std::chrono::nanoseconds lastLiveRunTime{0};
    void cbLiveClick();

signals:
    // A run is about to start on the worker (a cancel asked for now stops it at its first step).
    void runStarted();
    // A live run started on the worker, and one whose picture is now shown.
    void liveStarted();
    void liveShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void applyCaptions();
    void writeTexts(const kentra::SimulationSettingTexts& t);
    kentra::SimulationGeometry geometry() const;
    bool captureVisible() const;
    void warnSettings();
    void copyPicture();
    void onCaption(int caption);
    void onProgress(int percent);
    void designEdited();
    void startLiveRun();
    void finishLiveRun();
    void stopLive();
    void resetLive();

    struct LiveJob;
    QTimer* liveTimer_ = nullptr;
    QThread* liveWorker_ = nullptr;
    std::shared_ptr<LiveJob> liveJob_;
    uint64_t liveSeq_ = 0;
    bool liveAgain_ = false;
    bool liveSetting_ = true;  // Environment.ini
    bool liveTooSlow_ = false; // for the open design
    bool liveStale_ = false;   // edited while the window was out of sight
    int liveThreads_ = 0;
    kentra::SimulationContext liveContext_; // the live worker's, one run at a time

    QMdiSubWindow* sub_ = nullptr;
    uint32_t background_ = 0x808080;
    bool placed_ = false;
    bool running_ = false;
    bool showing_ = false;
    std::atomic<bool> cancel_{false};
    kentra::SimulationContext context_;
    kentra::TCorvanBitmap pending_; // the worker's result before it becomes the shown picture
    kentra::SimulationRun lastRun_;
    std::unique_ptr<ProgressPercentage> progress_;
};

extern TSimulationForm* SimulationForm;
