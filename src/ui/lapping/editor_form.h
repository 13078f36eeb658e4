#pragma once
// The text editor: the lapping as text. Mode 1 edits the current bar line by line (and keeps
// layer files), Mode 2 holds each bar on one line, Mode 3 writes EL groups with repeats and
// applies their expansion when it fills the design's courses. The EL texts are kept in the
// document's chart settings, so the design file saves them.
#include "core/lapping/el_data.h"
#include "core/lapping/lapping_text.h"
#include "core/settings/string_table.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

class TInputMode3DataForm : public QWidget {
    Q_OBJECT
public:
    explicit TInputMode3DataForm(QWidget* parent);
    ~TInputMode3DataForm() override;

    QLabel* lbData = nullptr;
    QLabel* lbRepeat = nullptr;
    QLineEdit* RzEditData = nullptr;
    QLineEdit* RzEditRepeat = nullptr;
    QPushButton* RzEditBtn = nullptr;
    QPushButton* UndoBtn = nullptr;
    QPushButton* RedoBtn = nullptr;
    QPushButton* RzClearBtn = nullptr;
    kentra::ElInputEditor texts;

    void RzEditBtnClick();
    void UndoBtnClick();
    void RedoBtnClick();
    void RzClearBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TInputMode3DataForm* InputMode3DataForm;

class TEditorForm : public QWidget {
    Q_OBJECT
public:
    explicit TEditorForm(QWidget* parent = nullptr);
    ~TEditorForm() override;

    QTabWidget* pcEditor = nullptr;
    QWidget* tsVert = nullptr;
    QWidget* tsHorz = nullptr;
    QWidget* tsEL = nullptr;

    // Mode 1.
    QPlainTextEdit* mmData = nullptr;
    QPushButton* sbOK = nullptr;
    QLabel* StatusBar = nullptr;
    QMenu* pmMemo = nullptr;
    QAction* Load1 = nullptr;
    QAction* Save1 = nullptr;

    // Mode 2: box k is index k - 1.
    std::array<QLabel*, 6> lbL{};
    std::array<QPlainTextEdit*, 6> memoHorzData{};
    std::array<QLineEdit*, 6> edHorzData{};

    // Mode 3: page k is index k - 1.
    QCheckBox* cbELmode = nullptr;
    QTabWidget* pcLayer = nullptr;
    std::array<QPlainTextEdit*, 6> ELMemo{};
    std::array<QToolButton*, 6> sbEL{};
    std::array<QLabel*, 6> lb3Total{};
    std::array<QLabel*, 6> lb3TT{};
    std::array<QLabel*, 6> lb3C{};
    std::array<QLabel*, 6> lb3T{};
    std::array<QString, 6> lb3D{};
    std::array<QCheckBox*, 6> cbEL{};
    QMenu* pmELMemo = nullptr;
    QAction* ELRepeat1 = nullptr;
    QAction* ELSearch1 = nullptr;

    kentra::TStringTable PathTable;
    kentra::TStringTable EditorTable;
    // The EL text parsed last (on every change and every mouse press in a memo).
    kentra::TricotELData elData;

    // Rebuilds the Mode 1 and Mode 2 texts from the document.
    void ShowLappingText();
    // EL mode off, every EL text empty, totals "0".
    void ResetELText();
    // Takes the EL state from the document's chart settings (after a design was read).
    void ReadElState();
    // The bar naming changed: the pages take the names and EL texts of their new bars.
    void barNamingChanged();
    // Writes the pages' EL state into the document's chart settings.
    void WriteElState();
    // Shows the editor (captions by layer mode; with EL mode the Mode 3 page and its input window).
    void showEditor();
    // The chart's mouse press: EL mode off, as a click on the box would do.
    void leaveElMode();

    void sbOKClick();
    bool ApplyMode2Memo(int box);
    bool ApplyMode2Field(int box);
    void sbELClick(int page);
    void cbELClick(int page);
    void cbELmodeClick();
    void RefreshMode3();
    void LoadLayer(const QString& path);
    bool SaveLayer(const QString& path);
    // The page (1..6) shown in pcLayer.
    int activePage() const;
    QPlainTextEdit* activeElMemo() const;

    // Chooses a layer file instead of the dialogs (tests): return an empty path to cancel.
    static std::function<QString(bool save)> layerFileChooser;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCaptions();
    void layoutPages();
    void elTextChanged(int page);
    void elMemoPopup(int page, const QPoint& pos);
    void pcLayerChanged(int index);
    void showInputWindow();
    void destroyInputWindow();
    void updateMode1Status();
    int barOfPage(int page) const;
    void storeUndo();
    void redrawChart();
    // After a text was applied: the chart redraws and every page shows the lapping as it is now.
    void afterApply();
    // Shows why a typed text is refused; false when there is nothing to refuse.
    bool refuseText(const kentra::LappingTextProblem& problem);
    // Rebuilds the Mode 1 and Mode 2 texts when the lapping changed since they were built.
    void refreshIfStale();
    uint64_t lappingDigest() const;

    bool refreshing_ = false;
    bool holdRefresh_ = false;
    uint64_t shownDigest_ = 0;
};

extern TEditorForm* EditorForm;

namespace kentra::ui {
// Memo texts as the design file keeps them: lines joined by CR LF, in the Korean code page.
std::string memoBytes(const QString& text);
QString memoFromBytes(const std::string& bytes);
} // namespace kentra::ui
