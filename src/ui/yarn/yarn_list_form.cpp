/*
 * Shows and edits the open design's yarn table as a grid with a typing box above it. A Qt table
 * model maps view cells onto the table helpers' one-based rows and columns, and a delegate draws
 * colour swatches and yarn pictures. Typed text, the material and optical code menus, the colour
 * picker, the arrange dialog and yarn files all change the yarns of the session's velLayer, and
 * each such change then goes through afterChange to update yarn uses, the grid and the chart. A
 * mouse press on a cell or a row letter records clickedRow first, and the add, load, save and
 * import actions act on that row, while the code menus act on the current cell's row.
 */
#include "ui/yarn/yarn_list_form.h"

#include "core/document/document.h"
#include "core/production/composition.h"
#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_file.h"
#include "core/yarn/yarn_list.h"
#include "core/yarn/yarn_maker.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/lapping/design_form.h"
#include "ui/production/yarn_composition_data_form.h"
#include "ui/yarn/yarn_arrange_form.h"
#include "ui/yarn/yarn_design_form.h"
#include "ui/yarn/yarn_table_form.h"
#include <cstdlib>
#include <filesystem>

#include <QAbstractTableModel>
#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

// The one open yarn list window, set by the constructor and cleared by the destructor.
TYarnListForm* YarnListForm = nullptr;
// When set, these hooks take the place of the file dialog, the colour picker and the arrange
// dialog's exec; when empty, the real dialogs run.
std::function<QString(bool)> TYarnListForm::yarnFileChooser;
std::function<bool(QWidget*, uint32_t&)> TYarnListForm::colourPicker;
std::function<bool(QDialog*)> TYarnListForm::arrangeDialog;

using namespace kentra;
using namespace kentra::ui;

namespace {

constexpr int kRowHeight = 25;
constexpr int kInputWidth = 216;

// Null while no design is open or the design has no velLayer; every caller checks for null before
// touching the yarns.
std::vector<Yarn>* tableYarns() {
    if (!designSession() || !designSession()->doc.velLayer) return nullptr;
    return &designSession()->doc.velLayer->yarns;
}

} // namespace

// The grid shows the yarn table through this model: view row r is grid row r + 1 and view
// column c is grid column c + 1 (the header row and the letter column are the view's headers).
class YarnListModel : public QAbstractTableModel {
public:
    explicit YarnListModel(TYarnListForm* form) : QAbstractTableModel(form), form_(form) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        // The letter column is the vertical header, so the model has one column fewer than the
        // grid.
        return parent.isValid() ? 0 : kYarnListColumns - 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // The table helpers count from 1, with row 0 and column 0 as headers, so view cell (0, 0)
        // is table cell (1, 1).
        const int row = index.row() + 1;
        const int column = index.column() + 1;
        switch (role) {
        case Qt::DisplayRole: {
            const std::vector<Yarn>* yarns = tableYarns();
            if (!yarns) return QString();
            return QString::fromStdString(yarnListCellText(*yarns, row, column));
        }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::ToolTipRole:
            // Only the cost column carries a tooltip, table text 14.
            return column == kYlCost ? tableText(form_->YarnListTable, 14) : QString();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole) return {};
        // Row letters come from the one-based row, so section 0 shows row 1's letter.
        if (orientation == Qt::Vertical) return QString::fromStdString(yarnListRowLetter(section + 1));
        const int column = section + 1;
        if (column == kYlPreview) return QStringLiteral("Preview");
        // A column with no header text gives a negative index and an empty caption.
        const int index = yarnListHeaderIndex(column);
        return index < 0 ? QString() : tableText(form_->YarnListTable, index);
    }

    // The row count follows the table; every cell is drawn anew.
    void sync() {
        const std::vector<Yarn>* yarns = tableYarns();
        // yarnListRowCount counts the header row too, hence the minus one; with no table the count
        // for zero yarns is used.
        const int rows = yarnListRowCount(yarns ? yarns->size() : 0) - 1;
        // Rows are only added or dropped at the end, each inside the begin/end pair the view
        // needs: going from 10 to 12 rows inserts view rows 10 and 11, going back removes them.
        if (rows > rows_) {
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows(QModelIndex(), rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        // Every remaining cell and row letter is marked changed, because the model stores no texts
        // and computes each one from the live yarns on every call.
        if (rows_ > 0) {
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
            emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
        }
    }

private:
    TYarnListForm* form_;
    int rows_ = 0;
};

namespace {

// Draws the colour swatch and the yarn picture; other cells are plain centred texts.
class YarnListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int column = index.column() + 1;
        const std::vector<Yarn>* yarns = tableYarns();
        // A row past the last yarn gives null; such cells fall through to the default painting.
        const Yarn* y = yarns ? yarnAtRow(*yarns, index.row() + 1) : nullptr;
        // Only a colour cell that holds a yarn gets the custom drawing and the selection frame
        // below; preview and plain cells return after their own drawing.
        if (column == kYlColor && y) {
            paintSwatch(p, option.rect, *y);
        } else if (column == kYlPreview) {
            QStyledItemDelegate::paint(p, option, index);
            if (y) paintPreview(p, option.rect, *y);
            return;
        } else {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The swatch fills the whole cell and hides the default selection highlight, so a 2-pixel
        // frame in the highlight colour marks a selected swatch.
        if (option.state & QStyle::State_Selected) {
            p->save();
            p->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            p->drawRect(option.rect.adjusted(1, 1, -1, -1));
            p->restore();
        }
    }

private:
    static void paintSwatch(QPainter* p, const QRect& cell, const Yarn& y) {
        // The low byte is red, the next green and the third blue: 0x0000FF paints pure red,
        // 0xFF0000 pure blue.
        const uint32_t c = uint32_t(y.color);
        p->save();
        // A 3-pixel gray border stays around the colour, and the colour's CMY text is drawn in
        // 6-point type at its top left.
        p->fillRect(cell, QColor(128, 128, 128));
        p->fillRect(cell.adjusted(3, 3, -3, -3),
                    QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        QFont f = p->font();
        f.setPointSize(6);
        p->setFont(f);
        p->setPen(Qt::black);
        p->drawText(cell.adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromStdString(cmyText(y.color)));
        p->restore();
    }

    static void paintPreview(QPainter* p, const QRect& cell, const Yarn& y) {
        const std::vector<uint8_t> px = yarnPreviewPixels(y);
        // An empty pixel vector means there is no picture, so the cell keeps only the default
        // drawing.
        if (px.empty()) return;
        // The image reads px as 3 bytes per pixel in blue-green-red order, with rows of
        // kYarnPreviewWidth * 3 bytes; px stays alive while it is drawn in this scope.
        const QImage image(px.data(), kYarnPreviewWidth, kYarnPreviewHeight, kYarnPreviewWidth * 3,
                           QImage::Format_BGR888);
        p->drawImage(cell.topLeft(), image);
    }
};

} // namespace

// Builds the input row and the grid, sizes the window to fit every column, and hooks into the
// design session and the guide bar's Yarn List button when they exist.
TYarnListForm::TYarnListForm(QWidget* parent) : QDialog(parent, Qt::Tool) {
    YarnListForm = this;
    setObjectName(QStringLiteral("YarnListForm"));
    // Captions come from the YarnList string table; text(i) reads entry i of it.
    YarnListTable = loadTable("YarnList");

    edInput = new QLineEdit(this);
    edInput->setObjectName(QStringLiteral("edInput"));
    edInput->setFixedWidth(kInputWidth);
    // Through this filter, Enter commits the typed text and the arrow keys move the current cell;
    // see eventFilter.
    edInput->installEventFilter(this);
    sbYarnTable = new QPushButton(QStringLiteral("Yarn Table"), this);
    sbYarnTable->setObjectName(QStringLiteral("sbYarnTable"));
    connect(sbYarnTable, &QPushButton::clicked, this, [this] { yarnTableClick(); });
    lbSpec = new QLabel(this);
    lbSpec->setObjectName(QStringLiteral("lbSpec"));
    lbSpec->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long preview must not widen the window.
    lbSpec->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    model_ = new YarnListModel(this);
    YarnListStringGrid = new QTableView(this);
    YarnListStringGrid->setObjectName(QStringLiteral("YarnListStringGrid"));
    YarnListStringGrid->setModel(model_);
    YarnListStringGrid->setItemDelegate(new YarnListDelegate(YarnListStringGrid));
    YarnListStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A contiguous block lets one typed value or one delete cover several rows of a column.
    YarnListStringGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    YarnListStringGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // All typing happens in edInput: the grid never takes the focus.
    YarnListStringGrid->setFocusPolicy(Qt::NoFocus);
    YarnListStringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    YarnListStringGrid->setMouseTracking(true);
    QFont gridFont = YarnListStringGrid->font();
    gridFont.setPointSize(10);
    YarnListStringGrid->setFont(gridFont);
    QHeaderView* top = YarnListStringGrid->horizontalHeader();
    QHeaderView* side = YarnListStringGrid->verticalHeader();
    top->setFont(gridFont);
    side->setFont(gridFont);
    top->setSectionResizeMode(QHeaderView::Fixed);
    top->setHighlightSections(false);
    top->setFixedHeight(kRowHeight);
    side->setSectionResizeMode(QHeaderView::Fixed);
    side->setDefaultSectionSize(kRowHeight);
    // The row-letter header is as wide as the table's letter column.
    side->setFixedWidth(yarnListColumnWidth(kYlLetter));
    side->setDefaultAlignment(Qt::AlignCenter);
    side->setHighlightSections(false);
    side->setContextMenuPolicy(Qt::CustomContextMenu);
    // sync runs before applyCaptions and setCurrentCell, since setCurrentCell does nothing while
    // the model has no rows.
    model_->sync();
    applyCaptions();

    // Presses on the grid and on the row letters reach eventFilter before the view handles them,
    // so clickedRow is set before clicked or a context menu fires.
    YarnListStringGrid->viewport()->installEventFilter(this);
    side->viewport()->installEventFilter(this);
    connect(YarnListStringGrid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { gridLeftClick(i.row() + 1, i.column() + 1); });
    connect(YarnListStringGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { gridContextMenu(pos); });
    // Right-clicking a row letter always opens the general menu, which acts on the row recorded by
    // the press.
    connect(side, &QWidget::customContextMenuRequested, this, [this, side](const QPoint& pos) {
        PopupMenuStringGrid->popup(side->viewport()->mapToGlobal(pos));
    });
    buildMenus();

    auto* row = new QHBoxLayout;
    row->addWidget(edInput);
    row->addWidget(sbYarnTable);
    row->addStretch(1);
    row->addWidget(lbSpec, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(row);
    layout->addWidget(YarnListStringGrid, 1);

    // The width is the letter column plus the column widths set by applyCaptions, both frames, 12
    // for the layout margins and 20 spare; the height fits 16 rows plus 60 for the header and the
    // input row.
    int width = yarnListColumnWidth(kYlLetter);
    for (int c = 1; c < kYarnListColumns; ++c) width += YarnListStringGrid->columnWidth(c - 1);
    resize(width + 2 * YarnListStringGrid->frameWidth() + 12 + 20, 16 * kRowHeight + 60);
    applyInterfaceFont(this, app().interfaceFontName);
    setCurrentCell(1, 1);

    if (DesignSession* s = designSession()) {
        // The session gets this window's toggle and visibility test under DesignWindow::YarnList.
        s->offerWindow(
            DesignWindow::YarnList, this, [this] { toggleWindow(); }, [this] { return isVisible(); });
        // A hidden window skips these reloads, and showEvent reloads it when it next appears.
        auto reloadIfVisible = [this] {
            if (isVisible()) refreshGrid();
        };
        connect(s, &DesignSession::designOpened, this, reloadIfVisible);
        connect(s, &DesignSession::designReset, this, reloadIfVisible);
        connect(s, &DesignSession::barRefreshed, this, reloadIfVisible);
    }
    if (GuideBar_F && GuideBar_F->btYarnList) {
        GuideBar_F->btYarnList->setEnabled(true);
        connect(GuideBar_F->btYarnList, &QPushButton::clicked, this, [this] { toggleWindow(); });
    }
}

TYarnListForm::~TYarnListForm() {
    // The global is cleared only if it still points here, so a newer window's registration is
    // kept.
    if (YarnListForm == this) YarnListForm = nullptr;
    // Hidden while the window's texts still exist: the dialog's own destructor hides it after
    // they are gone, and the grid's header would read them then.
    hide();
}

QString TYarnListForm::text(int index) const {
    return tableText(YarnListTable, index);
}

void TYarnListForm::applyCaptions() {
    setWindowTitle(text(0));
    // Columns keep their widths unless the language's header needs more room; the material
    // column also fits its longest own text.
    const QFontMetrics metrics(YarnListStringGrid->horizontalHeader()->font());
    // A column gets the larger of its default width and its header text plus 12: a header 80 px
    // wide over a 70 px default column gives 92.
    for (int c = 1; c < kYarnListColumns; ++c) {
        const QString header = model_->headerData(c - 1, Qt::Horizontal, Qt::DisplayRole).toString();
        int needed = metrics.horizontalAdvance(header);
        // SPANDEX is the longest material caption in the menu, so the cell can always show it.
        if (c == kYlMaterial) needed = std::max(needed, metrics.horizontalAdvance(QStringLiteral("SPANDEX")));
        YarnListStringGrid->setColumnWidth(c - 1, std::max(yarnListColumnWidth(c), needed + 12));
    }
}

void TYarnListForm::buildMenus() {
    PopupMenuStringGrid = new QMenu(this);
    PopupMenuStringGrid->setObjectName(QStringLiteral("PopupMenuStringGrid"));
    // Menu captions are table texts: 6 add, 7 delete, 18 load, 21 yarn table, 17 save.
    pmAdd = PopupMenuStringGrid->addAction(text(6), this, [this] { pmAddClick(); });
    pmDelete = PopupMenuStringGrid->addAction(text(7), this, [this] { pmDeleteClick(); });
    pmLoad = PopupMenuStringGrid->addAction(text(18), this, [this] { pmLoadClick(); });
    pmLoadyan = PopupMenuStringGrid->addAction(text(21), this, [this] {
        // yarnTableClick calls the table's toggle, so it is only called while the table window is
        // absent or hidden.
        if (!YarnTableForm || !YarnTableForm->isVisible()) yarnTableClick();
    });
    pmSave = PopupMenuStringGrid->addAction(text(17), this, [this] { pmSaveClick(); });
    pmAdd->setObjectName(QStringLiteral("pmAdd"));
    pmDelete->setObjectName(QStringLiteral("pmDelete"));
    pmLoad->setObjectName(QStringLiteral("pmLoad"));
    pmLoadyan->setObjectName(QStringLiteral("pmLoadyan"));
    pmSave->setObjectName(QStringLiteral("pmSave"));

    struct Item {
        const char* name;
        const char* caption;
        uint8_t code;
    };
    // Each entry pairs an action's object name, its caption and the code sent to codeMenuClick;
    // codes follow the code numbering, not the menu order, so the material " - " item sends 2 and
    // the optical one 6.
    const Item materials[] = {{"pmymNONE", " - ", 2},      {"pmymPO", "P", 0},
                              {"pmymNY", "N", 1},          {"pmymSPANDEX", "SPANDEX", 3},
                              {"pmymCOTTON", "COTTON", 4}, {"pmymDirectInput", "", 5}};
    const Item optical[] = {{"pmypNONE", " - ", 6},    {"pmypSD", "SD", 0},   {"pmypFD", "FD", 1},
                            {"pmypCD", "CD", 2},       {"pmypSPK", "SPK", 3}, {"pmypBRT", "BRT", 4},
                            {"pmypPDD", "PDD", 5},     {"pmypSDY", "SDY", 7}, {"pmypAMT", "AMT", 8},
                            {"pmypDirectInput", "", 9}};
    // fill returns the last action added; in both lists that is the direct-input item, whose empty
    // caption is replaced by text 20.
    auto fill = [this](QMenu* menu, int column, const Item* items, size_t count) {
        QAction* last = nullptr;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t code = items[i].code;
            last = menu->addAction(QString::fromLatin1(items[i].caption), this,
                                   [this, column, code] { codeMenuClick(column, code); });
            last->setObjectName(QString::fromLatin1(items[i].name));
        }
        return last;
    };
    PopupMenuStringGridMaterial = new QMenu(this);
    PopupMenuStringGridMaterial->setObjectName(QStringLiteral("PopupMenuStringGridMaterial"));
    pmymDirectInput = fill(PopupMenuStringGridMaterial, kYlMaterial, materials, std::size(materials));
    PopupMenuStringGridOpticalProperty = new QMenu(this);
    PopupMenuStringGridOpticalProperty->setObjectName(QStringLiteral("PopupMenuStringGridOpticalProperty"));
    pmypDirectInput = fill(PopupMenuStringGridOpticalProperty, kYlOptical, optical, std::size(optical));
    pmymDirectInput->setText(text(20));
    pmypDirectInput->setText(text(20));
}

int TYarnListForm::currentRow() const {
    const QModelIndex i = YarnListStringGrid->currentIndex();
    // With no current cell, row 1 and column 1 are assumed.
    return i.isValid() ? i.row() + 1 : 1;
}

int TYarnListForm::currentCol() const {
    const QModelIndex i = YarnListStringGrid->currentIndex();
    return i.isValid() ? i.column() + 1 : 1;
}

// The cell is clamped into the grid before it is selected: row 0 becomes 1, and a column past the
// end becomes the last data column; with no rows nothing is selected.
void TYarnListForm::setCurrentCell(int row, int column) {
    const int rows = model_->rowCount();
    if (rows <= 0) return;
    row = std::clamp(row, 1, rows);
    column = std::clamp(column, 1, kYarnListColumns - 1);
    const QModelIndex i = model_->index(row - 1, column - 1);
    YarnListStringGrid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    YarnListStringGrid->scrollTo(i);
}

void TYarnListForm::selectRows(int topRow, int bottomRow, int column) {
    setCurrentCell(topRow, column);
    // The range stays in one column, and its bottom is cut to the last row.
    const QModelIndex from = model_->index(std::max(topRow, 1) - 1, column - 1);
    const QModelIndex to = model_->index(std::min(bottomRow, model_->rowCount()) - 1, column - 1);
    YarnListStringGrid->selectionModel()->select(QItemSelection(from, to),
                                                 QItemSelectionModel::ClearAndSelect);
}

void TYarnListForm::refreshGrid() {
    model_->sync();
    // A cost such as "12,000.00" is shown whole: the column grows to its widest entry.
    const int cost = kYlCost - 1;
    const QFontMetrics metrics(YarnListStringGrid->font());
    int fit = 0;
    for (int r = 0; r < model_->rowCount(); ++r)
        fit = std::max(fit, metrics.horizontalAdvance(model_->index(r, cost).data().toString()) + 14);
    // The cost column only ever widens; narrower costs later leave the width as it was.
    if (fit > YarnListStringGrid->columnWidth(cost)) YarnListStringGrid->setColumnWidth(cost, fit);
    YarnListStringGrid->viewport()->update();
}

// Every edit of the table ends here: yarn uses first, then the grid, then the chart redraw.
void TYarnListForm::afterChange() {
    // Without a design session nothing is updated.
    if (!designSession()) return;
    // The uses follow the table even while the composition window is hidden: the cost window and
    // the sheets read them.
    if (YarnCompositionData_F && YarnCompositionData_F->isVisible())
        YarnCompositionData_F->refresh();
    else
        refreshYarnUses(designSession()->doc);
    refreshGrid();
    if (DesignForm) DesignForm->RedrawChart(false, true);
}

void TYarnListForm::toggleWindow() {
    // A minimized window is restored, a visible one hidden, a hidden one shown; only a shown or
    // restored window is raised and activated.
    if (isMinimized()) {
        showNormal();
    } else if (isVisible()) {
        hide();
        return;
    } else {
        show();
    }
    raise();
    activateWindow();
}

void TYarnListForm::edInputEnter() {
    std::vector<Yarn>* yarns = tableYarns();
    if (!yarns) return;
    const int column = currentCol();
    int top = currentRow(), bottom = top;
    const QItemSelection selection = YarnListStringGrid->selectionModel()->selection();
    // The span covers every selection range: ranges over rows 2-3 and 5-6 give top 2 and bottom 6,
    // and rows 4 in between are included.
    if (!selection.isEmpty()) {
        top = selection.first().top() + 1;
        bottom = selection.first().bottom() + 1;
        for (const QItemSelectionRange& r : selection) {
            top = std::min(top, r.top() + 1);
            bottom = std::max(bottom, r.bottom() + 1);
        }
    }
    const QString typed = edInput->text();
    // enterYarnText applies the text to rows top to bottom of the current column; Unchanged leaves
    // both the box and the table as they are.
    switch (enterYarnText(*yarns, column, top, bottom, typed.toStdString())) {
    case YarnEntryStatus::Unchanged:
        return;
    case YarnEntryStatus::NotANumber:
        // The filaments column expects an integer; every other column that reports NotANumber
        // expects a floating point value.
        showMessage(this,
                    column == kYlFilaments
                        ? QStringLiteral("'%1' is not a valid integer value").arg(typed)
                        : QStringLiteral("'%1' is not a valid floating point value").arg(typed),
                    QMessageBox::Warning);
        return;
    case YarnEntryStatus::Applied:
        break;
    }
    edInput->clear();
    afterChange();
    // After a commit the cursor moves one row down, held at the last row.
    setCurrentCell(std::min(currentRow() + 1, model_->rowCount()), column);
}

void TYarnListForm::moveCursor(int dRow, int dCol) {
    setCurrentCell(currentRow() + dRow, currentCol() + dCol);
}

void TYarnListForm::gridPress(const QPoint& pos) {
    const QModelIndex i = YarnListStringGrid->indexAt(pos);
    if (!i.isValid()) return;
    // Stored one-based; they outlast the click so that later menu actions know which row was
    // pressed.
    clickedRow = i.row() + 1;
    clickedCol = i.column() + 1;
    edInput->setFocus();
}

void TYarnListForm::gridLeftClick(int row, int column) {
    std::vector<Yarn>* yarns = tableYarns();
    if (!yarns) return;
    if (column == kYlColor) {
        colourClick(row);
        return;
    }
    // Other columns are changed only through typing.
    if (column != kYlMaterial && column != kYlOptical) return;
    // The list opens under the cell, on a yarn row or the row that takes a new yarn; its items act
    // on the current row.
    if (row < 1 || size_t(row) > yarns->size() + 1) return;
    setCurrentCell(row, column);
    QMenu* menu = column == kYlMaterial ? PopupMenuStringGridMaterial : PopupMenuStringGridOpticalProperty;
    const QRect cell =
        YarnListStringGrid->visualRect(YarnListStringGrid->model()->index(row - 1, column - 1));
    menu->popup(YarnListStringGrid->viewport()->mapToGlobal(cell.bottomLeft()));
}

void TYarnListForm::colourClick(int row) {
    std::vector<Yarn>* yarns = tableYarns();
    if (!yarns) return;
    const Yarn* y = yarnAtRow(*yarns, row);
    // A row past the new-yarn row does nothing.
    if (!y && size_t(row) != yarns->size() + 1) return;
    // A yarn with a picture is recoloured through the arrange dialog, not the colour picker.
    if (y && y->hasImage == 1) {
        recolourImage(row);
        return;
    }
    // A new row starts from white.
    uint32_t colour = y ? uint32_t(y->color) : 0xFFFFFFu;
    bool picked = false;
    // The hook comes first, then the palette; with neither of them, picked stays false and nothing
    // changes.
    if (colourPicker)
        picked = colourPicker(this, colour);
    else if (PaletteForm)
        picked = PaletteForm->pickColour(this, colour, y != nullptr); // a yarn's own colour comes preselected
    if (!picked) return;
    // The table is looked up again: it may have changed while the picker was open.
    yarns = tableYarns();
    // Only the low 24 bits are kept, and the update runs only when setYarnColour reports a change.
    if (yarns && setYarnColour(*yarns, row, int32_t(colour & 0xFFFFFF))) afterChange();
}

void TYarnListForm::recolourImage(int row) {
    std::vector<Yarn>* yarns = tableYarns();
    const Yarn* y = yarns ? yarnAtRow(*yarns, row) : nullptr;
    if (!y || y->image.empty()) return;
    // A window left from an earlier showing goes first.
    delete YarnArrangeForm;
    YarnArrangeForm = new TYarnArrangeForm(this, y->image);
    const bool ok =
        arrangeDialog ? arrangeDialog(YarnArrangeForm) : YarnArrangeForm->exec() == QDialog::Accepted;
    if (!ok) return;
    yarns = tableYarns();
    Yarn* target = yarns ? yarnAtRow(*yarns, row) : nullptr;
    if (!target) return;
    std::vector<uint8_t> image = YarnArrangeForm->image();
    // The edited picture is taken only if its size matches the yarn's; the chosen colour is always
    // taken.
    if (image.size() == target->image.size()) target->setImage(std::move(image));
    target->color = int32_t(YarnArrangeForm->chosenColour() & 0xFFFFFF);
    afterChange();
}

void TYarnListForm::yarnTableClick() {
    if (!YarnTableForm) return;
    // Each time it is opened from here, the table window is set to call importDesign with the next
    // file chosen.
    YarnTableForm->onChosenFile = [this](const std::string& name) { importDesign(name); };
    YarnTableForm->toggleForYarnList();
}

bool TYarnListForm::importDesign(const std::string& fileName) {
    if (!YarnTableForm) return false;
    const std::string path = (std::filesystem::path(YarnTableForm->currentFolder()) / fileName).string();
    YarnTableForm->hide();
    // The same maker as the Yarn Maker window renders the design, without a window of its own.
    kentra::YarnMaker maker(uint64_t(std::rand()));
    const kentra::ReadStatus r = maker.Read(path);
    kentra::TYarnData d;
    // Both the maker's read and the design data must succeed; if either fails, message 71 is shown
    // and the table is left as it was.
    if (r != kentra::ReadStatus::Ok || kentra::readYarnDesign(d, path) != kentra::ReadStatus::Ok) {
        ui::showMessage(this, ui::messageText(71), QMessageBox::Warning);
        return false;
    }
    std::vector<Yarn>* yarns = tableYarns();
    if (!yarns) return false;
    // The import replaces the row's name, material and price: a yarn already there goes only when
    // the user says so.
    if (const Yarn* held = yarnAtRow(*yarns, clickedRow)) {
        const QString question = messageText(170).arg(QString::fromStdString(yarnListRowLetter(clickedRow)),
                                                      shownText(held->name), fileNamePart(path));
        if (ask(this, {QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No}) != QMessageBox::Yes)
            return false;
        // Looked up again after the modal question, since the table may have changed meanwhile.
        yarns = tableYarns();
        if (!yarns) return false;
    }
    // A negative result means the row was not filled, so no update follows.
    if (kentra::importYarnDesignIntoRow(*yarns, clickedRow, d, maker.importImage()) < 0) return false;
    afterChange();
    return true;
}

void TYarnListForm::gridContextMenu(const QPoint& pos) {
    const QModelIndex i = YarnListStringGrid->indexAt(pos);
    // Column 0 means the press was outside any cell, and the general menu opens.
    const int column = i.isValid() ? i.column() + 1 : 0;
    QMenu* menu = PopupMenuStringGrid;
    if (column == kYlMaterial)
        menu = PopupMenuStringGridMaterial;
    else if (column == kYlOptical)
        menu = PopupMenuStringGridOpticalProperty;
    menu->popup(YarnListStringGrid->viewport()->mapToGlobal(pos));
}

void TYarnListForm::pmAddClick() {
    std::vector<Yarn>* yarns = tableYarns();
    if (!yarns) return;
    // The new yarn goes at the pressed row, and the update runs whatever addYarnAtRow did.
    addYarnAtRow(*yarns, clickedRow);
    afterChange();
}

void TYarnListForm::pmDeleteClick() {
    if (!designSession() || !designSession()->doc.velLayer) return;
    // The same span as in edInputEnter, but it starts from the current row, so the current row is
    // always included.
    int top = currentRow(), bottom = top;
    for (const QItemSelectionRange& r : YarnListStringGrid->selectionModel()->selection()) {
        top = std::min(top, r.top() + 1);
        bottom = std::max(bottom, r.bottom() + 1);
    }
    // The whole velLayer is passed, and only a positive count of deleted rows triggers the update.
    if (deleteYarnRows(*designSession()->doc.velLayer, top, bottom) > 0) afterChange();
}

QString TYarnListForm::chooseFile(bool save) {
    if (yarnFileChooser) return yarnFileChooser(save);
    // The dialog is non-native, opens in the program's yarn folder and shows only .yn files; the
    // default suffix adds .yn to a saved name that lacks it.
    QFileDialog dialog(this, QString(), pathText(programFile("yarn")), QStringLiteral("Yarn Files(*.yn)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("yn"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // While a file is being opened, each entry the dialog moves to is previewed in lbSpec.
        connect(&dialog, &QFileDialog::currentChanged, this,
                [this](const QString& path) { showFilePreview(path); });
    }
    // Cancelling, or accepting with nothing selected, gives an empty string, which callers treat
    // as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void TYarnListForm::pmSaveClick() {
    const std::vector<Yarn>* yarns = tableYarns();
    if (!yarns) return;
    // An empty clicked row gets message 19 and no dialog.
    if (!yarnAtRow(*yarns, clickedRow)) {
        showMessage(this, text(19));
        return;
    }
    const QString path = chooseFile(true);
    if (path.isEmpty()) return;
    // The table is looked up again: the dialog is modal but other windows may have run.
    yarns = tableYarns();
    const Yarn* y = yarns ? yarnAtRow(*yarns, clickedRow) : nullptr;
    if (!y) return;
    // A failed write shows message 69.
    if (saveYarnFile(pathBytes(path), *y) != ReadStatus::Ok)
        showMessage(this, messageText(69), QMessageBox::Warning);
}

void TYarnListForm::pmLoadClick() {
    const QString path = chooseFile(false);
    if (path.isEmpty()) return;
    std::vector<Yarn>* yarns = tableYarns();
    if (!yarns) return;
    // The file fills the pressed row; Ok runs the update, and every other status only shows its
    // message.
    const ReadStatus status = loadYarnFileIntoRow(*yarns, clickedRow, pathBytes(path));
    switch (status) {
    case ReadStatus::Ok:
        afterChange();
        break;
    // A version error has its own text, and other statuses map to a message through
    // readStatusMessage.
    case ReadStatus::VersionError:
        showMessage(this, QStringLiteral("version error"), QMessageBox::Warning);
        break;
    default:
        showMessage(this, messageText(readStatusMessage(status)), QMessageBox::Warning);
        break;
    }
}

void TYarnListForm::codeMenuClick(int column, uint8_t code) {
    std::vector<Yarn>* yarns = tableYarns();
    // Acts on the current row, set by gridLeftClick or the cursor keys, not on clickedRow.
    if (yarns && chooseYarnCode(*yarns, currentRow(), column, code)) afterChange();
}

void TYarnListForm::showFilePreview(const QString& path) {
    lbSpec->setText(QString::fromStdString(yarnFilePreviewText(previewYarnFile(pathBytes(path)))));
}

void TYarnListForm::showEvent(QShowEvent* event) {
    // The grid is reloaded before it is shown, because the session signals skip a hidden window.
    refreshGrid();
    QDialog::showEvent(event);
    edInput->setFocus();
}

void TYarnListForm::changeEvent(QEvent* event) {
    // On each activation the direct-input captions are set again from text 20 and a visible grid
    // reloads, picking up changes made while another window was active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        pmymDirectInput->setText(text(20));
        pmypDirectInput->setText(text(20));
        if (isVisible()) refreshGrid();
    }
    QDialog::changeEvent(event);
}

bool TYarnListForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter and the arrow keys are consumed, so the line edit never moves its caret for them;
    // other keys type normally.
    if (watched == edInput && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            edInputEnter();
            return true;
        case Qt::Key_Left:
            moveCursor(0, -1);
            return true;
        case Qt::Key_Right:
            moveCursor(0, 1);
            return true;
        case Qt::Key_Up:
            moveCursor(-1, 0);
            return true;
        case Qt::Key_Down:
            moveCursor(1, 0);
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == YarnListStringGrid->viewport()) {
            gridPress(mouse->position().toPoint());
        } else if (watched == YarnListStringGrid->verticalHeader()->viewport()) {
            const int section =
                YarnListStringGrid->verticalHeader()->logicalIndexAt(mouse->position().toPoint());
            if (section >= 0) {
                clickedRow = section + 1;
                // clickedCol 0 marks a press on a row letter rather than on a cell.
                clickedCol = 0;
            }
            edInput->setFocus();
        }
    }
    // Mouse presses are not consumed, so the view still selects the cell and emits clicked after
    // this has recorded it.
    return QDialog::eventFilter(watched, event);
}
