/*
 * Edits the lapping of bars in three tabbed modes. Mode 1 applies a memo of the current bar's laps
 * with OK. Mode 2 gives one field and memo per bar box, applied on Enter. Mode 3 (EL) parses each
 * page's text into an expansion and total, which its apply button writes into that bar's Mode 2
 * inputs. Each apply stores an undo step, changes the bar, redraws the chart and reloads the
 * texts; a digest of the laps lets showing and tab switches skip needless reloads. WriteElState
 * and ReadElState mirror the EL pages into the document's chart settings, and TInputMode3DataForm
 * edits the active page through the global EditorForm.
 */
#include "ui/lapping/editor_form.h"

#include "core/document/machine_limits.h"
#include "core/io/codepage.h"
#include "core/lapping/chart_edit.h"
#include "core/lapping/chart_settings.h"
#include "core/lapping/lapping_text.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/lapping/floating_window.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>

// Global pointers set by each form's constructor and cleared by its destructor only while they
// still name that form; other code reaches the single editor and its input window through them.
TEditorForm* EditorForm = nullptr;
TInputMode3DataForm* InputMode3DataForm = nullptr;
// When set, the Save and Load menu items call this instead of a file dialog: true asks for a save
// path, false for an open path, and an empty result cancels.
std::function<QString(bool)> TEditorForm::layerFileChooser;

using namespace kentra;
using namespace kentra::ui;

namespace kentra::ui {

// Folds every CRLF to LF first so existing pairs are not doubled, then turns every LF into CRLF
// before encoding; e.g. "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
std::string memoBytes(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\n', QStringLiteral("\r\n"));
    return designBytes(t);
}

// Decodes the bytes and folds CRLF back to LF, so the memo holds single line breaks and memoBytes
// restores the pairs.
QString memoFromBytes(const std::string& bytes) {
    QString t = designText(bytes);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

} // namespace kentra::ui

namespace {

// Offsets between a QString and its UTF-8 bytes, for the EL helpers that work on bytes.
size_t byteOffset(const QString& s, int pos) {
    // Encodes only the first pos characters, so the result is that prefix's UTF-8 length; e.g.
    // "é1" at pos 1 gives 2.
    return size_t(s.left(pos).toUtf8().size());
}
int charOffset(const std::string& bytes, size_t off) {
    // Clamps the byte offset to the text, decodes that prefix and counts its UTF-16 units, so an
    // offset past the end maps to the full length.
    return int(QString::fromUtf8(bytes.data(), qsizetype(std::min(off, bytes.size()))).size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Input Mode 3 Data

TInputMode3DataForm::TInputMode3DataForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    // Registers itself as the one input window; showInputWindow only creates a new one while this
    // pointer is null.
    InputMode3DataForm = this;
    setObjectName(QStringLiteral("InputMode3DataForm"));
    // Closing only hides the window; it is deleted by destroyInputWindow, so the global pointer
    // stays valid until then.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const TStringTable t = loadTable("InputMode3");
    setWindowTitle(tableText(t, 0));
    lbData = new QLabel(tableText(t, 1), this);
    lbData->setGeometry(8, 10, 60, 22);
    RzEditData = new QLineEdit(this);
    RzEditData->setObjectName(QStringLiteral("RzEditData"));
    RzEditData->setGeometry(70, 10, 260, 22);
    lbRepeat = new QLabel(tableText(t, 2), this);
    lbRepeat->setGeometry(8, 38, 60, 22);
    // The repeat count starts at 1, the same value RzClearBtnClick restores.
    RzEditRepeat = new QLineEdit(QStringLiteral("1"), this);
    RzEditRepeat->setObjectName(QStringLiteral("RzEditRepeat"));
    RzEditRepeat->setGeometry(70, 38, 80, 22);
    // The filter turns Enter in these two fields into a focus move.
    for (QLineEdit* e : {RzEditData, RzEditRepeat}) e->installEventFilter(this);
    // Buttons form one row 82 pixels apart; column 3 starts at x = 8 + 3 * 82 = 254 and ends at
    // 332, inside the fixed width of 340.
    auto button = [this](const char* name, const QString& text, int col) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(8 + col * 82, 68, 78, 26);
        return b;
    };
    RzEditBtn = button("RzEditBtn", tableText(t, 3), 0);
    UndoBtn = button("UndoBtn", tableText(t, 5), 1);
    RedoBtn = button("RedoBtn", tableText(t, 6), 2);
    RzClearBtn = button("RzClearBtn", tableText(t, 4), 3);
    connect(RzEditBtn, &QPushButton::clicked, this, [this] { RzEditBtnClick(); });
    connect(UndoBtn, &QPushButton::clicked, this, [this] { UndoBtnClick(); });
    connect(RedoBtn, &QPushButton::clicked, this, [this] { RedoBtnClick(); });
    connect(RzClearBtn, &QPushButton::clicked, this, [this] { RzClearBtnClick(); });
    applyInterfaceFont(this, app().interfaceFontName);
    setFixedSize(340, 102);
}

TInputMode3DataForm::~TInputMode3DataForm() {
    // Clears the global only if it still names this window, so a newer instance is not forgotten.
    if (InputMode3DataForm == this) InputMode3DataForm = nullptr;
}

bool TInputMode3DataForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on like Tab.
            if (watched == RzEditData)
                RzEditRepeat->setFocus();
            else
                RzEditBtn->setFocus();
            // Consuming the key keeps the line edit from acting on Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TInputMode3DataForm::RzEditBtnClick() {
    // Works on whichever EL page is current in the editor; nothing happens without an editor or a
    // current page.
    QPlainTextEdit* memo = EditorForm ? EditorForm->activeElMemo() : nullptr;
    if (!memo) return;
    std::string text = memoBytes(memo->toPlainText());
    // texts.edit rewrites the whole page text in CRLF bytes from the data and repeat fields; on
    // failure the memo is untouched. Setting the memo fires textChanged, so the page is parsed and
    // expanded again.
    if (!texts.edit(text, memoBytes(RzEditData->text()), memoBytes(RzEditRepeat->text()))) return;
    memo->setPlainText(memoFromBytes(text));
    // Focus moves to Clear, ready for the next entry.
    RzClearBtn->setFocus();
}

void TInputMode3DataForm::UndoBtnClick() {
    QPlainTextEdit* memo = EditorForm ? EditorForm->activeElMemo() : nullptr;
    if (!memo) return;
    std::string text = memoBytes(memo->toPlainText());
    // Undo and redo keep their own history inside texts, fed the current page text; the memo
    // changes only when a step was available.
    if (texts.undo(text)) memo->setPlainText(memoFromBytes(text));
}

void TInputMode3DataForm::RedoBtnClick() {
    QPlainTextEdit* memo = EditorForm ? EditorForm->activeElMemo() : nullptr;
    if (!memo) return;
    std::string text = memoBytes(memo->toPlainText());
    if (texts.redo(text)) memo->setPlainText(memoFromBytes(text));
}

void TInputMode3DataForm::RzClearBtnClick() {
    // Clear resets only the two fields, not the page text or its history.
    RzEditData->clear();
    RzEditRepeat->setText(QStringLiteral("1"));
    RzEditData->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Editor

TEditorForm::TEditorForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    // Registers the single editor; the input window reaches the active EL page through this
    // pointer.
    EditorForm = this;
    setObjectName(QStringLiteral("EditorForm"));
    // PathTable gives the title and memo menu captions, EditorTable the page, button and status
    // captions that applyCaptions and updateMode1Status read.
    PathTable = loadTable("PathData");
    EditorTable = loadTable("Editor");

    pcEditor = new QTabWidget(this);
    pcEditor->setObjectName(QStringLiteral("pcEditor"));
    tsVert = new QWidget;
    tsHorz = new QWidget;
    tsEL = new QWidget;
    pcEditor->addTab(tsVert, QStringLiteral("Mode 1"));
    pcEditor->addTab(tsHorz, QStringLiteral("Mode 2"));
    pcEditor->addTab(tsEL, QStringLiteral("Mode 3"));
    // Pages are filtered so their Resize events run layoutPages once they have a real size.
    for (QWidget* page : {tsVert, tsHorz, tsEL}) page->installEventFilter(this);
    connect(pcEditor, &QTabWidget::currentChanged, this, [this](int i) {
        // Switching tab reloads texts only if the document changed since they were shown; the EL
        // tab (index 2) also refreshes enabling and the selected page.
        refreshIfStale();
        if (i == 2) RefreshMode3();
    });

    // Mode 1.
    mmData = new QPlainTextEdit(tsVert);
    mmData->setObjectName(QStringLiteral("mmData"));
    // Mode 1 uses a fixed-width font without wrapping, so each lap line of the bar stays on one
    // row.
    QFont mono = mmData->font();
    mono.setFamily(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(12);
    mmData->setFont(mono);
    mmData->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmData->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the memo and its viewport are filtered: keys reach the memo and mouse releases reach
    // the viewport, and both update the caret line in the status bar.
    mmData->installEventFilter(this);
    mmData->viewport()->installEventFilter(this);
    connect(mmData, &QPlainTextEdit::cursorPositionChanged, this, [this] { updateMode1Status(); });
    sbOK = new QPushButton(QStringLiteral("OK."), tsVert);
    sbOK->setObjectName(QStringLiteral("sbOK"));
    connect(sbOK, &QPushButton::clicked, this, [this] { sbOKClick(); });
    StatusBar = new QLabel(tsVert);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setAlignment(Qt::AlignCenter);
    StatusBar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pmMemo = new QMenu(this);
    pmMemo->addAction(tableText(PathTable, 3), QKeySequence::Cut, mmData, &QPlainTextEdit::cut);
    pmMemo->addAction(tableText(PathTable, 4), QKeySequence::Copy, mmData, &QPlainTextEdit::copy);
    pmMemo->addAction(tableText(PathTable, 5), QKeySequence::Paste, mmData, &QPlainTextEdit::paste);
    pmMemo->addSeparator();
    Save1 = pmMemo->addAction(tableText(PathTable, 2), this, [this] {
        QString path;
        if (layerFileChooser) {
            path = layerFileChooser(true);
        } else {
            // Without a chooser, saves go to the program's layer folder, created if missing; the
            // default suffix adds ".lay" when none is typed.
            const QString dir = QString::fromStdString(programFile("layer"));
            QDir().mkpath(dir);
            QFileDialog dlg(this, QString(), dir, QStringLiteral("Layer Files(*.lay)"));
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setDefaultSuffix(QStringLiteral("lay"));
            if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
                path = dlg.selectedFiles().front();
        }
        // Cancelling leaves the path empty and nothing is written.
        if (!path.isEmpty()) SaveLayer(path);
    });
    Load1 = pmMemo->addAction(tableText(PathTable, 1), this, [this] {
        QString path;
        if (layerFileChooser) {
            path = layerFileChooser(false);
        } else {
            const QString dir = QString::fromStdString(programFile("layer"));
            path = QFileDialog::getOpenFileName(this, QString(), dir, QStringLiteral("Layer Files(*.lay)"));
        }
        // Loading only fills the Mode 1 memo; the bar itself changes only when OK is pressed.
        if (!path.isEmpty()) LoadLayer(path);
    });
    connect(mmData, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& p) { pmMemo->popup(mmData->mapToGlobal(p)); });

    // Mode 2.
    for (int k = 1; k <= 6; ++k) {
        // Arrays count from 0 while boxes and object names count from 1.
        const size_t i = size_t(k - 1);
        lbL[i] = new QLabel(tsHorz);
        lbL[i]->setObjectName(QStringLiteral("lbL%1").arg(k));
        edHorzData[i] = new QLineEdit(tsHorz);
        edHorzData[i]->setObjectName(QStringLiteral("edHorzData%1").arg(k));
        // Enter in either the field or the memo applies that box; see eventFilter.
        edHorzData[i]->installEventFilter(this);
        memoHorzData[i] = new QPlainTextEdit(tsHorz);
        memoHorzData[i]->setObjectName(QStringLiteral("memoHorzData%1").arg(k));
        memoHorzData[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memoHorzData[i]->installEventFilter(this);
    }

    // Mode 3.
    cbELmode = new QCheckBox(QStringLiteral("EL Mode"), tsEL);
    cbELmode->setObjectName(QStringLiteral("cbELmode"));
    cbELmode->setGeometry(8, 6, 160, 22);
    // clicked fires only on user clicks, not on the setChecked calls in ResetELText and
    // ReadElState.
    connect(cbELmode, &QCheckBox::clicked, this, [this] { cbELmodeClick(); });
    pcLayer = new QTabWidget(tsEL);
    pcLayer->setObjectName(QStringLiteral("pcLayer"));
    pmELMemo = new QMenu(this);
    ELRepeat1 = pmELMemo->addAction(QStringLiteral("Repeat"));
    ELSearch1 = pmELMemo->addAction(QStringLiteral("Search"));
    for (int k = 1; k <= 6; ++k) {
        const size_t i = size_t(k - 1);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tsL%1").arg(k));
        pcLayer->addTab(page, QString());
        ELMemo[i] = new QPlainTextEdit(page);
        ELMemo[i]->setObjectName(QStringLiteral("ELMemo%1").arg(k));
        ELMemo[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        ELMemo[i]->viewport()->installEventFilter(this);
        // Each page's handlers capture its one-based number k.
        connect(ELMemo[i], &QPlainTextEdit::textChanged, this, [this, k] { elTextChanged(k); });
        connect(ELMemo[i], &QPlainTextEdit::customContextMenuRequested, this,
                [this, k](const QPoint& p) { elMemoPopup(k, p); });
        sbEL[i] = new QToolButton(page);
        sbEL[i]->setObjectName(QStringLiteral("sbEL%1").arg(k));
        // Checkable, so the button shows whether the page's expansion is applied; editing the page
        // text unchecks it.
        sbEL[i]->setCheckable(true);
        sbEL[i]->setMinimumSize(80, 28);
        connect(sbEL[i], &QToolButton::clicked, this, [this, k] { sbELClick(k); });
        lb3Total[i] = new QLabel(page);
        lb3TT[i] = new QLabel(page);
        lb3TT[i]->setObjectName(QStringLiteral("lb3TT%1").arg(k));
        lb3C[i] = new QLabel(page);
        QFont f = lb3C[i]->font();
        f.setPointSize(10);
        lb3C[i]->setFont(f);
        lb3T[i] = new QLabel(QStringLiteral("0"), page);
        lb3T[i]->setObjectName(QStringLiteral("lb3T%1").arg(k));
        cbEL[i] = new QCheckBox(page);
        cbEL[i]->setObjectName(QStringLiteral("cbEL%1").arg(k));
        // cbEL is never shown; it only carries each page's applied flag into the chart settings
        // and back.
        cbEL[i]->hide();
        // Hidden pages have no size yet, so the page lays itself out.
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(6, 6, 6, 6);
        column->addWidget(ELMemo[i], 1);
        auto* row = new QHBoxLayout;
        row->addWidget(sbEL[i]);
        row->addSpacing(12);
        row->addWidget(lb3Total[i]);
        row->addWidget(lb3TT[i]);
        row->addSpacing(12);
        row->addWidget(lb3C[i]);
        row->addWidget(lb3T[i]);
        row->addStretch(1);
        column->addLayout(row);
    }
    connect(pcLayer, &QTabWidget::currentChanged, this, [this](int i) { pcLayerChanged(i); });

    // Captions, font and an empty EL state are set before the first show; ResetELText also writes
    // that empty state into the session's settings when a session exists.
    applyCaptions();
    applyInterfaceFont(this, app().interfaceFontName);
    ResetELText();
    pcEditor->setCurrentWidget(tsHorz);
    resize(470, 560);
    if (DesignSession* s = designSession()) {
        connect(s, &DesignSession::barRefreshed, this, [this, s] {
            // Reloads after a bar refresh only when visible or when a reload is pending, and
            // clears the flag so it is consumed once; a hidden form otherwise catches up in
            // showEvent.
            if (isVisible() || s->editorReloadPending) {
                s->editorReloadPending = 0;
                ShowLappingText();
            }
        });
        connect(s, &DesignSession::barNamingChanged, this, [this] { barNamingChanged(); });
    }
}

// Each EL page belongs to the bar of its name: under the other naming the same bar has another
// page, so the pages' texts move with their bars (nothing is expanded or applied again).
void TEditorForm::barNamingChanged() {
    // layerMode already holds the new naming; the old one is taken as GuideBar unless the new one
    // is GuideBar.
    const Document& d = designSession()->doc;
    const BarNaming before = d.layerMode == BarNaming::GuideBar ? BarNaming::Layer : BarNaming::GuideBar;
    // All six pages are copied first, because writing page t can overwrite a page that is still to
    // be read as a source.
    std::array<QString, 6> text, expanded, total;
    std::array<bool, 6> applied{};
    for (size_t i = 0; i < 6; ++i) {
        text[i] = ELMemo[i]->toPlainText();
        expanded[i] = lb3D[i];
        total[i] = lb3T[i]->text();
        applied[i] = cbEL[i]->isChecked();
    }
    // Signals of each target memo are blocked, so moved text is not parsed again and its applied
    // flag is not cleared.
    refreshing_ = true;
    for (int b = 0; b < d.mainData.barCount; ++b) {
        const int from = boxOfBar(b, before, d.mainData.barCount),
                  to = boxOfBar(b, d.layerMode, d.mainData.barCount);
        // Bars without a page under either naming are skipped, and pages that receive no bar keep
        // their old contents.
        if (from < 1 || from > 6 || to < 1 || to > 6) continue;
        const size_t f = size_t(from - 1), t = size_t(to - 1);
        const QSignalBlocker block(ELMemo[t]);
        ELMemo[t]->setPlainText(text[f]);
        lb3D[t] = expanded[f];
        lb3T[t]->setText(total[f]);
        cbEL[t]->setChecked(applied[f]);
    }
    refreshing_ = false;
    // Captions follow the new naming, then the moved state is written to the document.
    applyCaptions();
    WriteElState();
}

TEditorForm::~TEditorForm() {
    // The input window may be parented to the editor's parent and would outlive this form, so it
    // is deleted here too.
    destroyInputWindow();
    if (EditorForm == this) EditorForm = nullptr;
}

void TEditorForm::applyCaptions() {
    setWindowTitle(tableText(PathTable, 0));
    // The page names and buttons read as the window's own texts when the language names them.
    const auto own = [this](int i, QString fallback) {
        const QString t = tableText(EditorTable, i);
        // Falls back to the built-in English caption when the table has no text for that entry.
        return t.isEmpty() ? fallback : t;
    };
    for (int i = 0; i < 3; ++i) pcEditor->setTabText(i, own(3 + i, QStringLiteral("Mode %1").arg(i + 1)));
    cbELmode->setText(own(6, QStringLiteral("EL Mode")));
    sbOK->setText(own(7, QStringLiteral("OK.")));
    for (size_t i = 0; i < 6; ++i) {
        sbEL[i]->setText(tableText(EditorTable, 0));
        lb3Total[i]->setText(tableText(EditorTable, 1));
        lb3C[i]->setText(tableText(EditorTable, 2));
    }
    // Without a session the bar names use the Layer naming.
    const BarNaming mode = designSession() ? designSession()->doc.layerMode : BarNaming::Layer;
    for (int k = 1; k <= 6; ++k) {
        // The same name labels box k's Mode 2 row and its EL tab.
        const QString c = barName(k, mode);
        lbL[size_t(k - 1)]->setText(c);
        pcLayer->setTabText(k - 1, c);
    }
}

void TEditorForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The tab widget fills the form; the pages' own Resize events also run layoutPages, because
    // hidden pages may not yet have their final size.
    pcEditor->setGeometry(rect());
    layoutPages();
}

void TEditorForm::layoutPages() {
    // Mode 1 stacks the memo, a 28-pixel OK button and a 22-pixel status bar; the memo gets h -
    // 50, never below zero.
    const int w = tsVert->width(), h = tsVert->height();
    StatusBar->setGeometry(0, h - 22, w, 22);
    sbOK->setGeometry(0, h - 22 - 28, w, 28);
    mmData->setGeometry(0, 0, w, std::max(0, h - 50));
    const int hw = tsHorz->width();
    // Six rows share the page height less 8, each at least 40 pixels; e.g. a 500-pixel page gives
    // (500 - 8) / 6 = 82.
    const int rowH = std::max(40, (tsHorz->height() - 8) / 6);
    for (size_t i = 0; i < 6; ++i) {
        const int y = 4 + int(i) * rowH;
        lbL[i]->setGeometry(6, y, 60, 22);
        // The width never drops below 40, so a narrow page keeps the inputs usable.
        const QRect r(68, y, std::max(40, hw - 68 - 5), rowH - 6);
        edHorzData[i]->setGeometry(r.x(), r.y(), r.width(), 22);
        memoHorzData[i]->setGeometry(r);
    }
    // The EL tabs sit below the 32-pixel strip taken by the EL Mode check box.
    pcLayer->setGeometry(4, 32, tsEL->width() - 8, tsEL->height() - 36);
}

void TEditorForm::closeEvent(QCloseEvent* e) {
    // Closing or hiding the editor also removes the input window, which would otherwise float
    // alone.
    destroyInputWindow();
    QWidget::closeEvent(e);
}

void TEditorForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Catches up with document changes made while the form was hidden.
    refreshIfStale();
}

void TEditorForm::hideEvent(QHideEvent* e) {
    destroyInputWindow();
    QWidget::hideEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Texts from the document

void TEditorForm::ShowLappingText() {
    if (!designSession()) return;
    const Document& d = designSession()->doc;
    const auto& bars = d.velLayer->bars;
    // refreshing_ marks memo changes as coming from the document rather than from typing.
    refreshing_ = true;
    mmData->clear();
    // Mode 1 shows only the current bar; with no valid current bar it stays empty.
    if (d.currentBar >= 0 && size_t(d.currentBar) < bars.size()) {
        QStringList lines;
        for (const std::string& l : mode1Lines(bars[size_t(d.currentBar)]))
            lines << QString::fromStdString(l);
        mmData->setPlainText(lines.join(u'\n'));
    }
    // All six rows are cleared first, so boxes without a bar keep no old text.
    for (size_t i = 0; i < 6; ++i) {
        memoHorzData[i]->clear();
        edHorzData[i]->clear();
    }
    const int barCount = d.mainData.barCount;
    // Stops at the smaller of barCount and the number of stored bars.
    for (int b = 0; b < barCount && size_t(b) < bars.size(); ++b) {
        const int box = boxOfBar(b, d.layerMode, barCount);
        // Bars with no box under the current naming are not shown.
        if (box < 1) continue;
        const QString t = QString::fromStdString(mode2Text(bars[size_t(b)]));
        memoHorzData[size_t(box - 1)]->setPlainText(t);
        edHorzData[size_t(box - 1)]->setText(t);
    }
    refreshing_ = false;
    // Recording the digest lets refreshIfStale skip reloads while the document stays the same.
    shownDigest_ = lappingDigest();
    updateMode1Status();
}

uint64_t TEditorForm::lappingDigest() const {
    // Without a session the digest is 0.
    if (!designSession()) return 0;
    const Document& d = designSession()->doc;
    uint64_t h = 1469598103934665603ull;
    // Each value is xored into h and multiplied, so the order of values matters as well as the
    // values.
    auto mix = [&h](int64_t v) { h = (h ^ uint64_t(v)) * 1099511628211ull; };
    mix(d.currentBar);
    mix(storedBarNaming(d.layerMode));
    mix(d.mainData.barCount);
    for (const Vel& bar : d.velLayer->bars) {
        // Mixing each bar's lap count tells apart, e.g., bars holding {a, b} and {} from bars
        // holding {a} and {b}.
        mix(int64_t(bar.laps.size()));
        for (const CourseLap& l : bar.laps) {
            mix(l.first);
            mix(l.second);
        }
    }
    return h;
}

void TEditorForm::refreshIfStale() {
    if (designSession() && lappingDigest() != shownDigest_) ShowLappingText();
}

void TEditorForm::afterApply() {
    redrawChart();
    // With holdRefresh_ set, the reload is left to the caller, as sbELClick does after its two
    // applies.
    if (!holdRefresh_) ShowLappingText();
}

void TEditorForm::updateMode1Status() {
    const QString line = tableText(EditorTable, 8);
    // Lines count from 1 for display.
    const int caret = mmData->textCursor().blockNumber() + 1;
    // Shows the table's line word and the number when the table has one, else the core's status
    // text.
    StatusBar->setText(line.isEmpty() ? QString::fromStdString(mode1StatusText(caret))
                                      : line + u' ' + QString::number(caret));
}

void TEditorForm::storeUndo() {
    // Snapshots the whole layer before a change so it can be undone; skipped when the session has
    // no undo store.
    if (designSession() && designSession()->undo)
        designSession()->undo->storeStep(*designSession()->doc.velLayer);
}

void TEditorForm::redrawChart() {
    // Tells the session the laps changed, which redraws the chart.
    if (designSession()) designSession()->lappingEdited();
}

void TEditorForm::sbOKClick() {
    if (!designSession()) return;
    Document& d = designSession()->doc;
    if (d.currentBar < 0 || size_t(d.currentBar) >= d.velLayer->bars.size()) return;
    // The memo is turned into CRLF bytes and split into lines before checking.
    const std::vector<std::string> lines = splitMemoLines(memoBytes(mmData->toPlainText()));
    Vel& bar = d.velLayer->bars[size_t(d.currentBar)];
    // The whole text is checked against the bar's lap count before anything changes; a refused
    // text leaves both the bar and the undo history as they were.
    if (refuseText(mode1Problem(lines, bar.laps.size()))) return;
    storeUndo();
    applyMode1Lines(bar, lines);
    afterApply();
}

bool TEditorForm::refuseText(const LappingTextProblem& problem) {
    // Returns false for no problem; otherwise it warns and returns true, so callers stop.
    if (!problem) return false;
    // A pasted block can be kilobytes long: the message shows its start.
    QString shown = QString::fromStdString(problem.text).trimmed();
    // E.g. a 30-character text shows its first 24 characters followed by "...".
    if (shown.size() > 24) shown = shown.left(24) + QStringLiteral("...");
    // A known line number is put in front, as in "(3) ".
    if (problem.line > 0) shown = QStringLiteral("(%1) ").arg(problem.line) + shown;
    showMessage(this,
                messageText(172).arg(shown).arg(int(kLapPositionRange.min)).arg(int(kLapPositionRange.max)),
                QMessageBox::Warning);
    return true;
}

bool TEditorForm::ApplyMode2Memo(int box) {
    // Returns false without a session, for a box outside 1 to 6, for a box with no bar or for
    // refused text; otherwise it returns applyMode2Tokens' result.
    if (!designSession() || box < 1 || box > 6) return false;
    Document& d = designSession()->doc;
    const int b = barOfBox(box, d.layerMode, d.mainData.barCount);
    if (b < 0 || size_t(b) >= d.velLayer->bars.size()) return false;
    Vel& bar = d.velLayer->bars[size_t(b)];
    const std::string text = memoHorzData[size_t(box - 1)]->toPlainText().toStdString();
    // Tokens are read against the bar's current lap count.
    const std::vector<std::string> tokens = mode2MemoTokens(text, int(bar.laps.size()));
    if (refuseText(mode2Problem(tokens))) return false;
    storeUndo();
    const bool ok = applyMode2Tokens(bar, tokens);
    afterApply();
    return ok;
}

// Same steps as ApplyMode2Memo, but it reads the one-line field through mode2FieldTokens.
bool TEditorForm::ApplyMode2Field(int box) {
    if (!designSession() || box < 1 || box > 6) return false;
    Document& d = designSession()->doc;
    const int b = barOfBox(box, d.layerMode, d.mainData.barCount);
    if (b < 0 || size_t(b) >= d.velLayer->bars.size()) return false;
    Vel& bar = d.velLayer->bars[size_t(b)];
    const std::vector<std::string> tokens =
        mode2FieldTokens(edHorzData[size_t(box - 1)]->text().toStdString(), int(bar.laps.size()));
    if (refuseText(mode2Problem(tokens))) return false;
    storeUndo();
    const bool ok = applyMode2Tokens(bar, tokens);
    afterApply();
    return ok;
}

void TEditorForm::LoadLayer(const QString& path) {
    std::vector<std::string> lines;
    const ReadStatus r = readLayerFile(pathBytes(path), lines);
    // On a failed read a warning is shown and the memo is kept.
    if (r != ReadStatus::Ok) {
        showMessage(this, messageText(71), QMessageBox::Warning);
        return;
    }
    QStringList out;
    for (const std::string& l : lines) out << memoFromBytes(l);
    mmData->setPlainText(out.join(u'\n'));
}

bool TEditorForm::SaveLayer(const QString& path) {
    // Writes the memo as lines split from its CRLF bytes; returns whether the write succeeded and
    // warns when it did not.
    const std::vector<std::string> lines = splitMemoLines(memoBytes(mmData->toPlainText()));
    const ReadStatus r = writeLayerFile(pathBytes(path), lines);
    if (r != ReadStatus::Ok) showMessage(this, messageText(69), QMessageBox::Warning);
    return r == ReadStatus::Ok;
}

bool TEditorForm::eventFilter(QObject* watched, QEvent* event) {
    // Pages get their size only when the tab widget lays them out.
    if (event->type() == QEvent::Resize && (watched == tsVert || watched == tsHorz || watched == tsEL))
        layoutPages();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in a Mode 2 field or memo applies that box and is consumed, so the memo gets no
        // new line.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (int k = 1; k <= 6; ++k) {
                if (watched == memoHorzData[size_t(k - 1)]) {
                    ApplyMode2Memo(k);
                    return true;
                }
                if (watched == edHorzData[size_t(k - 1)]) {
                    ApplyMode2Field(k);
                    return true;
                }
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A press in an EL page parses that page's text into the shared elData, without expanding
        // it or showing notices.
        for (int k = 1; k <= 6; ++k)
            if (watched == ELMemo[size_t(k - 1)]->viewport())
                parseElText(memoBytes(ELMemo[size_t(k - 1)]->toPlainText()), elData);
    }
    // Caret moves by key or click update the status line; cursorPositionChanged covers the
    // remaining cases.
    if ((event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) &&
        (watched == mmData || watched == mmData->viewport()))
        updateMode1Status();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// EL mode

int TEditorForm::barOfPage(int page) const {
    // Maps a page to its bar under the current naming; -1 without a session.
    if (!designSession()) return -1;
    return barOfBox(page, designSession()->doc.layerMode, designSession()->doc.mainData.barCount);
}

int TEditorForm::activePage() const {
    // Pages count from 1; with no current tab this gives 0.
    return pcLayer->currentIndex() + 1;
}

QPlainTextEdit* TEditorForm::activeElMemo() const {
    const int k = activePage();
    // Returns null when no page is current.
    return k >= 1 && k <= 6 ? ELMemo[size_t(k - 1)] : nullptr;
}

void TEditorForm::elTextChanged(int page) {
    const size_t i = size_t(page - 1);
    // Runs on every edit of a page; each counted notice from parsing opens its own message box.
    ElParseResult parsed = parseElText(memoBytes(ELMemo[i]->toPlainText()), elData);
    for (int n = 0; n < parsed.countNotices; ++n) {
        Question q;
        q.title = QStringLiteral("Notice");
        q.text = QString::fromLatin1(kElRepeatNotice);
        q.buttons = QMessageBox::Ok;
        ask(this, q);
    }
    // On a good parse the page keeps the expansion and its total, and the applied marks are
    // cleared because the text no longer matches what was applied.
    if (parsed.ok) {
        ElExpansion e;
        expandElData(elData, e);
        lb3D[i] = QString::fromStdString(e.expanded);
        lb3T[i]->setText(QString::number(e.total));
        cbEL[i]->setChecked(false);
        sbEL[i]->setChecked(false);
    }
    // During reloads driven by the document, the settings are written once by the caller rather
    // than after each page.
    if (!refreshing_) WriteElState();
}

void TEditorForm::sbELClick(int page) {
    if (!designSession()) return;
    const size_t i = size_t(page - 1);
    const int bar = barOfPage(page);
    bool okTotal = false;
    // The page's total must parse as a number and be allowed for the course count and bar;
    // otherwise the button pops back up.
    const qlonglong total = lb3T[i]->text().toLongLong(&okTotal);
    if (!okTotal || !elApplyAllowed(total, designSession()->doc.mainData.courseCount, bar)) {
        sbEL[i]->setChecked(false);
        return;
    }
    const int box = boxOfBar(bar, designSession()->doc.layerMode, designSession()->doc.mainData.barCount);
    // A bar without a box under the current naming cannot be applied.
    if (box < 1) {
        sbEL[i]->setChecked(false);
        return;
    }
    // The expansion goes into both Mode 2 inputs of the bar's box and both are applied, each
    // storing its own undo step; the reload is held so texts are reloaded once at the end.
    edHorzData[size_t(box - 1)]->setText(lb3D[i]);
    memoHorzData[size_t(box - 1)]->setPlainText(lb3D[i]);
    holdRefresh_ = true;
    ApplyMode2Field(box);
    ApplyMode2Memo(box);
    holdRefresh_ = false;
    sbEL[i]->setChecked(true);
    ShowLappingText();
}

void TEditorForm::cbELClick(int page) {
    const size_t i = size_t(page - 1);
    // The applied flag is kept only if the apply left the button checked, then the state is saved.
    sbELClick(page);
    if (!sbEL[i]->isChecked()) cbEL[i]->setChecked(false);
    WriteElState();
}

void TEditorForm::ResetELText() {
    // Clearing each memo fires textChanged; refreshing_ stops a write per page, and the state is
    // written once at the end.
    refreshing_ = true;
    cbELmode->setChecked(false);
    for (size_t i = 0; i < 6; ++i) {
        ELMemo[i]->clear();
        lb3D[i].clear();
        lb3T[i]->setText(QStringLiteral("0"));
        cbEL[i]->setChecked(false);
        sbEL[i]->setChecked(false);
    }
    refreshing_ = false;
    WriteElState();
}

void TEditorForm::WriteElState() {
    if (!designSession()) return;
    Document& d = designSession()->doc;
    // Each page's slot depends on the naming and the bar count; slots that receive no page are
    // reset to empty.
    ChartSettings& cs = d.chartSettings;
    cs.elMode = cbELmode->isChecked() ? 1 : 0;
    for (int s = 0; s < ChartSettings::kSlots; ++s) {
        const int page = elPageWrittenToSlot(s, d.layerMode, d.mainData.barCount);
        ElSlot& slot = cs.el[size_t(s)];
        if (page < 1 || page > 6) {
            slot = ElSlot{};
            continue;
        }
        const size_t i = size_t(page - 1);
        slot.text = memoBytes(ELMemo[i]->toPlainText());
        slot.expanded = lb3D[i].toStdString();
        slot.total = lb3T[i]->text().toStdString();
    }
    // Applied flags are stored by page, not by slot.
    for (size_t i = 0; i < 6; ++i) cs.elApplied[i] = cbEL[i]->isChecked() ? 1 : 0;
}

void TEditorForm::ReadElState() {
    if (!designSession()) return;
    // Copied by value before ResetELText, which writes the empty state into these same settings.
    const ChartSettings cs = designSession()->doc.chartSettings;
    const Document& d = designSession()->doc;
    ResetELText();
    refreshing_ = true;
    cbELmode->setChecked(cs.elMode != 0);
    for (int page = 1; page <= 6; ++page) {
        const size_t i = size_t(page - 1);
        // A slot outside the range reads as empty.
        const int s = elSlotReadIntoPage(page, d.layerMode, d.mainData.barCount);
        const ElSlot empty{{}, {}, {}};
        const ElSlot& slot = s >= 0 && s < ChartSettings::kSlots ? cs.el[size_t(s)] : empty;
        ELMemo[i]->setPlainText(memoFromBytes(slot.text));
        lb3D[i] = QString::fromStdString(slot.expanded);
        lb3T[i]->setText(QString::fromStdString(slot.total));
    }
    refreshing_ = false;
    // A set applied flag applies that page's expansion again.
    for (int page = 1; page <= 6; ++page) {
        if (!cs.elApplied[size_t(page - 1)]) continue;
        cbEL[size_t(page - 1)]->setChecked(true);
        // cbELClick applies the page again, writing its expansion to the bar, and clears the flag
        // if that fails.
        cbELClick(page);
    }
    // The final write stores the flags as they ended up.
    WriteElState();
    if (isVisible()) RefreshMode3();
}

void TEditorForm::RefreshMode3() {
    if (!designSession()) return;
    const Document& d = designSession()->doc;
    const bool on = cbELmode->isChecked();
    for (size_t i = 0; i < 6; ++i) {
        lb3TT[i]->setText(QString::number(d.mainData.courseCount));
        // Apply buttons are unchecked on each refresh; cbEL keeps its applied flag while EL mode
        // is on.
        sbEL[i]->setChecked(false);
        // Pages are enabled only in EL mode and only up to the bar count, with at least page 1;
        // e.g. 3 bars enables pages 1 to 3.
        const bool enabled = on && int(i) + 1 <= std::max(1, d.mainData.barCount);
        ELMemo[i]->setEnabled(enabled);
        cbEL[i]->setEnabled(enabled);
        sbEL[i]->setEnabled(enabled);
        if (!on) cbEL[i]->setChecked(false);
    }
    if (on) {
        const int page = boxOfBar(d.currentBar, d.layerMode, d.mainData.barCount);
        if (page >= 1 && page <= 6) {
            // Signals are blocked so showing the current bar's page does not select that bar again
            // through pcLayerChanged.
            const QSignalBlocker block(pcLayer);
            pcLayer->setCurrentIndex(page - 1);
        }
    }
    WriteElState();
}

void TEditorForm::cbELmodeClick() {
    // Reacts only while visible; showEditor opens the input window when the editor is shown in EL
    // mode.
    if (!isVisible()) return;
    WriteElState();
    RefreshMode3();
    if (cbELmode->isChecked())
        showInputWindow();
    else
        destroyInputWindow();
}

void TEditorForm::leaveElMode() {
    // Does nothing when EL mode is already off; the settings are written even while the form is
    // hidden.
    if (!cbELmode->isChecked()) return;
    cbELmode->setChecked(false);
    if (isVisible()) {
        RefreshMode3();
        destroyInputWindow();
    }
    WriteElState();
}

void TEditorForm::showInputWindow() {
    // Created once, owned by the editor's parent when there is one; its constructor sets the
    // global pointer.
    if (!InputMode3DataForm) new TInputMode3DataForm(parentWidget() ? parentWidget() : this);
    const QRect g = frameGeometry();
    // Placed just under the editor, at the frame's top plus the client height.
    InputMode3DataForm->move(g.left(), g.top() + height());
    InputMode3DataForm->show();
    InputMode3DataForm->RzEditData->setFocus();
}

void TEditorForm::destroyInputWindow() {
    // Deleting a null pointer does nothing, so close, hide and the destructor may all call this.
    delete InputMode3DataForm;
    InputMode3DataForm = nullptr;
}

void TEditorForm::pcLayerChanged(int index) {
    if (!designSession()) return;
    const int k = index + 1;
    const Document& d = designSession()->doc;
    // Selecting an EL tab selects that page's bar in the session.
    designSession()->selectBar(barOfBox(k, d.layerMode, d.mainData.barCount));
}

void TEditorForm::elMemoPopup(int page, const QPoint& pos) {
    QPlainTextEdit* memo = ELMemo[size_t(page - 1)];
    const QString text = memo->toPlainText();
    const std::string bytes = memoBytes(text);
    QTextCursor cur = memo->textCursor();
    // Repeat is offered only where the caret's byte offset allows it.
    ELRepeat1->setVisible(elRepeatItemVisible(bytes, int64_t(byteOffset(text, cur.position()))));
    QAction* chosen = pmELMemo->exec(memo->viewport()->mapToGlobal(pos));
    // Nothing happens if the menu is dismissed or there is no floating window.
    if (!chosen || !FloatingWindow) return;
    FloatingWindow->edit->setText(QStringLiteral("0"));
    // The floating window asks for a number starting from 0; cancelling it ends here.
    if (!FloatingWindow->ShowAtPointer(QCursor::pos())) return;
    const auto n = FloatingWindow->value();
    if (chosen == ELRepeat1) {
        if (!n) {
            showMessage(
                this, QStringLiteral("'%1' is not a valid integer value.").arg(FloatingWindow->edit->text()),
                QMessageBox::Warning);
            return;
        }
        // An unreadable number warns and 0 repeats nothing.
        if (*n == 0) return;
        const size_t s = byteOffset(text, cur.selectionStart());
        const size_t e = byteOffset(text, cur.selectionEnd());
        // The selection is turned into byte offsets, and its start, length and count go to
        // elRepeatSelection, which returns the new page text.
        memo->setPlainText(memoFromBytes(elRepeatSelection(bytes, s, e - s, *n)));
    } else if (chosen == ELSearch1) {
        if (!n) return;
        int32_t s = 0, e = 0;
        QTextCursor c(memo->document());
        // Search selects course n's byte range, turned back into character positions; when nothing
        // is found the caret moves to the end.
        if (elSearchCourse(bytes, *n, s, e)) {
            c.setPosition(charOffset(bytes, size_t(s)));
            c.setPosition(charOffset(bytes, size_t(e)), QTextCursor::KeepAnchor);
        } else {
            c.movePosition(QTextCursor::End);
        }
        memo->setTextCursor(c);
    }
}

void TEditorForm::showEditor() {
    applyCaptions();
    show();
    raise();
    // In EL mode the editor opens on the EL tab with its input window.
    if (cbELmode->isChecked()) {
        pcEditor->setCurrentWidget(tsEL);
        RefreshMode3();
        showInputWindow();
    }
}
