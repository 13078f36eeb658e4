/*
 * Shows the open design's yarn uses in an editable grid and its greige and finished machine
 * settings in a two-row total grid. The constructor builds both grids, offers the window to the
 * design session and reloads it on session signals while it is visible. refresh rebuilds the yarn
 * uses with refreshYarnUses, then fillGrids rewrites every cell. While fillGrids writes, filling_
 * is set, so the cellChanged and currentCellChanged signals it causes are ignored. Only a
 * committed entry in an ends column reaches sgYarnCellEntered, which stores it with enterUseEnds
 * and refreshes again.
 */
#include "ui/production/yarn_composition_data_form.h"

#include "core/document/document.h"
#include "core/production/composition.h"
#include "core/production/property_sheet.h"
#include "core/settings/number_format.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points at this window.
TYarnCompositionData_F* YarnCompositionData_F = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {

// Minimum pixel widths of the yarn grid columns, one per column; the constructor widens any column
// whose header text needs more room.
constexpr int kYarnWidths[kCompositionColumns] = {50, 80, 150, 50, 50, 70, 60, 60, 60, 80};
// Minimum widths of the five total grid columns: the row label, then four values.
constexpr int kTotalWidths[5] = {105, 200, 200, 105, 105};
// Also sizes the total grid, whose header plus two rows come to 3 * kRowHeight.
constexpr int kRowHeight = 25;
// Empty rows below the uses, as the grid has always shown them.
constexpr int kSpareRows = 10;

// Every grid gets fixed columns, a hidden row header, rows of kRowHeight, single selection and a
// 10-point font on both cells and header; widths must hold at least columns entries.
QTableWidget* makeGrid(QWidget* parent, const char* name, const int* widths, int columns) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColumnCount(columns);
    for (int i = 0; i < columns; ++i) g->setColumnWidth(i, widths[i]);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(kRowHeight);
    g->horizontalHeader()->setFixedHeight(kRowHeight);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->horizontalHeader()->setHighlightSections(false);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont f = g->font();
    f.setPointSize(10);
    g->setFont(f);
    g->horizontalHeader()->setFont(f);
    return g;
}

// An existing item is reused rather than replaced. The flags are set afresh on every call, so
// passing editable false also removes an edit flag set earlier.
void setCell(QTableWidget* g, int row, int column, const QString& text, bool editable) {
    QTableWidgetItem* item = g->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row, column, item);
    }
    item->setText(text);
    item->setTextAlignment(Qt::AlignCenter);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
}

// Ends per beam, beam count and total ends are the only columns a user can type into.
bool isEndsColumn(int column) {
    return column == kColEndsPerBeam || column == kColBeamCount || column == kColTotalEnds;
}

} // namespace

TYarnCompositionData_F::TYarnCompositionData_F(QWidget* parent) : QDialog(parent, Qt::Tool) {
    YarnCompositionData_F = this;
    setObjectName(QStringLiteral("YarnCompositionData_F"));
    CompositionTable = loadTable("Composition");
    // t(i) reads entry i of the Composition string table for the title and the translated headers.
    auto t = [this](int i) { return tableText(CompositionTable, i); };
    setWindowTitle(t(0));

    sgYarn = makeGrid(this, "sgYarn", kYarnWidths, kCompositionColumns);
    sgYarn->setHorizontalHeaderLabels({t(1), t(13), QStringLiteral("Spec."), t(14), t(15), t(16),
                                       QStringLiteral("m/yard"), QStringLiteral("g/yard"),
                                       QStringLiteral("%"), QStringLiteral("mm/RACK")});
    // Columns keep their classic widths unless the language's header needs more room.
    const QFontMetrics headerMetrics(sgYarn->horizontalHeader()->font());
    // A header is given 12 pixels beyond its text. Example: text measuring 60 pixels needs 72, so
    // a 50-pixel column grows to 72 while an 80-pixel column stays at 80.
    for (int c = 0; c < kCompositionColumns; ++c) {
        const int needed = headerMetrics.horizontalAdvance(sgYarn->horizontalHeaderItem(c)->text()) + 12;
        sgYarn->setColumnWidth(c, std::max(kYarnWidths[c], needed));
    }
    sgYarn->setToolTip(t(12));
    // AnyKeyPressed starts an edit as soon as a key is typed; only cells that carry the editable
    // flag accept it.
    sgYarn->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // cellChanged also fires for every cell fillGrids writes; filling_ keeps those writes from
    // being taken as entries.
    connect(sgYarn, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!filling_) sgYarnCellEntered(r, c);
    });
    connect(sgYarn, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { onCurrentCellChanged(r, c); });

    sgTotal = makeGrid(this, "sgTotal", kTotalWidths, 5);
    sgTotal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTotal->setHorizontalHeaderLabels({QString(), t(6), t(7), t(10), t(11)});
    for (int c = 0; c < 5; ++c) {
        const int needed = headerMetrics.horizontalAdvance(sgTotal->horizontalHeaderItem(c)->text()) + 12;
        sgTotal->setColumnWidth(c, std::max(kTotalWidths[c], needed));
    }
    // Row 0 holds the greige settings and row 1 the finished ones.
    sgTotal->setRowCount(2);
    // Header plus two rows plus the frame on both sides, so the whole grid shows without scroll
    // bars.
    sgTotal->setFixedHeight(3 * kRowHeight + 2 * sgTotal->frameWidth());
    sgTotal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgTotal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // Stretch factor 1: the yarn grid takes any extra height, while the total grid keeps its fixed
    // height.
    layout->addWidget(sgYarn, 1);
    layout->addWidget(sgTotal);

    int width = 0;
    for (int c = 0; c < kCompositionColumns; ++c) width += sgYarn->columnWidth(c);
    // The sum of the yarn column widths plus both frames, 12 for the 6-pixel layout margins on
    // each side, and 20 more.
    resize(width + 2 * sgYarn->frameWidth() + 12 + 20, 420);
    applyInterfaceFont(this, app().interfaceFontName);

    // Offering the window and reloading it on design changes happen only when a session exists.
    if (DesignSession* s = designSession()) {
        s->offerWindow(
            DesignWindow::Composition, this, [this] { toggleWindow(); }, [this] { return isVisible(); });
        // A hidden window skips the reload; showEvent refreshes it when it is shown.
        auto reloadIfVisible = [this] {
            if (isVisible()) refresh();
        };
        connect(s, &DesignSession::barRefreshed, this, reloadIfVisible);
        connect(s, &DesignSession::designOpened, this, reloadIfVisible);
        connect(s, &DesignSession::designReset, this, reloadIfVisible);
        connect(s, &DesignSession::machineSettingsChanged, this, reloadIfVisible);
    }
}

TYarnCompositionData_F::~TYarnCompositionData_F() {
    if (YarnCompositionData_F == this) YarnCompositionData_F = nullptr;
}

// The uses are recomputed before fillGrids reads them, so both grids match the current design.
void TYarnCompositionData_F::refresh() {
    if (!designSession()) return;
    refreshYarnUses(designSession()->doc);
    fillGrids();
}

void TYarnCompositionData_F::fillGrids() {
    if (!designSession()) return;
    // Stays set until the last cell is written, so these writes neither store ends nor move the
    // cursor.
    filling_ = true;
    const Document& doc = designSession()->doc;
    const VelLayer& layer = *doc.velLayer;
    const auto& uses = layer.yarnUses;
    // Example: 3 uses give 13 rows; rows 3 to 12 stay blank and read-only.
    const int rows = int(uses.size()) + kSpareRows;
    if (sgYarn->rowCount() != rows) sgYarn->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kCompositionColumns; ++c) {
            const bool isUse = r < int(uses.size());
            const QString text =
                isUse ? QString::fromStdString(compositionCellText(uses[size_t(r)], layer.yarns, c))
                      : QString();
            // Only the ends cells of real uses become editable.
            setCell(sgYarn, r, c, text, isUse && isEndsColumn(c));
        }
    }

    const MainData& m = doc.mainData;
    const SimulationData& s = doc.simulationData;
    auto num = [](double v) { return QString::fromStdString(numberText(v, 2)); };
    // Greige row: label from string 8, the gauge as a whole number, cpc and width to two decimals,
    // then the total weight per yard of all uses.
    const QString greige[5] = {tableText(CompositionTable, 8), QString::number(m.gauge), num(m.cpc),
                               num(m.width), num(totalWeightPerYard(uses))};
    // The finished row has no weight of its own, so a dash is shown there.
    const QString finished[5] = {tableText(CompositionTable, 9), num(s.fabricWpi), num(s.fabricCpc),
                                 num(s.fabricWidth), QStringLiteral("-")};
    for (int c = 0; c < 5; ++c) {
        setCell(sgTotal, 0, c, greige[c], false);
        setCell(sgTotal, 1, c, finished[c], false);
    }
    filling_ = false;
}

void TYarnCompositionData_F::onCurrentCellChanged(int row, int column) {
    // Skipped while filling, when there is no current cell (-1), and when the cursor is already on
    // an ends column.
    if (filling_ || row < 0 || column < 0 || isEndsColumn(column)) return;
    // Only the ends can be typed; the cursor goes to the total ends of the row.
    sgYarn->setCurrentCell(row, kColTotalEnds);
}

// Rows below the uses and columns other than the ends are ignored, so typing in a spare row stores
// nothing.
void TYarnCompositionData_F::sgYarnCellEntered(int row, int column) {
    if (!designSession()) return;
    auto& uses = designSession()->doc.velLayer->yarnUses;
    if (row < 0 || row >= int(uses.size()) || !isEndsColumn(column)) return;
    const QTableWidgetItem* item = sgYarn->item(row, column);
    const QString text = item ? item->text() : QString();
    // An emptied cell stores nothing; fillGrids puts the current value back.
    if (text.isEmpty()) {
        fillGrids();
        return;
    }
    int32_t value = 0;
    // When the text is not an integer, the warning quotes it and fillGrids restores the shown
    // value; the use is left unchanged.
    if (!parseIntEntry(text.toStdString(), value)) {
        showMessage(this, QStringLiteral("'%1' is not a valid integer value").arg(text),
                    QMessageBox::Warning);
        fillGrids();
        return;
    }
    // enterUseEnds stores the value and returns the column the cursor should move to, negative for
    // none; refresh then rebuilds the uses and both grids.
    const int next = enterUseEnds(uses[size_t(row)], column, value);
    refresh();
    // The use may have moved when the list was rebuilt; the cursor stays on the row.
    if (next >= 0 && row < sgYarn->rowCount()) sgYarn->setCurrentCell(row, next);
}

void TYarnCompositionData_F::toggleWindow() {
    toggleToolWindow(this);
}

// Reloads before the window first paints, so data changed while it was hidden is not shown stale.
void TYarnCompositionData_F::showEvent(QShowEvent* event) {
    refresh();
    QDialog::showEvent(event);
}

void TYarnCompositionData_F::changeEvent(QEvent* event) {
    // Yarns and run-in edited in other windows show up when this one is brought back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible()) refresh();
    QDialog::changeEvent(event);
}
