/*
 * Edits the current guide bar of the open design: its threading runs on one page, and per-course
 * run-in values and flags on another. Both grids are read-only; values go in through line edits
 * whose Enter and arrow keys eventFilter routes to the ...Enter handlers and to cursor moves. Each
 * handler writes straight into designSession()->doc, calls expandThreading after threading
 * changes, then RefreshGrids; RefreshBarControls reloads the other controls under the loading_
 * flag so their change signals do not write back. Growing the threading is checked against
 * kMaxRepeatWidth through repeatWidthWith.
 */
#include "ui/bar_setup/guide_bar_form.h"

#include "core/bar_setup/run_in.h"
#include "core/document/document.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"
#include "ui/simulation/simulation_form.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

// Set by the constructor and cleared by the destructor only while it still points at this window.
TGuideBar_F* GuideBar_F = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {

// Warning for any needle count or repeat that would take the repeat width past kMaxRepeatWidth.
const QString kOutOfBound = QStringLiteral("Data Out Of Bound!");
// The run-in page's edits sit under their captions.
constexpr int kCourseFieldTop = 24;

// Integer input: optional sign and digits; anything else is no number.
std::optional<long long> parseInt(const QString& text) {
    bool ok = false;
    // Surrounding blanks are ignored: " 12 " gives 12, while "12a" or an empty text gives no
    // number.
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

bool isSetText(const QString& t) {
    // Letter O in either case and the digit 0 count as a set flag; any other text clears it.
    return t == QLatin1String("O") || t == QLatin1String("o") || t == QLatin1String("0");
}

QString flagText(bool on) {
    // The grids show a set flag as O and a clear one as X.
    return on ? QStringLiteral("O") : QStringLiteral("X");
}

int gridRows(size_t entries) {
    // Always at least 30 rows, and 10 spare rows once there are more than 20 entries: 5 entries
    // give 30 rows, 20 give 30, 25 give 35. Rows past the last run are where new runs are typed.
    return entries > 20 ? int(entries) + 10 : std::max(30, int(entries));
}

QTableWidget* makeGrid(QWidget* parent, const char* name, const std::vector<int>& widths) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColumnCount(int(widths.size()));
    for (size_t i = 0; i < widths.size(); ++i) g->setColumnWidth(int(i), widths[i]);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(25);
    // Cells are never edited in place; all input goes through the edits under the grids, and
    // contiguous selection lets one value go to a block of rows.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::ContiguousSelection);
    QFont f = g->font();
    f.setPointSize(10);
    g->setFont(f);
    QPalette p = g->horizontalHeader()->palette();
    p.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    g->horizontalHeader()->setPalette(p);
    return g;
}

} // namespace

TGuideBar_F::TGuideBar_F(QWidget* parent) : QDialog(parent, Qt::Tool) {
    GuideBar_F = this;
    setObjectName(QStringLiteral("GuideBar_F"));
    // GuideBarTable holds the window's texts; t(i) reads entry i for the title, tab names, headers
    // and captions.
    GuideBarTable = loadTable("Guide Bar");
    auto t = [this](int i) { return tableText(GuideBarTable, i); };
    setWindowTitle(t(9));
    setMinimumSize(650, 560);
    setMaximumWidth(650);
    resize(650, 600);

    lbBar = new QLabel(this);
    lbBar->setObjectName(QStringLiteral("lbBar"));
    lbBar->setGeometry(12, 6, 200, 20);
    QFont bold = lbBar->font();
    bold.setBold(true);
    lbBar->setFont(bold);

    pcGuideBar = new QTabWidget(this);
    pcGuideBar->setObjectName(QStringLiteral("pcGuideBar"));
    tsThreading = new QWidget;
    tsCourse = new QWidget;
    pcGuideBar->addTab(tsThreading, t(2));
    pcGuideBar->addTab(tsCourse, t(1));
    // Switching tabs moves focus to that page's value edit, so typing goes straight in.
    connect(pcGuideBar, &QTabWidget::currentChanged, this,
            [this](int page) { (page == 0 ? edThreadingInput : edCourseInput)->setFocus(); });

    // Threading page.
    sgThreading = makeGrid(tsThreading, "sgThreading", {63, 130, 130, 130, 130});
    sgThreading->setHorizontalHeaderLabels({QString(), t(2), t(4), t(14), t(10)});
    connect(sgThreading, &QTableWidget::cellClicked, this, [this](int r, int c) { sgThreadingClick(r, c); });
    sgThreading->setContextMenuPolicy(Qt::CustomContextMenu);
    ThreadingPopupMenu = new QMenu(this);
    pmAdd = ThreadingPopupMenu->addAction(t(7), this, [this] { pmAddClick(); });
    pmDelete = ThreadingPopupMenu->addAction(t(8), this, [this] { pmDeleteClick(); });
    pmRepeat = ThreadingPopupMenu->addAction(t(29), this, [this] { pmRepeatClick(); });
    connect(sgThreading, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const int row = sgThreading->rowAt(p.y());
        // A right-click below the last grid row gives -1 and keeps the previous row; pmAddClick
        // inserts at this row.
        if (row >= 0) lastThreadingRow_ = row;
        ThreadingPopupMenu->popup(sgThreading->viewport()->mapToGlobal(p));
    });

    auto edit = [this](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        // Each edit reports its keys to eventFilter, which turns Enter into the matching ...Enter
        // handler.
        e->installEventFilter(this);
        return e;
    };
    edThreadingInput = edit(tsThreading, "edThreadingInput");
    lbShift = new QLabel(t(3), tsThreading);
    edShift = edit(tsThreading, "edShift");
    gbRepeat = new QGroupBox(t(12), tsThreading);
    rbOptimization = new QRadioButton(gbRepeat);
    rbOptimization->setObjectName(QStringLiteral("rbOptimization"));
    rbManual = new QRadioButton(t(27), gbRepeat);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    edCompleteNeedle = edit(gbRepeat, "edCompleteNeedle");
    edCompleteNeedle->setText(QStringLiteral("12"));
    rbOptimization->setGeometry(10, 24, 170, 22);
    rbManual->setGeometry(186, 24, 80, 22);
    edCompleteNeedle->setGeometry(268, 23, 60, 24);
    connect(rbOptimization, &QRadioButton::toggled, this, [this](bool on) {
        // loading_ keeps RefreshBarControls's setChecked from writing back into the document; only
        // the button being checked acts, so each switch writes once.
        if (loading_ || !designSession() || !on) return;
        designSession()->doc.velLayer->repeatByOptimization = 1;
        edCompleteNeedle->setEnabled(false);
    });
    connect(rbManual, &QRadioButton::toggled, this, [this](bool on) {
        if (loading_ || !designSession() || !on) return;
        designSession()->doc.velLayer->repeatByOptimization = 0;
        edCompleteNeedle->setEnabled(true);
    });
    lbDescription = new QLabel(t(18), tsThreading);
    edInOutDescription = edit(tsThreading, "edInOutDescription");
    btExcute = new QPushButton(t(28), tsThreading);
    btExcute->setObjectName(QStringLiteral("btExcute"));
    connect(btExcute, &QPushButton::clicked, this, [this] { btExcuteClick(); });
    btYarnList = new QPushButton(t(13), tsThreading);
    btYarnList->setObjectName(QStringLiteral("btYarnList"));
    btYarnList->setEnabled(false); // until the yarn list window connects it

    // Course page.
    sgCourse = makeGrid(tsCourse, "sgCourse", {63, 120, 120, 100, 90, 90});
    sgCourse->setHorizontalHeaderLabels({t(5), QStringLiteral("mm/RACK"), t(20), t(25), t(17), t(19)});
    sgCourse->setMouseTracking(true);
    connect(sgCourse, &QTableWidget::cellClicked, this, [this](int r, int c) { sgCourseClick(r, c); });
    connect(sgCourse->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { courseHeaderClick(c); });
    connect(sgCourse, &QTableWidget::cellEntered, this, [this](int, int c) {
        Vel* b = bar();
        // The tooltip shows the average over all courses of run-in (column 1) or default run-in
        // (column 2), by integer division: 10, 12 and 15 give 37/3 = 12.
        if (!b || (c != 1 && c != 2) || b->courseStates.empty()) {
            sgCourse->setToolTip(QString());
            return;
        }
        long long sum = 0;
        for (const CourseState2& s : b->courseStates) sum += c == 1 ? s.runIn : s.defaultRunIn;
        sgCourse->setToolTip(QString::number(sum / (long long)b->courseStates.size()));
    });
    edCourseStart = edit(tsCourse, "edCourseStart");
    edCourseEnd = edit(tsCourse, "edCourseEnd");
    cbbData = new QComboBox(tsCourse);
    cbbData->setObjectName(QStringLiteral("cbbData"));
    cbbData->addItems({QStringLiteral("mm/Rack"), t(25), t(17), t(19)});
    edCourseInput = edit(tsCourse, "edCourseInput");
    // Without captions the two range edits and the value edit are three look-alike boxes.
    auto caption = [this](int entry, const char* name, QLineEdit* field) {
        auto* l = new QLabel(tableText(GuideBarTable, entry), tsCourse);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(field);
        l->setGeometry(field->x(), 4, field->width(), 18);
        return l;
    };
    btDefault = new QPushButton(t(20), tsCourse);
    btDefault->setObjectName(QStringLiteral("btDefault"));
    btFormula = new QPushButton(t(21), tsCourse);
    btFormula->setObjectName(QStringLiteral("btFormula"));
    btOptimization = new QPushButton(t(22), tsCourse);
    btOptimization->setObjectName(QStringLiteral("btOptimization"));
    connect(btDefault, &QPushButton::clicked, this, [this] { btDefaultClick(); });
    connect(btFormula, &QPushButton::clicked, this, [this] { btFormulaClick(); });
    connect(btOptimization, &QPushButton::clicked, this, [this] { btOptimizationClick(); });
    rgFormula = new QGroupBox(QStringLiteral("d = ?"), tsCourse);
    auto* formulaRow = new QHBoxLayout(rgFormula);
    formulaRow->setContentsMargins(10, 0, 10, 2); // the group is as low as the edits beside it
    auto* formulas = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QStringLiteral("d%1").arg(i + 1), rgFormula);
        formulaRow->addWidget(r);
        r->setObjectName(QStringLiteral("rbFormula%1").arg(i + 1));
        formulas->addButton(r, i); // formula 0 = d1, 1 = d2, 2 = d3
        rbFormula[size_t(i)] = r;
    }
    connect(formulas, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // idToggled also fires for the button being unchecked; only the checked one stores its id
        // as the current bar's formula, then the grids redraw.
        if (loading_ || !on || !designSession()) return;
        designSession()->doc.guideBarData.formula[size_t(barIndex())] = id;
        RefreshGrids();
    });
    cbNoTension = new QCheckBox(t(23), tsCourse);
    cbNoTension->setObjectName(QStringLiteral("cbNoTension"));
    cbBrightness = new QCheckBox(t(24), tsCourse);
    cbBrightness->setObjectName(QStringLiteral("cbBrightness"));
    connect(cbNoTension, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_ && designSession())
            designSession()->doc.guideBarData.noTension[size_t(barIndex())] = on ? 1 : 0;
    });
    connect(cbBrightness, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_ && designSession())
            designSession()->doc.guideBarData.brightnessByRunIn[size_t(barIndex())] = on ? 1 : 0;
    });
    auto* formulaText = new QLabel(tsCourse);
    formulaText->setObjectName(QStringLiteral("lbFormulas"));
    // Fixed text giving the formulas that the d1..d3 buttons choose between.
    formulaText->setText(QStringLiteral("L = SQRT( P*P + N*N*W*W ) + 2.05 * SQRT( P*P + 4*d*d ) + 7.28 * d\n"
                                        "d1 = 0.01371 * SQRT( DENIER )\n"
                                        "d2 = 0.01900 * SQRT( 12 * FILAMENT - 3 ) / 3\n"
                                        "d3 = 0.01140 * SQRT( DENIER )"));

    // caption() below copies each edit's x and width, so these geometries must be set before the
    // captions are made.
    edCourseStart->setGeometry(8, kCourseFieldTop, 60, 24);
    edCourseEnd->setGeometry(74, kCourseFieldTop, 60, 24);
    cbbData->setGeometry(140, kCourseFieldTop, 120, 24);
    edCourseInput->setGeometry(266, kCourseFieldTop, 100, 24);
    lbCourseStart = caption(15, "lbCourseStart", edCourseStart);
    lbCourseEnd = caption(16, "lbCourseEnd", edCourseEnd);
    lbCourseInput = caption(11, "lbCourseInput", edCourseInput);
    applyInterfaceFont(this, app().interfaceFontName);

    if (DesignSession* s = designSession()) {
        // Lets the design session show and hide this window and ask whether it is visible.
        s->offerWindow(
            DesignWindow::GuideBar, this, [this] { toggleWindow(); }, [this] { return isVisible(); });
        connect(s, &DesignSession::barRefreshed, this, [this] { RefreshBarControls(); });
        connect(s, &DesignSession::designReset, this, [this] {
            // A reset design also resets the guide bar data before the controls reload.
            designSession()->doc.guideBarData.reset();
            RefreshBarControls();
        });
        connect(s, &DesignSession::designOpened, this, [this] { RefreshBarControls(); });
    }
    // Fills the controls once for the design already open when the window is built.
    RefreshBarControls();
}

TGuideBar_F::~TGuideBar_F() {
    if (GuideBar_F == this) GuideBar_F = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Helpers

int TGuideBar_F::barIndex() const {
    // Clamped to 0..5 so an out-of-range current bar still gives an index into guideBarData's
    // per-bar entries; with no session it is 0.
    return designSession() ? std::clamp(designSession()->doc.currentBar, 0, 5) : 0;
}

Vel* TGuideBar_F::bar() const {
    // Unlike barIndex, gives null when currentBar lies outside the bars, and every handler that
    // edits a bar then does nothing.
    if (!designSession()) return nullptr;
    auto& bars = designSession()->doc.velLayer->bars;
    const int i = designSession()->doc.currentBar;
    return i >= 0 && i < int(bars.size()) ? &bars[size_t(i)] : nullptr;
}

// Least common multiple of the six bars' threading lengths, with extra added to the current bar:
// lengths 4 and 6 with four bars of 1 give 12, and adding 2 to the 4 gives 6. Missing bars and
// lengths below 1 count as 1. acc is 128-bit so the multiply cannot overflow before the check; any
// result past kMaxRepeatWidth, or a negative current length, comes back as kMaxRepeatWidth + 1.
int64_t TGuideBar_F::repeatWidthWith(int64_t extra) const {
    if (!designSession()) return 1;
    const auto& bars = designSession()->doc.velLayer->bars;
    const int current = designSession()->doc.currentBar;
    __int128 acc = 1;
    for (int i = 0; i < 6; ++i) {
        int64_t len = i < int(bars.size()) ? bars[size_t(i)].threadingLength() : 1;
        if (i == current) {
            len += extra;
            if (len < 0) return kMaxRepeatWidth + 1;
        }
        if (len < 1) len = 1;
        const int64_t g = std::gcd(int64_t(acc), len);
        acc = acc / g * len;
        if (acc > kMaxRepeatWidth) return kMaxRepeatWidth + 1;
    }
    return int64_t(acc);
}

std::vector<int> TGuideBar_F::selectedRows(QTableWidget* grid) const {
    // The union of all selected ranges, ascending and without duplicates; with no selection the
    // current row alone, and with neither an empty list.
    std::set<int> rows;
    for (const QTableWidgetSelectionRange& r : grid->selectedRanges())
        for (int i = r.topRow(); i <= r.bottomRow(); ++i) rows.insert(i);
    if (rows.empty() && grid->currentRow() >= 0) rows.insert(grid->currentRow());
    return {rows.begin(), rows.end()};
}

void TGuideBar_F::outOfBound() {
    showMessage(this, kOutOfBound, QMessageBox::Warning);
}

void TGuideBar_F::setCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    // Cells are made on first use, centred; text is set only when it differs, so unchanged cells
    // are left alone on each redraw.
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(row, column, item);
    }
    if (item->text() != text) item->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Refresh

void TGuideBar_F::RefreshBarControls() {
    if (!designSession()) return;
    // loading_ holds while the controls are set, so their toggled handlers leave the document
    // alone; it is cleared before the caption and grids redraw.
    loading_ = true;
    const VelLayer& layer = *designSession()->doc.velLayer;
    const GuideBarData& g = designSession()->doc.guideBarData;
    const int b = barIndex();
    const Vel* v = bar();
    edShift->setText(QString::number(v ? v->threadingStart : 0));
    edCompleteNeedle->setText(QString::number(layer.repeatNeedles));
    rbOptimization->setChecked(layer.repeatByOptimization == 1);
    // Both buttons are set explicitly, because unchecking one radio button does not check the
    // other.
    rbManual->setChecked(layer.repeatByOptimization != 1);
    edCompleteNeedle->setEnabled(layer.repeatByOptimization != 1);
    edInOutDescription->setText(shownText(g.inOutDescription[size_t(b)]));
    const int formula = g.formula[size_t(b)];
    for (int i = 0; i < 3; ++i) rbFormula[size_t(i)]->setChecked(formula == i);
    cbNoTension->setChecked(g.noTension[size_t(b)] != 0);
    cbBrightness->setChecked(g.brightnessByRunIn[size_t(b)] != 0);
    loading_ = false;
    RefreshOptimizationCaption();
    RefreshGrids();
}

void TGuideBar_F::RefreshOptimizationCaption() {
    if (!designSession()) return;
    // The optimisation button's caption ends with the layer's current threading repeat width,
    // refreshed after each threading change.
    rbOptimization->setText(tableText(GuideBarTable, 26) + QStringLiteral("   ") +
                            QString::number(designSession()->doc.velLayer->threadingRepeatWidth()));
}

void TGuideBar_F::RefreshGrids() {
    if (!designSession()) return;
    const int b = designSession()->doc.currentBar;
    const Document& d = designSession()->doc;
    // Layer mode numbers bars from 1 upward; otherwise they count down from the bar count, so with
    // 4 bars index 0 is named 4.
    lbBar->setText(barName(d.layerMode == BarNaming::Layer ? b + 1 : d.mainData.barCount - b, d.layerMode));
    const Vel* v = bar();
    const size_t runs = v ? v->threading.size() : 0;
    sgThreading->setRowCount(gridRows(runs));
    // Rows past the last run are blanked, since the grid keeps cells from a longer bar shown
    // before.
    for (int r = 0; r < sgThreading->rowCount(); ++r) {
        const bool used = size_t(r) < runs;
        setCell(sgThreading, r, 0, used ? QString::number(r + 1) : QString());
        if (!used) {
            for (int c = 1; c < 5; ++c) setCell(sgThreading, r, c, QString());
            continue;
        }
        const WaleState& w = v->threading[size_t(r)];
        setCell(sgThreading, r, 1, w.threaded ? QStringLiteral("In") : QStringLiteral("Out"));
        setCell(sgThreading, r, 2, QString::number(w.needleCount));
        // Yarns show as letters: index 0 is A, 2 is C.
        setCell(sgThreading, r, 3, QString(QChar(u'A' + w.yarnIndex)));
        // The mark flag is shown only on threaded runs.
        setCell(sgThreading, r, 4, w.threaded ? flagText(w.mark != 0) : QString());
    }

    const size_t courses = v ? v->courseStates.size() : 0;
    // Default run-in and ratio are shown only when there is one course state per lap; otherwise
    // those columns read -.
    const bool same = v && v->courseStates.size() == v->laps.size();
    sgCourse->setRowCount(gridRows(courses));
    for (int r = 0; r < sgCourse->rowCount(); ++r) {
        const bool used = size_t(r) < courses;
        if (!used) {
            for (int c = 0; c < 6; ++c) setCell(sgCourse, r, c, QString());
            continue;
        }
        const CourseState2& s = v->courseStates[size_t(r)];
        setCell(sgCourse, r, 0, QString::number(r + 1));
        setCell(sgCourse, r, 1, QString::number(s.runIn));
        setCell(sgCourse, r, 2, same ? QString::number(s.defaultRunIn) : QStringLiteral("-"));
        setCell(sgCourse, r, 3,
                same ? QString::number(s.runInRatio) + QLatin1Char('%') : QStringLiteral("-"));
        // Flags past the end of raiseFlags or forceFlags show as clear.
        setCell(sgCourse, r, 4, flagText(size_t(r) < v->raiseFlags.size() && v->raiseFlags[size_t(r)]));
        setCell(sgCourse, r, 5, flagText(size_t(r) < v->forceFlags.size() && v->forceFlags[size_t(r)]));
    }
}

// ---------------------------------------------------------------------------------------------
// Threading

void TGuideBar_F::edThreadingInputEnter() {
    // Applies the edit's text to the selected threading rows by the grid's current column: 2 sets
    // needle counts, 3 sets yarns; other columns and empty text change nothing. Selected rows past
    // the last run append new runs, one per row.
    Vel* v = bar();
    if (!v) return;
    const int column = sgThreading->currentColumn();
    const QString text = edThreadingInput->text();
    const std::vector<int> rows = selectedRows(sgThreading);
    const int runs = int(v->threading.size());
    if (column == 2 && !text.isEmpty()) {
        // A non-number is dropped silently; the new count is checked by passing it as extra width
        // to repeatWidthWith.
        const auto n = parseInt(text);
        if (!n) return;
        // A run needs at least one needle.
        if (*n < 1 || *n > kMaxRepeatWidth || repeatWidthWith(*n) > kMaxRepeatWidth) {
            outOfBound();
            return;
        }
        for (int r : rows) {
            if (r < runs)
                v->threading[size_t(r)].needleCount = int32_t(*n);
            else
                v->threading.push_back(WaleState{0, int32_t(*n), 1, 0});
        }
        v->expandThreading();
        edThreadingInput->clear();
        RefreshGrids();
        // Puts the cursor on the first row below the runs, ready for the next run.
        sgThreading->setCurrentCell(int(v->threading.size()), column);
    } else if (column == 3 && !text.isEmpty()) {
        const QChar c = text.at(0);
        // Upper-case letters give 0..25 from A; anything else is measured from a, so c gives 2.
        // The index is then clamped to the yarns there are: with two yarns c becomes 1, and with
        // none it is 0.
        int index = (c >= u'A' && c <= u'Z') ? c.unicode() - u'A' : c.unicode() - u'a';
        const int yarns = int(designSession()->doc.velLayer->yarns.size());
        if (index >= yarns) index = yarns - 1;
        if (index < 0) index = 0;
        for (int r : rows) {
            if (r < runs)
                v->threading[size_t(r)].yarnIndex = index;
            else
                v->threading.push_back(WaleState{index, 1, 1, 0});
        }
        v->expandThreading();
        edThreadingInput->clear();
        RefreshGrids();
        // Moves one row down, stopping at the grid's last row.
        sgThreading->setCurrentCell(std::min(sgThreading->currentRow() + 1, sgThreading->rowCount() - 1),
                                    column);
    }
    // Runs on every Enter, even when nothing changed.
    RefreshOptimizationCaption();
}

void TGuideBar_F::sgThreadingClick(int row, int column) {
    Vel* v = bar();
    if (!v || row < 0) return;
    lastThreadingRow_ = row;
    const int runs = int(v->threading.size());
    // Column 1 flips In/Out and column 4 flips the mark of an existing run; column 4 on the first
    // empty row appends a default run if the width allows. Any other click only records the row.
    if (column == 1 && row < runs) {
        v->threading[size_t(row)].threaded ^= 1;
    } else if (column == 4 && row < runs) {
        v->threading[size_t(row)].mark ^= 1;
    } else if (column == 4 && row == runs) {
        if (repeatWidthWith(1) > kMaxRepeatWidth) {
            outOfBound();
            return;
        }
        v->threading.push_back(WaleState{});
    } else {
        return;
    }
    v->expandThreading();
    RefreshGrids();
    RefreshOptimizationCaption();
}

void TGuideBar_F::pmAddClick() {
    Vel* v = bar();
    if (!v) return;
    const int runs = int(v->threading.size());
    // Inserting at the row count appends; rows further down do nothing.
    if (lastThreadingRow_ > runs) return;
    if (repeatWidthWith(1) > kMaxRepeatWidth) {
        outOfBound();
        return;
    }
    // The new run goes before lastThreadingRow_, the row last clicked or right-clicked.
    v->threading.insert(v->threading.begin() + lastThreadingRow_, WaleState{0, 1, 1, 0});
    v->expandThreading();
    RefreshGrids();
    RefreshOptimizationCaption();
}

void TGuideBar_F::pmDeleteClick() {
    Vel* v = bar();
    if (!v) return;
    std::vector<int> rows = selectedRows(sgThreading);
    const int runs = int(v->threading.size());
    // Descending order, so each erase leaves the indices still to be erased in place.
    std::sort(rows.rbegin(), rows.rend());
    std::vector<int> doomed;
    for (int r : rows) {
        if (r >= runs) break; // a row below the last run ends the deletion before anything goes
        doomed.push_back(r);
    }
    if (!rows.empty() && rows.front() >= runs) doomed.clear();
    for (int r : doomed) v->threading.erase(v->threading.begin() + r);
    // Every bar keeps at least one run: the needle cells and the chart read run 0.
    if (v->threading.empty()) v->threading.push_back(WaleState{});
    v->expandThreading();
    RefreshGrids();
    RefreshOptimizationCaption();
}

bool TGuideBar_F::repeatSelectedRuns(int count) {
    Vel* v = bar();
    if (!v) return false;
    // Counts below 1 are refused with a warning; 1 is allowed and appends nothing.
    if (count <= 0) {
        showMessage(this, QStringLiteral("0 이상의 반복 수를 적어주세요."), QMessageBox::Warning);
        return false;
    }
    const int runs = int(v->threading.size());
    std::vector<WaleState> chosen;
    for (int r : selectedRows(sgThreading)) {
        // Selected runs are taken in ascending order up to the first row past the last run.
        if (r >= runs) break;
        chosen.push_back(v->threading[size_t(r)]);
    }
    int64_t sum = 0;
    for (const WaleState& w : chosen) sum += w.needleCount;
    // count - 1 copies add that many times the chosen runs' needles, multiplied in 128 bits: runs
    // of 2 and 3 needles repeated 3 times add 2 * 5 = 10.
    const __int128 extra = __int128(count - 1) * sum;
    if (extra > kMaxRepeatWidth || repeatWidthWith(int64_t(extra)) > kMaxRepeatWidth) {
        outOfBound();
        return false;
    }
    // Copies go at the end of the threading, not after the selection.
    for (int k = 1; k < count; ++k) v->threading.insert(v->threading.end(), chosen.begin(), chosen.end());
    v->expandThreading();
    RefreshGrids();
    RefreshOptimizationCaption();
    return true;
}

void TGuideBar_F::pmRepeatClick() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Repeat"),
                                               tableText(GuideBarTable, 30) + QLatin1Char('\t'),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok) return;
    const auto n = parseInt(text);
    // A non-number becomes 0 and so the warning; numbers are clamped to -1..2^30 so they fit in
    // int.
    repeatSelectedRuns(n ? int(std::clamp<long long>(*n, -1, 1 << 30)) : 0);
}

// ---------------------------------------------------------------------------------------------
// Courses

void TGuideBar_F::edCourseInputEnter() {
    Vel* v = bar();
    if (!v) return;
    const QString text = edCourseInput->text();
    if (text.isEmpty()) return;
    const int courses = int(v->courseStates.size());
    // The flag lists are sized to the course count first, so the writes below can index any
    // course.
    v->raiseFlags.resize(size_t(courses), 0);
    v->forceFlags.resize(size_t(courses), 0);

    // Field: 0 run-in, 1 ratio, 2 raise, 3 force.
    auto apply = [&](int field, const std::vector<int>& rows) {
        std::optional<long long> n;
        // Run-in and ratio need a number, clamped to 0..INT32_MAX; raise and force read the text
        // as a flag through isSetText. Rows outside the courses are skipped.
        if (field < 2) {
            n = parseInt(text);
            if (!n) return false;
            n = std::clamp<long long>(*n, 0, INT32_MAX);
        }
        for (int r : rows) {
            if (r < 0 || r >= courses) continue;
            CourseState2& s = v->courseStates[size_t(r)];
            switch (field) {
            case 0:
                s.runIn = int32_t(*n);
                break;
            case 1:
                s.runInRatio = int32_t(*n);
                break;
            case 2:
                v->raiseFlags[size_t(r)] = isSetText(text) ? 1 : 0;
                break;
            default:
                v->forceFlags[size_t(r)] = isSetText(text) ? 1 : 0;
                break;
            }
        }
        return true;
    };

    if (!edCourseStart->text().isEmpty() && !edCourseEnd->text().isEmpty()) {
        const auto s = parseInt(edCourseStart->text()), e = parseInt(edCourseEnd->text());
        // With both range edits filled, the range is used instead of the grid selection and the
        // combo picks the field.
        if (!s || !e) return;
        const int count = designSession()->doc.mainData.courseCount;
        // Start and end are 1-based course numbers clamped to the design's course count, with
        // start at least 1: 3 to 5 gives rows 2, 3 and 4; an end below the start gives none.
        const long long start = std::max<long long>(1, std::clamp<long long>(*s, 0, count));
        const long long end = std::clamp<long long>(*e, 0, count);
        std::vector<int> rows;
        for (long long c = start; c <= end; ++c) rows.push_back(int(c - 1));
        if (!apply(cbbData->currentIndex(), rows)) return;
        edCourseStart->clear();
        edCourseEnd->clear();
    } else {
        // Grid columns to fields: run-in (1), ratio (3), raise (4), force (5); the number and
        // default columns take no input.
        static const int kFieldOfColumn[] = {-1, 0, -1, 1, 2, 3};
        const int column = sgCourse->currentColumn();
        if (column < 0 || column > 5 || kFieldOfColumn[column] < 0) return;
        if (!apply(kFieldOfColumn[column], selectedRows(sgCourse))) return;
    }
    // Reached only when apply succeeded; after a bad number the texts stay for correcting.
    edCourseInput->clear();
    RefreshGrids();
}

void TGuideBar_F::sgCourseClick(int row, int column) {
    Vel* v = bar();
    if (!v || (column != 4 && column != 5)) return;
    const int courses = int(v->courseStates.size());
    if (row < 0 || row >= courses) return;
    auto& flags = column == 4 ? v->raiseFlags : v->forceFlags;
    // The flag list may be shorter than the courses, so it is grown with clear flags before the
    // toggle.
    flags.resize(size_t(courses), 0);
    flags[size_t(row)] ^= 1;
    RefreshGrids();
}

void TGuideBar_F::courseHeaderClick(int column) {
    Vel* v = bar();
    if (!v || (column != 4 && column != 5)) return;
    const int courses = int(v->courseStates.size());
    auto& flags = column == 4 ? v->raiseFlags : v->forceFlags;
    flags.resize(size_t(courses), 0);
    // Clicking the raise or force header clears the whole column if any flag is set; otherwise it
    // sets the flag on each course whose laps entry has equal first and second, and clears the
    // rest.
    const bool any = std::any_of(flags.begin(), flags.end(), [](uint8_t f) { return f != 0; });
    for (int c = 0; c < courses; ++c) {
        const bool inlay =
            size_t(c) < v->laps.size() && v->laps[size_t(c)].first == v->laps[size_t(c)].second;
        flags[size_t(c)] = any ? 0 : (inlay ? 1 : 0);
    }
    RefreshGrids();
}

void TGuideBar_F::btDefaultClick() {
    Vel* v = bar();
    if (!v) return;
    // Copies every course's default run-in into its run-in.
    for (CourseState2& s : v->courseStates) s.runIn = s.defaultRunIn;
    RefreshGrids();
}

void TGuideBar_F::btFormulaClick() {
    if (!designSession()) return;
    setDefaultRunInWithFormula(designSession()->doc, designSession()->doc.currentBar);
    RefreshGrids();
}

void TGuideBar_F::btOptimizationClick() {
    if (!designSession()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The inlay side memories are the program's one pair, shared with the simulation.
    InlayMemory own;
    // own lives only for this call and is used when the simulation window does not exist.
    InlayMemory& memory = SimulationForm ? SimulationForm->context().inlayMemory : own;
    setDefaultRunInWithOptimization(designSession()->doc, designSession()->doc.currentBar, memory);
    QApplication::restoreOverrideCursor();
    RefreshGrids();
}

// ---------------------------------------------------------------------------------------------
// Other controls

void TGuideBar_F::edShiftEnter() {
    Vel* v = bar();
    if (!v || edShift->text().isEmpty()) return;
    const auto n = parseInt(edShift->text());
    if (!n) return;
    long long value = *n;
    // A negative shift becomes 0 and the edit shows the 0; large ones are capped at INT32_MAX.
    // barRefresh then recomputes the bar.
    if (value < 0) {
        value = 0;
        edShift->setText(QStringLiteral("0"));
    }
    v->threadingStart = int32_t(std::min<long long>(value, INT32_MAX));
    if (designSession()) designSession()->barRefresh();
}

void TGuideBar_F::edCompleteNeedleEnter() {
    if (!designSession()) return;
    const auto n = parseInt(edCompleteNeedle->text());
    if (!n) return;
    // Clamped to 1..kMaxRepeatWidth and written back, so the edit shows the value actually stored.
    const int value = int(std::clamp<long long>(*n, 1, kMaxRepeatWidth));
    designSession()->doc.velLayer->repeatNeedles = value;
    edCompleteNeedle->setText(QString::number(value));
}

void TGuideBar_F::edInOutDescriptionEnter() {
    if (!designSession()) return;
    // typedText is the counterpart of the shownText used when the controls load.
    designSession()->doc.guideBarData.inOutDescription[size_t(barIndex())] =
        typedText(edInOutDescription->text());
}

void TGuideBar_F::btExcuteClick() {
    if (!designSession()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers barRefresh and is restored once it returns.
    designSession()->barRefresh();
    QApplication::restoreOverrideCursor();
}

void TGuideBar_F::toggleWindow() {
    toggleToolWindow(this);
}

// ---------------------------------------------------------------------------------------------
// Events

void TGuideBar_F::moveCell(QTableWidget* grid, int fixedColumns, int key) {
    // Starts from the current cell, or from row 0 and the first movable column when there is none;
    // any key other than Left, Right or Up moves down. The result is clamped into the grid: on the
    // threading grid Left from column 2 stays at 2.
    int r = std::max(0, grid->currentRow()), c = std::max(fixedColumns, grid->currentColumn());
    switch (key) {
    case Qt::Key_Left:
        --c;
        break;
    case Qt::Key_Right:
        ++c;
        break;
    case Qt::Key_Up:
        --r;
        break;
    default:
        ++r;
        break;
    }
    grid->setCurrentCell(std::clamp(r, 0, grid->rowCount() - 1),
                         std::clamp(c, fixedColumns, grid->columnCount() - 1));
}

bool TGuideBar_F::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled; returning true swallows the key so neither the edit nor the
    // dialog sees it, returning false passes it on.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool arrow = k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
                       k->key() == Qt::Key_Down;
    // In the threading edit, Enter applies the value and the arrows move the grid cursor; other
    // keys are typed.
    if (watched == edThreadingInput) {
        if (enter)
            edThreadingInputEnter();
        else if (arrow)
            moveCell(sgThreading, 2, k->key()); // row numbers and In/Out are fixed columns
        else
            return false;
        return true;
    }
    if (watched == edCourseInput || watched == edCourseStart || watched == edCourseEnd) {
        // Enter applies only in the value edit and passes through in the two range edits; the
        // arrows move the course cursor from any of the three.
        if (enter && watched == edCourseInput)
            edCourseInputEnter();
        else if (arrow)
            moveCell(sgCourse, 1, k->key());
        else
            return false;
        return true;
    }
    // The remaining edits commit on Enter only.
    if (enter) {
        if (watched == edShift)
            edShiftEnter();
        else if (watched == edCompleteNeedle)
            edCompleteNeedleEnter();
        else if (watched == edInOutDescription)
            edInOutDescriptionEnter();
        else
            return false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TGuideBar_F::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Brings the grids up to date with the document on each show.
    RefreshGrids();
    // Ready to append: the current row is the first one below the last run.
    if (const Vel* v = bar())
        sgThreading->setCurrentCell(int(v->threading.size()), std::max(1, sgThreading->currentColumn()));
    (pcGuideBar->currentIndex() == 0 ? edThreadingInput : edCourseInput)->setFocus();
}

void TGuideBar_F::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The grids stretch with the height; the controls beside and below them stay.
    const int w = width(), h = height();
    pcGuideBar->setGeometry(4, 28, w - 8, h - 32);
    // Height left inside a page: the tab widget's height minus its tab bar and an 8-pixel margin.
    const int ph = h - 32 - pcGuideBar->tabBar()->sizeHint().height() - 8;
    // Threading page: the grid on top, two rows of controls under it.
    sgThreading->setGeometry(4, 4, w - 24, std::max(100, ph - 8 - 96));
    const int ty = sgThreading->geometry().bottom() + 8;
    edThreadingInput->setGeometry(4, ty, 140, 24);
    lbShift->setGeometry(154, ty + 2, 100, 20);
    edShift->setGeometry(256, ty, 70, 24);
    btExcute->setGeometry(340, ty - 2, 136, 28);
    btYarnList->setGeometry(482, ty - 2, 136, 28);
    gbRepeat->setGeometry(4, ty + 32, 336, 56);
    lbDescription->setGeometry(350, ty + 34, 260, 20);
    edInOutDescription->setGeometry(350, ty + 56, 268, 24);
    // The formula group and the captioned edits above the grid share one band.
    const int gridTop = kCourseFieldTop + 24 + 6;
    // gridTop is 24 + 24 + 6 = 54, just below the captioned edits; the formula group takes the
    // band's right side, 50 pixels high.
    rgFormula->setGeometry(380, 0, 238, gridTop - 4);
    // The course grid leaves 140 pixels for the buttons, check boxes and formula text under it.
    sgCourse->setGeometry(4, gridTop, w - 24, std::max(100, ph - gridTop - 140));
    const int by = sgCourse->geometry().bottom() + 6;
    btDefault->setGeometry(4, by, 110, 28);
    btFormula->setGeometry(118, by, 200, 28);
    btOptimization->setGeometry(322, by, 230, 28);
    cbNoTension->setGeometry(4, by + 34, 150, 22);
    cbBrightness->setGeometry(160, by + 34, 300, 22);
    // The formula label has no member pointer, so it is found by object name.
    if (QWidget* f = tsCourse->findChild<QLabel*>(QStringLiteral("lbFormulas")))
        f->setGeometry(4, by + 60, w - 24, 70);
}
