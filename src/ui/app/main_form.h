#pragma once
// The main window: the multiple-document frame that owns the open design, carries the menus and
// the command panel on its right edge (main commands, basic machine settings, bar selector) and
// routes bar selection and setting changes to the windows that show them.
#include "core/colour/colour_library.h"
#include "core/document/document.h"
#include "core/document/machine_limits.h"
#include "core/document/undo_store.h"
#include "core/settings/string_table.h"
#include "ui/common/design_session.h"
#include "ui/files/file_manager_callbacks.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
namespace kentra::ui {
class WindowKeeper;
}

class TMain : public QMainWindow {
    Q_OBJECT
    // First: doc and undo refer into it.
    std::unique_ptr<kentra::ui::DesignSession> session_;

public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // The open design, held by the session the windows share.
    kentra::ui::DesignSession& session() { return *session_; }
    kentra::Document& doc;
    std::unique_ptr<kentra::undodata>& undo;
    kentra::TStringTable MainTable;
    // The printer colour guide and the four colour libraries of the "color" folder.
    std::unique_ptr<kentra::ColourLibraries> colourLibraries;

    // Command panel.
    static constexpr int kPanelWidth = 209;
    static constexpr int kPanelHeight = 529;
    QMdiArea* MdiArea = nullptr;
    QWidget* pnCommand = nullptr;
    QGroupBox* gbMainMenu = nullptr;
    QToolButton* sbDesign = nullptr;
    QToolButton* sbGuideBar = nullptr;
    QToolButton* sbSimulation = nullptr;
    QToolButton* sbTreatment = nullptr;
    QToolButton* sbCapture = nullptr;
    QToolButton* sbFileManager = nullptr;
    QToolButton* sbPrint = nullptr;
    QToolButton* sbFabric3D = nullptr;
    QGroupBox* gbBasic = nullptr;
    QLabel* lbBar = nullptr;
    QLabel* lbCourse = nullptr;
    QLabel* lbMGauge = nullptr;
    QLabel* lbMCPC = nullptr;
    QLabel* lbMWidth = nullptr;
    QLineEdit* edBar = nullptr;
    QLineEdit* edCourse = nullptr;
    QLineEdit* edMGauge = nullptr;
    QLineEdit* edMCPC = nullptr;
    QLineEdit* edMWidth = nullptr;
    QGroupBox* gbLayer = nullptr;       // "Layer 6" (top) .. "Layer 1" (bottom)
    QGroupBox* gbGB = nullptr;          // "GB 1" (top) .. "GB 6" (bottom)
    std::array<QPushButton*, 6> sbL{};  // sbL[k - 1] is "Layer k"
    std::array<QPushButton*, 6> sbGB{}; // sbGB[k - 1] is "GB k"
    QLabel* stFileName = nullptr;
    // Closes the splash window 2000 ms after start-up.
    QTimer* SplashTimer = nullptr;

    // Menus.
    QMenu* mnFile = nullptr;
    QAction* New1 = nullptr;
    QAction* OpenSave1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QMenu* mnReopen = nullptr;
    QAction* Upload1 = nullptr;
    QAction* ExportText1 = nullptr;
    QAction* ImportText1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* mnWindow = nullptr;
    QAction* Simulation1 = nullptr;
    QAction* Design1 = nullptr;
    QAction* InOut1 = nullptr;
    QAction* Yarn1 = nullptr;
    QAction* YarnMaker1 = nullptr;
    QAction* Treatment1 = nullptr;
    QAction* Capture1 = nullptr;
    QAction* Fabric3D1 = nullptr;
    QAction* ResetLayout1 = nullptr;
    QMenu* mnProduction = nullptr;
    QAction* Property1 = nullptr;
    QAction* Composition1 = nullptr;
    QAction* TotalCost1 = nullptr;
    QMenu* mnTools = nullptr;
    QAction* Testing1 = nullptr;
    QAction* Transfering1 = nullptr;
    QAction* DesignCheck1 = nullptr;
    QAction* Environment1 = nullptr;
    QAction* About1 = nullptr;

    int currentBar() const { return doc.currentBar; }
    // The Reopen list, most recent first.
    QStringList recentFiles() const;

    // Commands.
    void New1Click();
    void OpenSave1Click();
    // Replaces the design by a design text: the close question first, as for New and Open. The
    // imported design has no file of its own.
    void ImportText1Click();
    // Save: under the path the design came from; a new or incompletely read design asks for a
    // name instead. Save As: the file manager ready for a new name.
    void Save1Click();
    void SaveAs1Click();
    // Asks the close question first when the design has changed.
    void ReopenItemClick(const QString& path);
    // Every way of replacing the open design by a file goes through here: the close question
    // when there is something to lose, then the design is read.
    void openDesignAsking(const std::string& path);
    void Environment1Click();
    void ResetLayout1Click();
    void About1Click();

    // Bar selection from the panel: k is the number on the button.
    void sbLClick(int k);
    void sbGBClick(int k);
    // Makes bar index `bar` current; out of range only refreshes the selector.
    void selectBar(int bar);

    // Refreshes.
    void barRefresh();
    void barSelectorRefresh();
    // Shows the bar selector of the naming in force and refreshes the windows that name bars.
    void barNamingChanged();
    void settingsRefresh();
    void fileRefresh();
    void placeCommandPanel();

    // Operations handed to the file manager.
    kentra::ui::FileManagerCallbacks fileManagerCallbacks();
    void openDesign(const std::string& path);
    // A recovery copy as the design of originalPath (empty: never saved), changed until saved.
    // False when the open design was kept.
    bool openRecovered(const std::string& copyPath, const std::string& originalPath);
    void saveDesign(const std::string& path, int compression);
    static std::string completeFileName(const std::string& name, int kind);

    // Change tracking: whether the design differs from what was last opened, saved or made new.
    // A design read only in part counts as changed until it is saved.
    bool isModified() const;
    // Shows the state in the title bar.
    void updateModifiedMark();
    // The path the design was last opened from or saved to; empty for a new design.
    const std::string& currentPath() const { return currentPath_; }
    // The design was read from a damaged file: saving it back over that file would drop the rest.
    bool incompleteOriginal() const { return incomplete_; }
    // The close question ("Main" 34) when the design has changed. False: keep the design (the
    // user cancelled, or chose to save and did not).
    bool askToSaveChanges();
    // After undo or redo brought back a layer with another number of bars.
    void syncBarCountToLayer();

    // The machine settings a new or opened design starts from.
    kentra::MachineDefaults machineDefaults() const;

    // Writes the machine settings back to "Environment.ini" (done once, on destruction).
    void writeMachineSettings();

    // Opens the file manager: the real dialog, or this function when set (tests).
    using FileManagerRunner = std::function<void(TMain&, const kentra::ui::FileManagerCallbacks&)>;
    static FileManagerRunner fileManagerRunner;
    // Asks for the path of Save As instead of the file manager (tests); empty cancels.
    static std::function<std::string(TMain&)> saveAsChooser;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Designs dropped on the window open as from the Reopen list.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // The menu entries and command buttons of the windows offered to the session.
    void wireWindowCommands();
    void buildCommandPanel();
    void applyCaptions();
    void loadRecentFiles();
    void updateRecentFiles();
    void rebuildReopenMenu();
    void runFileManager(bool saveAs = false);
    void clearUndo();
    void markUnmodified();
    int savedCompression() const;

    void restoreSettingText(QLineEdit* edit);
    double limitSetting(QLabel* label, QLineEdit* edit, double value, const kentra::FigureRange& range);
    void edBarEnter();
    void edCourseEnter();
    void edMGaugeEnter();
    void edMCPCEnter();
    void edMWidthEnter();

    std::vector<std::string> recentPaths_; // the same entries as the registry holds them
    bool settingsWritten_ = false;
    uint64_t savedFingerprint_ = 0;
    bool incomplete_ = false;
    bool recovered_ = false;
    std::string currentPath_;
    kentra::ui::WindowKeeper* windowKeeper_ = nullptr;
};

extern TMain* Main;
