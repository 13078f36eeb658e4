#pragma once
// The 3D View window: the yarn-level model of the open design, turned and zoomed freely, with the
// standard views, the bars to show, tiles, yarn thickness and background, a picture of the view
// and the model as a glTF file. It follows the design: every edit rebuilds the model on a worker
// thread (a newer edit cancels the build still going), so the window never waits for it.
#include "core/fabric3d/fabric_model.h"
#include "core/fabric3d/fabric_view.h"
#include "core/settings/string_table.h"
#include "core/yarn/yarn.h"
#include "ui/fabric3d/fabric_renderer.h"

#include <QImage>
#include <QSize>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;
class QTimer;

namespace kentra::ui {
class FabricGLView;
}

class TFabric3DForm : public QWidget {
    Q_OBJECT
public:
    explicit TFabric3DForm(QWidget* parent = nullptr);
    ~TFabric3DForm() override;

    static constexpr int kPanelWidth = 212;

    kentra::TStringTable Fabric3DTable;

    QWidget* pnView = nullptr;                  // holds the drawing area
    kentra::ui::FabricGLView* glView = nullptr; // only where OpenGL works
    QLabel* lbNoView = nullptr;                 // says why there is no drawing area
    QGroupBox* gbView = nullptr;
    QPushButton* btFace = nullptr;
    QPushButton* btBack = nullptr;
    QPushButton* btSide = nullptr;
    QPushButton* btReset = nullptr;
    QGroupBox* gbBars = nullptr;
    std::array<QCheckBox*, 6> cbBar{}; // cbBar[k]: bar index k
    QGroupBox* gbModel = nullptr;
    QSpinBox* seTilesAcross = nullptr;
    QSpinBox* seTilesDown = nullptr;
    QDoubleSpinBox* seThickness = nullptr;
    QPushButton* btBackground = nullptr;
    QPushButton* btSavePicture = nullptr;
    QPushButton* btExportModel = nullptr;
    QProgressBar* pbBuild = nullptr;
    QPushButton* btCancel = nullptr;
    QLabel* lbStatus = nullptr;

    void toggleWindow();
    void showWindow();

    // Handlers.
    void btSavePictureClick();
    void btExportModelClick();
    void btBackgroundClick();
    void btCancelClick();

    // Writes the view drawn at this size as a PNG (atomically); false with the reason shown.
    bool savePicture(const QString& path, QSize size);
    // Writes the model at full detail as binary glTF (atomically); false with the reason shown.
    // A model still being built is written when its build ends.
    bool exportModel(const QString& path);

    // Choosing files without dialogs, as tests do: the picture's path and size, the model's path.
    std::function<bool(QString& path, QSize& size)> pictureChooser;
    std::function<bool(QString& path)> modelChooser;

    // An edit settles this long before the model is built again.
    std::chrono::milliseconds rebuildDelay{150};
    bool building() const { return worker_ != nullptr; }
    bool rebuildPending() const;
    // The model shown (null before the first build ends) and the detail it was built with.
    const kentra::FabricModel* shownModel() const { return shown_.get(); }
    kentra::TubeDetail shownDetail() const { return shownDetail_; }
    // The detail the current view asks for.
    kentra::TubeDetail wantedDetail() const;
    // The view's camera; a camera set redraws the view (and may ask for another detail).
    const kentra::OrbitCamera& camera() const;
    void setCamera(const kentra::OrbitCamera& camera);
    // Whether this system can make an OpenGL context at all (asked once).
    static bool openGlUsable();
    // Whether the view can draw (an OpenGL surface was made), how many models went into its
    // buffers, and the view drawn off screen at a size (null without OpenGL).
    bool glReady() const;
    int modelUploads() const;
    QImage renderPicture(QSize size);
    // Blocks until the build going on (if any) has ended and was shown or dropped.
    void waitForBuild();

signals:
    // A build started on the worker, and a finished model is now shown (or was refused).
    void buildStarted();
    void modelShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct BuildJob;
    struct BuildKey {
        uint64_t design = 0; // which edit of the design
        int tilesAcross = 1;
        int tilesDown = 1;
        double thickness = 1.0;
        bool operator==(const BuildKey&) const = default;
    };

    void buildControls();
    void applyCaptions();
    QString text(int index) const;
    void refreshBars();
    void applyStyle();
    void makeView();
    BuildKey currentKey() const;
    void designChanged(bool refit);
    void scheduleBuild();
    void startBuild();
    void finishBuild();
    void stopBuild();
    void showModel(std::shared_ptr<const kentra::FabricModel> model, std::vector<kentra::Yarn> yarns,
                   kentra::TubeDetail detail);
    void cameraMoved();
    bool writeModel(const QString& path, const kentra::FabricModel& model,
                    const std::vector<kentra::Yarn>& yarns);

    QTimer* buildTimer_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QThread* worker_ = nullptr;
    std::shared_ptr<BuildJob> job_;
    uint64_t buildSeq_ = 0;
    // Counts the design's edits. What other windows derive and write back (a simulation's
    // picture and run-in) is no edit and builds no model.
    uint64_t designVersion_ = 0;
    bool again_ = false;             // a newer build waits for the cancelled one to end
    bool stale_ = false;             // edited while out of sight
    bool refitNext_ = true;          // the next model shown is framed anew (another design)
    uint32_t background_ = 0x858585; // dark and light yarns both stand out
    kentra::ui::FabricStyle style_;
    // Models of the current design and settings at each detail built so far, full detail first.
    BuildKey cacheKey_;
    std::vector<std::pair<kentra::TubeDetail, std::shared_ptr<const kentra::FabricModel>>> cache_;
    std::vector<kentra::Yarn> cacheYarns_;
    std::shared_ptr<const kentra::FabricModel> shown_;
    kentra::TubeDetail shownDetail_;
    double thickestRadius_ = 0; // mm, of the shown model
    QString pendingExport_;     // written once the full-detail build ends
};

extern TFabric3DForm* Fabric3DForm;
