#pragma once
// The open design as the windows see it: the document, its undo store and the signals that tell
// every window what changed. Windows include this instead of the main window; the main window
// owns the one session, answers its requests (bar selection, bar count) and wires its menus and
// command buttons to the windows that offer themselves here.
#include "core/document/document.h"
#include "core/document/machine_defaults.h"
#include "core/document/undo_store.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMdiArea;
class QString;

namespace kentra::ui {

// The windows the main window's menus and command buttons show and hide.
enum class DesignWindow {
    Design,
    GuideBar,
    Simulation,
    Treatment,
    Capture,
    YarnList,
    YarnMaker,
    Property,
    Composition,
    TotalCost,
    Fabric3D
};
inline constexpr int kDesignWindowCount = 11;

class DesignSession : public QObject {
    Q_OBJECT
public:
    explicit DesignSession(QObject* parent = nullptr);
    ~DesignSession() override;

    Document doc;
    std::unique_ptr<undodata> undo;
    // Set by New: the text editor reloads at the next bar refresh even when hidden.
    uint8_t editorReloadPending = 0;
    // Where the design windows (chart, simulation, capture) live.
    QMdiArea* mdiArea = nullptr;
    // Asks the simulation window to re-derive its geometry after a machine setting changed; set
    // by that window. Without it there is nothing to re-derive.
    std::function<bool()> simulationGeometry;

    // Whether the design differs from what was last opened, saved or made new, and the file it
    // belongs to (empty for a new design); answered by the main window.
    std::function<bool()> designModified;
    std::function<std::string()> designPath;
    // Opens a recovery copy as the design of originalPath (empty: a new design), changed; false
    // when the open design was kept. Answered by the main window.
    std::function<bool(const std::string& copyPath, const std::string& originalPath)> openRecovered;

    // Looks whether the document changed since the last look and tells designEdited if it did.
    // Windows edit the document in place, so this runs after every burst of input and refresh.
    void checkForEdits();
    // The document as it is now counts as seen: work that only derives data from it (a
    // simulation run) does not count as an edit.
    void acceptCurrentState();
    // A short note in the main window's status bar.
    void showStatus(const QString& text) { emit statusNoteRequested(text); }

    // The machine settings a new or opened design starts from ("Environment.ini").
    MachineDefaults machineDefaults() const;

    // The current bar, the bar count or the file changed: windows showing a bar redraw.
    void barRefresh() { emit barRefreshed(); }
    // Makes bar index `bar` current, as its button on the bar selector does; an index out of
    // range only refreshes the selector.
    void selectBar(int bar) { emit barSelectionRequested(bar); }
    void refreshBarSelector() { emit barSelectorRefreshRequested(); }
    // After undo or redo brought back a layer with another number of bars.
    void syncBarCountToLayer() { emit barCountSyncRequested(); }
    // The lapping changed outside the chart: the chart redraws.
    void lappingEdited() { emit lappingChanged(); }
    // The environment window chose the other bar naming: every window names and orders the bars
    // the new way at once.
    void setBarNaming(BarNaming naming) {
        if (doc.layerMode == naming) return;
        doc.layerMode = naming;
        emit barNamingChanged();
    }

    // A window offers itself to the menu entry and command button that show and hide it. A
    // window offered again replaces the earlier one; a destroyed window is forgotten.
    void offerWindow(DesignWindow w, QObject* window, std::function<void()> toggle,
                     std::function<bool()> shown);
    bool windowOffered(DesignWindow w) const;
    void toggleWindow(DesignWindow w);
    // Brings the window into sight and to the front; a shown window is never hidden by this.
    void showWindow(DesignWindow w);
    bool windowShown(DesignWindow w) const;
    // A window was shown or hidden by other means than its command.
    void noteWindowShown(DesignWindow w, bool shown) { emit windowShownChanged(w, shown); }

signals:
    void barRefreshed();
    // New reset the design: windows holding document records reset them.
    void designReset();
    // A design was read: every window reloads from the document.
    void designOpened();
    // Gauge, course density or width changed.
    void machineSettingsChanged();
    // "Reset window layout": the design windows take their first places again.
    void windowLayoutReset();
    void lappingChanged();
    // The document changed since the last look (see checkForEdits).
    void designEdited();
    // The design was written to its file by Save or Save As.
    void designSaved();
    void statusNoteRequested(const QString& text);
    void barNamingChanged();

    // Requests answered by the main window.
    void barSelectionRequested(int bar);
    void barSelectorRefreshRequested();
    void barCountSyncRequested();
    void windowAvailable(kentra::ui::DesignWindow w);
    void windowShownChanged(kentra::ui::DesignWindow w, bool shown);

private:
    struct Offer {
        QObject* window = nullptr;
        std::function<void()> toggle;
        std::function<bool()> shown;
    };
    std::array<Offer, kDesignWindowCount> offers_;
    uint64_t seenFingerprint_ = 0;
};

// The session of the running program: null before the main window is created and after it is
// destroyed.
DesignSession* designSession();
void setDesignSession(DesignSession* session);

} // namespace kentra::ui
