/*
 * Implements the user colour library window and its colour grid. The form keeps the open library's
 * records in `colours` and hands the grid a pointer to that vector, so after any edit, read or
 * delete it calls `setColours` again to relayout and repaint. The grid reports hover, right press
 * and double click through callbacks that the form wires to the status bar, the data window and
 * the palette. File-list double clicks are dispatched by the current mode, and every change to the
 * list emits `coloursChanged`.
 */
#include "ui/colour/user_color_lib_form.h"

#include "core/colour/colour_chart.h"
#include "core/colour/colour_library.h"
#include "core/files/file_operations.h"
#include "core/settings/user_folders.h"
#include "ui/colour/colour_file_browser.h"
#include "ui/colour/colour_output.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/name_prompt.h"
#include "ui/colour/user_color_data_form.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDrag>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

TUserColorLibForm* UserColorLibForm = nullptr;

using namespace kentra;
using namespace kentra::ui;
namespace fs = std::filesystem;

namespace {

// TColor holds red in the low byte, then green, then blue; for example, 0x00FF8000 gives red 0x00,
// green 0x80 and blue 0xFF.
QColor qcolour(TColor c) {
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

constexpr int kColumns = kUserGridColumns;

} // namespace

// ---------------------------------------------------------------------------------------------
// Grid

TUserColorGrid::TUserColorGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    relayout();
}

// Only the pointer is kept, so the vector must outlive the grid or be replaced before it goes. A
// selection that points past the colour count is dropped, while the cell just past the last colour
// stays selectable.
void TUserColorGrid::setColours(const std::vector<TUserColorRecord>* colours) {
    colours_ = colours;
    const int count = colours_ ? int(colours_->size()) : 0;
    // An index equal to count is allowed, because that cell is the place for a new colour.
    if (anchor_ > count || end_ > count) anchor_ = end_ = -1;
    relayout();
    update();
}

void TUserColorGrid::setMinimumRows(int rows) {
    minimumRows_ = std::max(1, rows);
    relayout();
}

int TUserColorGrid::rowCount() const {
    const int count = colours_ ? int(colours_->size()) : 0;
    // The integer division plus one always leaves room for the cell after the last colour. With 7
    // columns, 14 colours give 14 / 7 + 1 = 3 rows, and 13 colours also give 2 + 1 = 3.
    return std::max(minimumRows_, count / kColumns + 1);
}

void TUserColorGrid::relayout() {
    // A fixed size lets the scroll area size its scroll range to exactly the rows in use.
    setFixedSize(kColumns * kCellWidth, rowCount() * kCellHeight);
}

// Rows past the colours still count as cells, so empty "Undefined" cells can be clicked.
int TUserColorGrid::cellAt(QPoint p) const {
    if (p.x() < 0 || p.y() < 0 || p.x() >= kColumns * kCellWidth || p.y() >= rowCount() * kCellHeight)
        return -1;
    // With 100 x 120 cells and 7 columns, the point (250, 130) falls in row 1, column 2, which is
    // index 1 * 7 + 2 = 9.
    return p.y() / kCellHeight * kColumns + p.x() / kCellWidth;
}

QRect TUserColorGrid::cellRect(int index) const {
    if (index < 0) return {};
    return QRect(index % kColumns * kCellWidth, index / kColumns * kCellHeight, kCellWidth, kCellHeight);
}

// The anchor and the end are opposite corners of a rectangle of cells, not a run of indices.
// Anchor 9 (row 1, column 2) with end 3 (row 0, column 3) covers columns 2 to 3 and rows 0 to 1,
// both ends inclusive.
QRect TUserColorGrid::selection() const {
    if (anchor_ < 0) return {};
    const int r0 = anchor_ / kColumns, c0 = anchor_ % kColumns, r1 = end_ / kColumns, c1 = end_ % kColumns;
    return QRect(QPoint(std::min(c0, c1), std::min(r0, r1)), QPoint(std::max(c0, c1), std::max(r0, r1)));
}

void TUserColorGrid::select(int index) {
    selectRange(index, index);
}

void TUserColorGrid::selectRange(int anchor, int index) {
    anchor_ = anchor, end_ = index;
    // If either end is negative, both are cleared, so the selection is always both set or both
    // unset.
    if (anchor_ < 0 || end_ < 0) anchor_ = end_ = -1;
    update();
}

bool TUserColorGrid::inSelection(int index) const {
    // A cell is in the selection when its column and row lie inside the rectangle, which can
    // include cells on rows between the two corners.
    return index >= 0 && anchor_ >= 0 && selection().contains(index % kColumns, index / kColumns);
}

void TUserColorGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), QColor(236, 236, 236));
    const int count = colours_ ? int(colours_->size()) : 0;
    const int rows = rowCount();
    QFont nameFont = font();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int index = r * kColumns + c;
            const QRect cell = cellRect(index);
            // Only cells that touch the dirty rectangle are painted, so a scroll repaint stays
            // cheap.
            if (!cell.intersects(event->rect())) continue;
            p.fillRect(cell.adjusted(1, 1, -1, -1), inSelection(index) ? QColor(196, 216, 244) : Qt::white);
            p.setPen(QColor(180, 180, 180));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            // The colour box fills the cell less a 5-pixel margin and 35 pixels at the bottom. The
            // name label takes the strip below the box.
            const QRect box(cell.left() + 5, cell.top() + 5, kCellWidth - 10, kCellHeight - 35);
            const QRect label(cell.left() + 3, box.bottom() + 2, kCellWidth - 6,
                              cell.bottom() - box.bottom() - 3);
            if (index < count) {
                const TUserColorRecord& rec = (*colours_)[size_t(index)];
                p.fillRect(box, qcolour(rec.GetColor()));
                p.setPen(QColor(64, 64, 64));
                p.drawRect(box.adjusted(0, 0, -1, -1));
                p.setPen(Qt::black);
                p.setFont(nameFont);
                p.drawText(label, Qt::AlignCenter | Qt::TextWordWrap, designText(rec.name));
            } else {
                p.setPen(QColor(200, 0, 0));
                p.drawText(label, Qt::AlignCenter, undefinedText);
            }
            // The anchor cell gets a heavier blue frame, which marks it as the selected index that
            // `selectedIndex` returns.
            if (index == anchor_) {
                p.setPen(QPen(QColor(0, 70, 200), 2));
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            }
        }
}

// A right press outside the cells is ignored. Inside, it reports the cell and the global position
// and leaves the selection unchanged.
void TUserColorGrid::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const int cell = cellAt(at);
    if (e->button() == Qt::RightButton) {
        if (OnRightPress && cell >= 0) OnRightPress(cell, e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton || cell < 0) return;
    pressAt_ = at;
    // A plain press inside the current selection only arms a drag, so a multi-cell selection
    // survives to be dragged. Shift always extends instead.
    dragArmed_ = inSelection(cell) && !(e->modifiers() & Qt::ShiftModifier);
    if (dragArmed_) return;
    // Shift without an anchor starts a new single-cell selection.
    if ((e->modifiers() & Qt::ShiftModifier) && anchor_ >= 0)
        selectRange(anchor_, cell);
    else
        select(cell);
}

// Mouse tracking makes this run without buttons too, so the hover callback sees every move, with
// -1 outside the cells.
void TUserColorGrid::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const int cell = cellAt(at);
    if (OnHover) OnHover(cell);
    if (!(e->buttons() & Qt::LeftButton)) return;
    if (dragArmed_) {
        // The drag starts only after the pointer has moved the platform drag distance, so a click
        // inside the selection doesn't start one.
        if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        dragArmed_ = false;
        const QRect s = selection();
        auto* mime = new QMimeData;
        // The payload is the selection rectangle as "top,left,bottom,right" in rows and columns,
        // not the colours themselves.
        mime->setData(QLatin1String(kUserColourMime), QStringLiteral("%1,%2,%3,%4")
                                                          .arg(s.top())
                                                          .arg(s.left())
                                                          .arg(s.bottom())
                                                          .arg(s.right())
                                                          .toLatin1());
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // exec blocks until the drop ends. The selection itself is left unchanged.
        drag->exec(Qt::CopyAction);
        return;
    }
    // Dragging with the left button held, outside an armed drag, stretches the rectangle from the
    // anchor.
    if (cell >= 0 && anchor_ >= 0 && cell != end_) selectRange(anchor_, cell);
}

void TUserColorGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const int cell = cellAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && cell >= 0 && OnDblClick) OnDblClick(cell);
}

// ---------------------------------------------------------------------------------------------
// Window

TUserColorLibForm::TUserColorLibForm(const ColourLibraries* libraries, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint),
      libraries_(libraries) {
    // The global points at the newest window, and the destructor clears it only while it still
    // refers to this one.
    UserColorLibForm = this;
    setObjectName(QLatin1String(kComponentName));
    // The string table must be loaded before buildControls, because the button captions come from
    // `text`.
    UserColorTable = loadTable("UserColor");
    buildControls();
    applyInterfaceFont(this, app().interfaceFontName);
    // The data window shares `colours` and reports edits back through the two connected signals.
    DataForm = new TUserColorDataForm(this, colours, libraries_);
    connect(DataForm, &TUserColorDataForm::colourStored, this, &TUserColorLibForm::storeColour);
    connect(DataForm, &TUserColorDataForm::colourDeleted, this, &TUserColorLibForm::deleteColour);
    DataForm->hide();
    const QString colourFolder = pathText(ColourFolderPath(app().programDir, ""));
    // The first ".ucl" file in the colour folder is opened on start. With no files, only the
    // caption is set to a new name and the list stays empty.
    enterFolder(colourFolder);
    const QStringList files = Browser->fileNames();
    if (!files.isEmpty()) {
        if (readLibrary(pathText(Browser->childPath(files.first())))) Browser->selectFile(files.first());
    } else {
        setFileName(pathText(ColourFolderPath(app().programDir, "noname.ucl")));
    }
    // SetMode runs after buildControls because it touches the mode buttons, the name field and the
    // status bar.
    SetMode(mdRead);
    resize(1000, 600);
    move(40, 80);
}

TUserColorLibForm::~TUserColorLibForm() {
    if (UserColorLibForm == this) UserColorLibForm = nullptr;
}

QString TUserColorLibForm::text(int index) const {
    return tableText(UserColorTable, index);
}

void TUserColorLibForm::buildControls() {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto* modes = new QButtonGroup(this);
    // The mode buttons go into one exclusive group whose ids are the Mode values, so idClicked
    // passes the mode straight to SetMode.
    auto modeButton = [&](const char* name, int caption, int mode) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text(caption));
        b->setCheckable(true);
        b->setMinimumWidth(72);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        modes->addButton(b, mode);
        buttons->addWidget(b);
        return b;
    };
    // Caption indices are the mode plus one. SetMode reuses `text(1 + mode_)` as the status
    // message.
    sbRead = modeButton("sbRead", 1, mdRead);
    sbSave = modeButton("sbSave", 2, mdSave);
    sbSaveAs = modeButton("sbSaveAs", 3, mdSaveAs);
    sbDelete = modeButton("sbDelete", 4, mdDelete);
    sbRename = modeButton("sbRename", 5, mdRename);
    connect(modes, &QButtonGroup::idClicked, this, &TUserColorLibForm::SetMode);
    buttons->addSpacing(12);
    auto push = [&](const char* name, int caption) {
        auto* b = new QPushButton(text(caption), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btNew = push("btNew", 6);
    btMakeFolder = push("btMakeFolder", 7);
    btLoadAll = push("btLoadAll", 10);
    btPrint = push("btPrint", 11);
    buttons->addStretch(1);
    btExit = push("btExit", 8);
    connect(btNew, &QPushButton::clicked, this, &TUserColorLibForm::btNewClick);
    connect(btMakeFolder, &QPushButton::clicked, this, &TUserColorLibForm::btMakeFolderClick);
    connect(btLoadAll, &QPushButton::clicked, this, &TUserColorLibForm::btLoadAllClick);
    connect(btPrint, &QPushButton::clicked, this, &TUserColorLibForm::btPrintClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::hide);

    Browser = new TColourFileBrowser(QStringLiteral("*.ucl"), this);
    Browser->setFixedWidth(230);
    Browser->OnFileDblClick = [this](const QString& name) { FileListDblClick(name); };
    // A single click only fills the name field, and only in Save As mode.
    Browser->OnFileClick = [this](const QString& name) {
        if (mode_ == mdSaveAs) edFileName->setText(name);
    };
    auto* nameRow = new QHBoxLayout;
    auto* lbName = new QLabel(text(13), this);
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    btFileSave = new QPushButton(text(9), this);
    btFileSave->setObjectName(QStringLiteral("btFileSave"));
    connect(btFileSave, &QPushButton::clicked, this, &TUserColorLibForm::btFileSaveClick);
    connect(edFileName, &QLineEdit::returnPressed, this, &TUserColorLibForm::btFileSaveClick);
    nameRow->addWidget(lbName);
    nameRow->addWidget(edFileName, 1);
    nameRow->addWidget(btFileSave);
    auto* left = new QVBoxLayout;
    left->addWidget(Browser, 1);
    left->addLayout(nameRow);

    Grid = new TUserColorGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->undefinedText = text(12);
    Grid->setColours(&colours);
    Grid->OnHover = [this](int cell) { showCellInfo(cell); };
    Grid->OnRightPress = [this](int cell, QPoint global) { openDataWindow(cell, global); };
    Grid->OnDblClick = [this](int cell) { sendToPalette(cell); };
    GridScroll = new QScrollArea(this);
    GridScroll->setObjectName(QStringLiteral("GridScroll"));
    GridScroll->setWidget(Grid);
    // The width is sized to fit every column plus an always-visible vertical scroll bar, so the
    // grid never scrolls sideways.
    GridScroll->setFixedWidth(kColumns * TUserColorGrid::kCellWidth +
                              GridScroll->verticalScrollBar()->sizeHint().width() + 4);
    GridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(GridScroll);
    StatusBar = layOutFileWindow(this, buttons, left, right);
}

void TUserColorLibForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Enough rows fill the visible height plus one. For example, a 500-pixel viewport gives 500 /
    // 120 + 1 = 5 rows.
    Grid->setMinimumRows(GridScroll->viewport()->height() / TUserColorGrid::kCellHeight + 1);
}

QString TUserColorLibForm::folder() const {
    return Browser->folder();
}

void TUserColorLibForm::enterFolder(const QString& path) {
    Browser->enterFolder(path);
}

void TUserColorLibForm::SetMode(int mode) {
    // Out-of-range modes are clamped to the nearest one, so the button array and `text(1 + mode_)`
    // always see a valid mode.
    mode_ = std::clamp(mode, int(mdRead), int(mdRename));
    const std::pair<QToolButton*, int> buttons[] = {
        {sbRead, mdRead}, {sbSave, mdSave}, {sbSaveAs, mdSaveAs}, {sbDelete, mdDelete}, {sbRename, mdRename}};
    for (const auto& [b, m] : buttons) b->setChecked(m == mode_);
    edFileName->setEnabled(mode_ == mdSaveAs);
    btFileSave->setEnabled(mode_ == mdSaveAs);
    StatusBar->showMessage(text(1 + mode_));
}

void TUserColorLibForm::setFileName(const QString& path) {
    fileName_ = path;
    setWindowTitle(path);
    // The palette's user colour search starts from the library last opened here.
    emit libraryFileChanged(path);
}

void TUserColorLibForm::unknownError(int reason) {
    QString message = QStringLiteral("Unknown Error in ") + QLatin1String(kComponentName);
    // A negative reason gives only the generic message. Other values add a message-table entry.
    if (reason >= 0) message += u'\n' + messageText(reason);
    showMessage(this, message, QMessageBox::Warning);
}

bool TUserColorLibForm::nameAcceptable(const std::string& name) {
    return typedNameAccepted(this, name);
}

std::string TUserColorLibForm::childOfFolder(const QString& name) const {
    return Browser->childPath(name);
}

bool TUserColorLibForm::readLibrary(const QString& path) {
    // The grid is given the list again whatever the status, so a failed read still shows what was
    // loaded. Only success changes the caption.
    const ReadStatus status = loadUserColorLibrary(pathBytes(path), colours);
    Grid->select(-1);
    Grid->setColours(&colours);
    emit coloursChanged();
    if (status != ReadStatus::Ok) {
        unknownError(status == ReadStatus::NotFound ? 1 : 6);
        return false;
    }
    setFileName(path);
    return true;
}

bool TUserColorLibForm::writeLibrary(const QString& path) {
    const std::string bytes = pathBytes(path);
    std::error_code ec;
    // The check uses the error_code overload, so a stat failure counts as "does not exist" rather
    // than throwing.
    if (fs::exists(bytes, ec)) {
        const auto answer = ask(this, {QMessageBox::Warning, commonText(83), messageText(7),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        if (answer != QMessageBox::Ok) return false;
    }
    if (saveUserColorLibrary(bytes, colours) != ReadStatus::Ok) {
        unknownError(5);
        return false;
    }
    setFileName(path);
    // The browser is refreshed before selectFile, so a newly created file can be found in the
    // list.
    Browser->refresh();
    Browser->selectFile(QFileInfo(path).fileName());
    return true;
}

void TUserColorLibForm::FileListDblClick(const QString& name) {
    const std::string path = childOfFolder(name);
    // An empty path means the name couldn't be resolved in the folder, so nothing is done.
    if (path.empty()) return;
    switch (mode_) {
    case mdRead:
        readLibrary(pathText(path));
        break;
    // Save writes to the clicked file and then drops back to Read mode whether or not the write
    // succeeded.
    case mdSave:
        writeLibrary(pathText(path));
        SetMode(mdRead);
        break;
    case mdSaveAs:
        edFileName->setText(name);
        break;
    case mdDelete:
        deleteFile(name);
        SetMode(mdRead);
        break;
    case mdRename:
        renameFile(name);
        SetMode(mdRead);
        break;
    }
}

void TUserColorLibForm::deleteFile(const QString& name) {
    const std::string path = childOfFolder(name);
    const auto answer = ask(this, {QMessageBox::Warning, commonText(83), messageText(2) + name,
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
    if (answer != QMessageBox::Ok) return;
    // The file is moved to the trash through the system environment rather than removed.
    if (moveToTrash(path, systemEnvironment()) != FileOpResult::Ok) {
        unknownError(11);
        return;
    }
    // Only the deleted library's own colours go with it.
    if (pathBytes(fileName_) == path) {
        colours.clear();
        Grid->select(-1);
        Grid->setColours(&colours);
        emit coloursChanged();
    }
    Browser->refresh();
}

void TUserColorLibForm::renameFile(const QString& name) {
    QString typed;
    if (!askName(this, commonText(23), commonText(75), typed)) return;
    // The typed name is trimmed and passed through `uclFileName` before its acceptability is
    // checked.
    const std::string to = uclFileName(pathBytes(typed.trimmed()));
    if (!nameAcceptable(to)) return;
    const FileOpResult r = renameInFolder(pathBytes(folder()), pathBytes(name), to);
    if (r != FileOpResult::Ok) {
        unknownError(r == FileOpResult::Exists ? 4 : 10);
        return;
    }
    // If the renamed file is the open library, the caption and the libraryFileChanged signal
    // follow it to the new path.
    if (pathBytes(fileName_) == childOfFolder(name)) setFileName(pathText(childOfFolder(pathText(to))));
    Browser->refresh();
    Browser->selectFile(pathText(to));
}

void TUserColorLibForm::btFileSaveClick() {
    if (mode_ != mdSaveAs) return;
    const std::string name = uclFileName(pathBytes(edFileName->text().trimmed()));
    // The emptiness check runs on the raw typed text, so a name of only spaces is refused.
    if (edFileName->text().trimmed().isEmpty()) {
        showMessage(this, messageText(0), QMessageBox::Warning);
        return;
    }
    if (!nameAcceptable(name)) return;
    if (writeLibrary(pathText(childOfFolder(pathText(name))))) SetMode(mdRead);
}

void TUserColorLibForm::btNewClick() {
    QString typed;
    if (!askName(this, commonText(78), commonText(75), typed)) return;
    if (typed.trimmed().isEmpty()) {
        showMessage(this, messageText(0), QMessageBox::Warning);
        return;
    }
    const std::string name = uclFileName(pathBytes(typed.trimmed()));
    if (!nameAcceptable(name)) return;
    const std::string path = childOfFolder(pathText(name));
    // The existence check ignores case, so "Blue.ucl" blocks "blue.ucl".
    if (!existingNameNoCase(pathBytes(folder()), name).empty()) {
        unknownError(4);
        return;
    }
    // An empty library is written first and then read back, so the new file becomes the open
    // library with an empty grid.
    if (saveUserColorLibrary(path, {}) != ReadStatus::Ok) {
        unknownError(5);
        return;
    }
    Browser->refresh();
    Browser->selectFile(pathText(name));
    readLibrary(pathText(path));
}

void TUserColorLibForm::btMakeFolderClick() {
    QString typed;
    if (!askName(this, text(7), commonText(75), typed)) return;
    const std::string name = pathBytes(typed.trimmed());
    if (!nameAcceptable(name)) return;
    const FileOpResult r = makeFolder(pathBytes(folder()), name);
    if (r != FileOpResult::Ok) {
        showMessage(this, messageText(r == FileOpResult::Exists ? 4 : 8), QMessageBox::Warning);
        return;
    }
    // Entering the current folder again reloads the list so the new folder shows.
    enterFolder(folder());
}

bool TUserColorLibForm::findColour(const QString& name) {
    const int index = findUserColorName(colours, designBytes(name));
    if (index < 0) return false;
    Grid->select(index);
    const QRect cell = Grid->cellRect(index);
    // The margins are half a cell, so the whole cell scrolls into view.
    GridScroll->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2, cell.height() / 2);
    return true;
}

bool TUserColorLibForm::searchCode(const QString& code, const QString& location, bool subfolders) {
    UserColorHit hit;
    if (!searchUserColorCode(pathBytes(location), designBytes(code), subfolders, hit)) return false;
    colours = std::move(hit.records);
    Grid->setColours(&colours);
    // The caption is set directly rather than through setFileName, so libraryFileChanged isn't
    // emitted for a library found by search.
    fileName_ = pathText(hit.path);
    setWindowTitle(fileName_);
    emit coloursChanged();
    const QString folderOf = pathText(fs::path(hit.path).parent_path().string());
    // The browser changes folder only when the hit lies elsewhere, so the current listing is kept
    // when possible.
    if (folderOf != folder()) enterFolder(folderOf);
    Browser->selectFile(pathText(fs::path(hit.path).filename().string()));
    Grid->select(hit.index);
    const QRect cell = Grid->cellRect(hit.index);
    GridScroll->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2, cell.height() / 2);
    return true;
}

bool TUserColorLibForm::selectedEntry(TColorData& entry) const {
    const int index = Grid->selectedIndex();
    // The anchor may be the empty cell after the last colour, which gives false here.
    if (index < 0 || size_t(index) >= colours.size()) return false;
    entry = userColorEntry(colours[size_t(index)], pathBytes(fileName_));
    return true;
}

void TUserColorLibForm::openDataWindow(int cell, QPoint global) {
    // A cell equal to the size is allowed and opens the data window for a new colour with index -1
    // and no record.
    if (cell < 0 || size_t(cell) > colours.size()) return;
    Grid->select(cell);
    DataForm->editColour(size_t(cell) < colours.size() ? cell : -1,
                         size_t(cell) < colours.size() ? &colours[size_t(cell)] : nullptr);
    // Beside the pointer, on the side with room.
    QRect screen(0, 0, 1920, 1080);
    if (QScreen* s = QApplication::screenAt(global)) screen = s->availableGeometry();
    const QSize size = DataForm->frameGeometry().size();
    int x = global.x() + 8, y = global.y() + 8;
    // On the right half of the screen the window opens to the left of the pointer. On the lower
    // half it opens above the pointer.
    if (global.x() > screen.center().x()) x = global.x() - size.width() - 8;
    if (global.y() > screen.center().y()) y = global.y() - size.height() - 8;
    DataForm->move(x, y);
    DataForm->show();
    DataForm->raise();
}

void TUserColorLibForm::storeColour(int index, const TUserColorRecord& record) {
    // An index out of range, such as -1 from a new colour, appends the record, and the new last
    // index is then selected.
    if (index >= 0 && size_t(index) < colours.size()) {
        colours[size_t(index)] = record;
    } else {
        colours.push_back(record);
        index = int(colours.size()) - 1;
    }
    Grid->setColours(&colours);
    Grid->select(index);
    emit coloursChanged();
}

void TUserColorLibForm::deleteColour(int index) {
    if (index < 0 || size_t(index) >= colours.size()) return;
    // The selection is cleared because the indices after the erased one shift down by one.
    colours.erase(colours.begin() + index);
    Grid->select(-1);
    Grid->setColours(&colours);
    emit coloursChanged();
}

void TUserColorLibForm::sendToPalette(int index) {
    // Without a palette grid, or on an empty cell, a double click does nothing.
    if (!paletteGrid_ || index < 0 || size_t(index) >= colours.size()) return;
    emit entryChosen(userColorEntry(colours[size_t(index)], pathBytes(fileName_)));
}

void TUserColorLibForm::btLoadAllClick() {
    if (!paletteGrid_) return;
    // Every colour is sent, in list order, to the placement routine, which starts at the palette's
    // chosen entry.
    std::vector<int> all(colours.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    emit entriesChosen(placeUserColours(colours, all, paletteGrid_->ChoiceIndex(), pathBytes(fileName_)));
}

void TUserColorLibForm::btPrintClick() {
    std::vector<ChipLine> lines;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (i % kColumns == 0) lines.push_back({int(i / kColumns) + 1, {}, {}});
        lines.back().chips.push_back({colours[i].GetColor(), colours[i].name});
    }
    // An empty library prints nothing.
    if (lines.empty()) return;
    const QString name = QFileInfo(fileName_).fileName();
    printChipSheets(this, QStringLiteral("User Color Library - ") + name,
                    QStringLiteral("<< USER  COLOR  LIBRARY >>"), lines, kLibraryChipsPerLine, true,
                    [name](int sheet) {
                        // The footer numbers sheets from 1, while the callback receives them from
                        // 0.
                        return QStringLiteral("---   %1   ---       << %2 >>").arg(name).arg(sheet + 1);
                    });
}

void TUserColorLibForm::showCellInfo(int cell) {
    // Off the colours, the status bar goes back to the current mode's hint.
    if (cell < 0 || size_t(cell) >= colours.size()) {
        StatusBar->showMessage(text(1 + mode_));
        return;
    }
    const TUserColorRecord& rec = colours[size_t(cell)];
    // Status bar kind names by book, as the window's language entries give them.
    static const int kindText[kUserColorBookCount] = {15, 14, 18, 19, -1, 16, 17};
    const int entry = kindText[int(bookOfRecord(rec))];
    // A -1 in the table falls back to the record's own kind name instead of a window text.
    const QString kind = entry >= 0 ? text(entry) : QString::fromUtf8(userColorKindName(rec));
    StatusBar->showMessage(QStringLiteral("%1 : %2   %3")
                               .arg(designText(rec.name), kind, designText(userColorCode(rec, libraries_))));
}
