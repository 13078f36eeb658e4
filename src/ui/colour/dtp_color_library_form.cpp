/*
 * Builds and runs the colour library dialog: a file browser with a name row on the left, and on
 * the right the book and label choosers, a grid of chips and the page controls. Opening a book
 * copies the chosen file to a working copy in the program's Backup folder and loads that copy into
 * book; labels, the page view and every chip are then refreshed from it. The settings file keeps
 * the last folder and file for each mode. While combo boxes and the page scroll bar are refilled,
 * filling_ is raised so their change signals neither reopen a book nor re-enter showPage. Colours
 * reach the palette only through entryChosen and entriesChosen, and only once a palette grid has
 * been set.
 */
#include "ui/colour/dtp_color_library_form.h"

#include "core/colour/colour_chart.h"
#include "core/files/file_operations.h"
#include "core/settings/ini_file.h"
#include "core/settings/user_folders.h"
#include "ui/colour/color_info_view_form.h"
#include "ui/colour/colour_file_browser.h"
#include "ui/colour/colour_output.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/name_prompt.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/imaging/cv_shape.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

using namespace kentra;
using namespace kentra::ui;
namespace fs = std::filesystem;

namespace {

// SetMode reads this file and openBook writes it, under a section picked by section(), so each
// mode keeps its own folder and file.
constexpr const char* kSettingsFile = "ColorLibrary.ini";
constexpr const char* kDefaultBook = "PANTONE f + h paper.pcl";

// TColor keeps red in the low byte, then green, then blue; for example 0x00FF8040 gives red 0x40,
// green 0x80 and blue 0xFF.
QColor qcolour(TColor c) {
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

// The program's book folder, spelt as the disk has it.
std::string defaultBookFolder() {
    // The Color folder is looked up under the program folder, then Pantone inside it. SetMode also
    // falls back to this folder when the saved folder cannot be entered.
    return findFileNoCase(findFileNoCase(app().programDir, "Color"), "Pantone");
}

} // namespace

// The order matters: SetMode needs the browser, combo boxes and labels that buildControls makes,
// and SetFileMode needs the status bar it makes.
TDTPColorLibraryForm::TDTPColorLibraryForm(int mode, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
    setObjectName(QStringLiteral("DTPColorLibraryForm"));
    DTPTable = loadTable("DTPColorLibrary");
    buildControls();
    applyInterfaceFont(this, app().interfaceFontName);
    auto* info = new TColorInfoViewForm(this);
    info->hide();
    SetMode(mode);
    SetFileMode(fmRead);
    resize(900, 640);
}

TDTPColorLibraryForm::~TDTPColorLibraryForm() = default;

QString TDTPColorLibraryForm::text(int index) const {
    return tableText(DTPTable, index);
}

// The two modes write to different settings sections, so switching modes never overwrites the
// other mode's last book.
const char* TDTPColorLibraryForm::section() const {
    return mode_ == mdDtp ? "UserDTPColor" : "PantoneColor";
}

// Lays out every control and wires its signals. The status bar comes last, from layOutFileWindow,
// which takes the button row and the two columns.
void TDTPColorLibraryForm::buildControls() {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto* modes = new QButtonGroup(this);
    // Button ids 0..4 match the FileMode values, so idClicked passes the id straight to
    // SetFileMode. Captions come from table entries 3..7, the same entries SetFileMode shows in
    // the status bar.
    const char* modeNames[5] = {"sbRead", "sbSave", "sbSaveAs", "sbRename", "sbDelete"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(modeNames[i]));
        b->setText(text(3 + i));
        b->setCheckable(true);
        b->setMinimumWidth(64);
        modes->addButton(b, i);
        buttons->addWidget(b);
        sbFileMode[size_t(i)] = b;
    }
    connect(modes, &QButtonGroup::idClicked, this, &TDTPColorLibraryForm::SetFileMode);
    buttons->addSpacing(12);
    auto push = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btAllToPalette = push("btAllToPalette", text(13));
    btPrint = push("btPrint", commonText(27));
    btSaveImage = push("btSaveImage", commonText(59));
    btMake = push("btMake", QStringLiteral("make"));
    buttons->addStretch(1);
    btExit = push("btExit", text(14));
    connect(btAllToPalette, &QPushButton::clicked, this, &TDTPColorLibraryForm::btAllToPaletteClick);
    connect(btPrint, &QPushButton::clicked, this, &TDTPColorLibraryForm::btPrintClick);
    connect(btSaveImage, &QPushButton::clicked, this, &TDTPColorLibraryForm::btSaveImageClick);
    // Starts the file dialog in the current book folder. A cancelled dialog returns an empty path
    // and nothing is made.
    connect(btMake, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("make"), bookFolder());
        if (!path.isEmpty()) makeBook(path);
    });
    // Exit only hides the dialog; the open book and working copy stay as they are.
    connect(btExit, &QPushButton::clicked, this, &QDialog::hide);

    Browser = new TColourFileBrowser(QStringLiteral("*.pcl"), this);
    Browser->setFixedWidth(230);
    Browser->OnFileDblClick = [this](const QString& name) { FileListDblClick(name); };
    // A single click fills the name field only in the two save modes; in other modes it does
    // nothing here.
    Browser->OnFileClick = [this](const QString& name) {
        if (fileMode_ == fmSave || fileMode_ == fmSaveAs) edFileName->setText(name);
    };
    Browser->OnFolderChange = [this] { fillBookList(); };
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(text(15), this));
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    btFileAction = new QPushButton(commonText(20), this);
    btFileAction->setObjectName(QStringLiteral("btFileAction"));
    connect(btFileAction, &QPushButton::clicked, this, &TDTPColorLibraryForm::btFileActionClick);
    // Return in the name field works like the action button; btFileActionClick itself ignores
    // calls outside the save modes.
    connect(edFileName, &QLineEdit::returnPressed, this, &TDTPColorLibraryForm::btFileActionClick);
    nameRow->addWidget(edFileName, 1);
    nameRow->addWidget(btFileAction);
    auto* left = new QVBoxLayout;
    left->addWidget(Browser, 1);
    left->addLayout(nameRow);

    auto* bookRow = new QHBoxLayout;
    bookRow->addWidget(new QLabel(text(1), this));
    cbBook = new QComboBox(this);
    cbBook->setObjectName(QStringLiteral("cbBook"));
    cbBook->setMinimumWidth(200);
    // The chosen name is resolved against the browser's current folder. The filling_ check keeps a
    // refill of the list from opening a book.
    connect(cbBook, &QComboBox::activated, this, [this](int i) {
        if (!filling_ && i >= 0) openBook(pathText(Browser->childPath(cbBook->itemText(i))));
    });
    bookRow->addWidget(cbBook);
    bookRow->addSpacing(10);
    bookRow->addWidget(new QLabel(text(2), this));
    cbLabel = new QComboBox(this);
    cbLabel->setObjectName(QStringLiteral("cbLabel"));
    cbLabel->setMinimumWidth(170);
    // currentIndexChanged also fires when the code changes the index, so the filling_ guard stops
    // clearBook and openBook from calling setLabel while they rebuild the list.
    connect(cbLabel, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_) setLabel(i);
    });
    bookRow->addWidget(cbLabel);
    bookRow->addSpacing(10);
    lbBookName = new QLabel(this);
    lbBookName->setObjectName(QStringLiteral("lbBookName"));
    lbBookName->setStyleSheet(QStringLiteral("color: #0000c0; font-weight: bold;"));
    bookRow->addWidget(lbBookName, 1);

    pnChips = new QWidget(this);
    pnChips->setObjectName(QStringLiteral("pnChips"));
    // A 4-pixel margin on each side: 7 * 86 + 8 = 610 wide and 6 * 70 + 8 = 428 high.
    pnChips->setFixedSize(kColumns * kCellWidth + 8, kRows * kCellHeight + 8);
    pnChips->setAutoFillBackground(true);
    QPalette bg = pnChips->palette();
    bg.setColor(QPalette::Window, Qt::white);
    pnChips->setPalette(bg);
    for (int k = 0; k < kChipsPerPage; ++k) {
        // Slot k sits at column k % 7 and row k / 7. Slot 9, for example, is at x = 4 + 2 * 86 =
        // 176 and y = 4 + 70 = 74. Its chip is centred 5 pixels in, and its label lies below at y
        // + 47, 21 pixels high.
        const int x = 4 + k % kColumns * kCellWidth, y = 4 + k / kColumns * kCellHeight;
        auto* chip = new TCvShape(pnChips);
        chip->setObjectName(QStringLiteral("chip%1").arg(k));
        chip->setGeometry(x + (kCellWidth - kChipWidth) / 2, y, kChipWidth, kChipHeight);
        chip->SetShape(cvstScissors);
        chip->SetPen(QPen(Qt::black, 1));
        // Handlers capture the slot, not a colour, and work out the book index from page_ at click
        // time. The same 42 chips therefore serve every page: page 2, slot 5 is index 89.
        chip->OnMouseDown = [this, k](TCvShape*, QMouseEvent* e) {
            const int index = page_ * kChipsPerPage + k;
            if (e->button() == Qt::LeftButton) selectColour(index);
            if (e->button() == Qt::RightButton) chipRightPress(index);
        };
        chip->OnDblClick = [this, k](TCvShape*) { chipDblClick(page_ * kChipsPerPage + k); };
        auto* label = new QLabel(pnChips);
        label->setGeometry(x, y + kChipHeight + 1, kCellWidth, kCellHeight - kChipHeight - 3);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        label->setFont(small);
        chips[size_t(k)] = chip;
        chipLabels[size_t(k)] = label;
    }

    auto* pageRow = new QHBoxLayout;
    const char* pageNames[5] = {"btFirstPage", "btCenterPage", "btEndPage", "btBeforePage", "btNextPage"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(text(8 + i), this);
        b->setObjectName(QLatin1String(pageNames[i]));
        pageRow->addWidget(b);
        btPage[size_t(i)] = b;
    }
    // Page targets may fall out of range (before on page 0, next on the last page); showPage
    // clamps them.
    connect(btPage[0], &QPushButton::clicked, this, [this] { showPage(0); });
    connect(btPage[1], &QPushButton::clicked, this, [this] { showPage(pageCount() / 2); });
    connect(btPage[2], &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(btPage[3], &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(btPage[4], &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    edPage = new QLineEdit(this);
    edPage->setObjectName(QStringLiteral("edPage"));
    edPage->setReadOnly(true);
    edPage->setAlignment(Qt::AlignCenter);
    edPage->setFixedWidth(70);
    pageRow->addWidget(edPage);
    sbPage = new QScrollBar(Qt::Horizontal, this);
    sbPage->setObjectName(QStringLiteral("sbPage"));
    // Moving the bar shows a page. showPage raises filling_ while it sets the bar's value, so this
    // handler does not run again.
    connect(sbPage, &QScrollBar::valueChanged, this, [this](int v) {
        if (!filling_) showPage(v);
    });
    pageRow->addWidget(sbPage, 1);

    auto* right = new QVBoxLayout;
    right->addLayout(bookRow);
    right->addWidget(pnChips);
    right->addLayout(pageRow);
    right->addStretch(1);
    // layOutFileWindow returns the status bar that SetFileMode, openBook and selectColour write
    // to.
    StatusBar = layOutFileWindow(this, buttons, left, right);
}

// ---------------------------------------------------------------------------------------------
// Modes and books

void TDTPColorLibraryForm::SetMode(int mode) {
    // Any value other than mdDtp is taken as mdPantone.
    mode_ = mode == mdDtp ? mdDtp : mdPantone;
    setWindowTitle(text(0) + QStringLiteral(" - ") +
                   (mode_ == mdDtp ? QStringLiteral("DTP Color") : QStringLiteral("PANTONE\u00AE Color")));
    Browser->setMask(QString::fromLatin1("*") + QLatin1String(bookExtension(BookMode(mode_))));
    // The book is cleared before the Backup check, so a failed check leaves an empty book rather
    // than one from the other mode.
    clearBook();
    if (!ensureBackupFolder()) {
        ask(this, {QMessageBox::Warning, QStringLiteral("Warning"),
                   QStringLiteral("The Directory can not be created."), QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    // Missing keys fall back to the default folder and default book. If the saved folder cannot be
    // entered, the browser goes to the default folder instead.
    const IniFile ini(programFile(kSettingsFile));
    const std::string folder = ini.readString(section(), "DirectoryName", defaultBookFolder());
    const std::string file = ini.readString(section(), "FileName", kDefaultBook);
    if (!Browser->enterFolder(pathText(folder))) Browser->enterFolder(pathText(defaultBookFolder()));
    QString path = pathText(Browser->childPath(pathText(file)));
    std::error_code ec;
    // A book that is no longer there gives way to the first book of the folder.
    if (path.isEmpty() || !fs::is_regular_file(pathBytes(path), ec)) {
        const QStringList files = Browser->fileNames();
        path = files.isEmpty() ? QString() : pathText(Browser->childPath(files.first()));
    }
    // When the folder holds no book file, the dialog stays cleared.
    if (!path.isEmpty()) openBook(path);
}

void TDTPColorLibraryForm::SetFileMode(int fileMode) {
    // Out-of-range values are clamped, for example 7 becomes fmDelete. The name field and action
    // button are enabled only for Save and Save As. The action caption is entry 21 for Save As and
    // 20 otherwise.
    fileMode_ = std::clamp(fileMode, int(fmRead), int(fmDelete));
    for (int i = 0; i < 5; ++i) sbFileMode[size_t(i)]->setChecked(i == fileMode_);
    const bool saving = fileMode_ == fmSave || fileMode_ == fmSaveAs;
    edFileName->setEnabled(saving);
    btFileAction->setEnabled(saving);
    btFileAction->setText(commonText(fileMode_ == fmSaveAs ? 21 : 20));
    StatusBar->showMessage(text(3 + fileMode_));
}

QString TDTPColorLibraryForm::bookFolder() const {
    return Browser->folder();
}

// One working copy per mode. openBook overwrites it each time it opens a book, and
// saveWorkingCopyTo copies it out.
QString TDTPColorLibraryForm::workingCopyPath() const {
    const std::string folder = findFileNoCase(app().programDir, "Backup");
    return pathText(
        (fs::path(folder) / (mode_ == mdDtp ? "userdtpcolorlib.bak" : "pantonecolorlib.bak")).string());
}

// An existing folder is accepted as is; otherwise only the last level is created, and any
// filesystem error counts as failure.
bool TDTPColorLibraryForm::ensureBackupFolder() {
    const std::string folder = findFileNoCase(app().programDir, "Backup");
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    return fs::create_directory(folder, ec) && !ec;
}

// Resets to an empty book. Labels are rebuilt from that empty book, and page 0 is shown so every
// chip slot is hidden.
void TDTPColorLibraryForm::clearBook() {
    book = {};
    labels = bookLabels(book);
    fileName_.clear();
    selected_ = -1;
    lbBookName->clear();
    filling_ = true;
    cbLabel->clear();
    // filling_ is raised around the refill so setLabel does not run for each added item.
    for (const LabelTag& l : labels.tags) cbLabel->addItem(QString::fromUtf8(l.name));
    cbLabel->setCurrentIndex(labels.selected);
    filling_ = false;
    showPage(0);
}

void TDTPColorLibraryForm::fillBookList() {
    filling_ = true;
    cbBook->clear();
    cbBook->addItems(Browser->fileNames());
    // findText gives -1 when the open book is not in this folder's list, which leaves no item
    // selected.
    cbBook->setCurrentIndex(cbBook->findText(QFileInfo(fileName_).fileName()));
    filling_ = false;
}

// Steps in order: clear, make sure Backup exists, copy the file onto the working copy, load that
// copy. On any failure book is empty, fileName_ stays empty and the status bar names the path.
bool TDTPColorLibraryForm::openBook(const QString& path) {
    clearBook();
    if (!ensureBackupFolder()) {
        ask(this, {QMessageBox::Warning, QStringLiteral("Warning"),
                   QStringLiteral("The Directory can not be created."), QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    const std::string working = pathBytes(workingCopyPath());
    if (copyBookFile(pathBytes(path), working) != ReadStatus::Ok ||
        loadColorBook(working, book) != ReadStatus::Ok) {
        book = {};
        StatusBar->showMessage(messageText(71) + QStringLiteral(" ") + path);
        return false;
    }
    fileName_ = path;
    labels = bookLabels(book);
    filling_ = true;
    cbLabel->clear();
    for (const LabelTag& l : labels.tags) cbLabel->addItem(QString::fromUtf8(l.name));
    cbLabel->setCurrentIndex(labels.selected);
    filling_ = false;
    lbBookName->setText(designText(labels.bookName));
    const QFileInfo info(path);
    // A book from another folder, such as one made beside a text file, moves the browser to that
    // folder before its file is selected.
    if (info.absolutePath() != bookFolder()) Browser->enterFolder(info.absolutePath());
    Browser->selectFile(info.fileName());
    fillBookList();
    showPage(0);
    // Auto-save is turned off so both keys are written by one save.
    IniFile ini(programFile(kSettingsFile));
    ini.setAutoSave(false);
    ini.writeString(section(), "FileName", pathBytes(info.fileName()));
    ini.writeString(section(), "DirectoryName", pathBytes(info.absolutePath()));
    ini.save();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pages and chips

int TDTPColorLibraryForm::pageCount() const {
    return bookPageCount(book.colors.size(), kChipsPerPage);
}

void TDTPColorLibraryForm::showPage(int page) {
    // edPage shows the page counted from 1. filling_ is saved and restored rather than cleared, so
    // a caller that is already filling keeps its guard.
    page_ = std::clamp(page, 0, pageCount() - 1);
    edPage->setText(QStringLiteral("< %1 >").arg(page_ + 1));
    const bool was = filling_;
    filling_ = true;
    sbPage->setRange(0, pageCount() - 1);
    sbPage->setValue(page_);
    filling_ = was;
    refreshChips();
}

// Slots past the end of the book are hidden. With 50 colours, page 1 shows indexes 42..49 in slots
// 0..7 and hides slots 8..41. The selected chip gets a 3-pixel red pen.
void TDTPColorLibraryForm::refreshChips() {
    for (int k = 0; k < kChipsPerPage; ++k) {
        const int index = page_ * kChipsPerPage + k;
        TCvShape* chip = chips[size_t(k)];
        QLabel* label = chipLabels[size_t(k)];
        if (size_t(index) >= book.colors.size()) {
            chip->hide();
            label->clear();
            continue;
        }
        const TColorData& c = book.colors[size_t(index)].color;
        chip->SetBrush(QBrush(qcolour(c.GetColor())));
        chip->SetPen(index == selected_ ? QPen(QColor(220, 0, 0), 3) : QPen(Qt::black, 1));
        const QString name = chipText(index);
        chip->setToolTip(name);
        chip->show();
        label->setText(name);
    }
}

// Out-of-range indexes are ignored. The page is index / 42, so index 100 shows page 2. showPage
// repaints the chips itself; on the same page only the highlight needs a refresh.
void TDTPColorLibraryForm::selectColour(int index) {
    if (index < 0 || size_t(index) >= book.colors.size()) return;
    selected_ = index;
    if (index / kChipsPerPage != page_)
        showPage(index / kChipsPerPage);
    else
        refreshChips();
    const TColorData& c = book.colors[size_t(index)].color;
    StatusBar->showMessage(QStringLiteral("%1   R %2  G %3  B %4")
                               .arg(chipText(index))
                               .arg(c.color.rgbRed)
                               .arg(c.color.rgbGreen)
                               .arg(c.color.rgbBlue));
}

// When called directly, setting the combo index fires currentIndexChanged, which calls setLabel
// again with the same item. That call finds the index already equal and stops.
void TDTPColorLibraryForm::setLabel(int item) {
    if (item < 0 || size_t(item) >= labels.tags.size()) return;
    labels.selected = item;
    if (cbLabel->currentIndex() != item) cbLabel->setCurrentIndex(item);
    refreshChips();
}

// Empty for an index outside the book or when the book has no label tags; otherwise the name under
// the currently selected tag.
QString TDTPColorLibraryForm::chipText(int index) const {
    if (index < 0 || size_t(index) >= book.colors.size() || labels.tags.empty()) return {};
    const TDTPBookColor& c = book.colors[size_t(index)];
    return designText(colorNameText(c.color, c.tags, labels.tags[size_t(labels.selected)].tag));
}

// The colour is selected even when no info window is set; the window is only filled and raised
// when the pointer is set.
void TDTPColorLibraryForm::chipRightPress(int index) {
    if (index < 0 || size_t(index) >= book.colors.size()) return;
    selectColour(index);
    if (!ColorInfoViewForm) return;
    ColorInfoViewForm->showColour(book.colors[size_t(index)], labels.tags);
    ColorInfoViewForm->show();
    ColorInfoViewForm->raise();
}

// The emitted entry carries the open book's file name, without its folder.
void TDTPColorLibraryForm::chipDblClick(int index) {
    if (!paletteGrid_ || index < 0 || size_t(index) >= book.colors.size()) return;
    selectColour(index);
    emit entryChosen(
        bookPaletteEntry(book.colors[size_t(index)], pathBytes(QFileInfo(fileName_).fileName())));
}

// Starts at the first colour of the page on screen and places the colours from the palette's
// chosen entry onward.
void TDTPColorLibraryForm::btAllToPaletteClick() {
    if (!paletteGrid_) return;
    emit entriesChosen(placeBookColors(book, page_ * kChipsPerPage, paletteGrid_->ChoiceIndex(),
                                       pathBytes(QFileInfo(fileName_).fileName())));
}

// Page keys move one page, clamped by showPage; every other key goes to QDialog.
void TDTPColorLibraryForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageDown) return showPage(page_ + 1);
    if (event->key() == Qt::Key_PageUp) return showPage(page_ - 1);
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Searches

bool TDTPColorLibraryForm::searchCode(const QString& code, TColorData& entry) {
    // The code is trimmed first. A match fills entry and selects the colour, which may turn the
    // page.
    const int index = searchBookCode(book, labels.tags, designBytes(code.trimmed()));
    if (index < 0) return false;
    entry = bookPaletteEntry(book.colors[size_t(index)], pathBytes(QFileInfo(fileName_).fileName()));
    selectColour(index);
    return true;
}

// name is cleared first, so a failed search leaves it empty; found is left unchanged on failure.
bool TDTPColorLibraryForm::nearestColour(TColor colour, TColor& found, QString& name) {
    name.clear();
    uint8_t r, g, b;
    TColor2RGB(colour, r, g, b);
    const int index = nearestBookColor(book, r, g, b);
    if (index < 0) return false;
    found = book.colors[size_t(index)].color.GetColor();
    name = chipText(index);
    selectColour(index);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

void TDTPColorLibraryForm::FileListDblClick(const QString& name) {
    const std::string path = Browser->childPath(name);
    if (path.empty()) return;
    switch (fileMode_) {
    case fmRead:
        openBook(pathText(path));
        break;
    case fmSave:
    case fmSaveAs:
        edFileName->setText(name);
        return;
    case fmRename:
        renameFile(name);
        break;
    case fmDelete:
        deleteFile(name);
        break;
    }
    SetFileMode(fmRead);
}

// Asks before overwriting an existing file. It fails when no book is open, since the working copy
// then holds nothing to save. On success the new file is reopened, which copies it back over the
// working copy and records it in the settings.
bool TDTPColorLibraryForm::saveWorkingCopyTo(const QString& path) {
    const std::string target = pathBytes(path);
    std::error_code ec;
    if (fs::exists(target, ec)) {
        const auto answer = ask(this, {QMessageBox::Warning, commonText(83), messageText(7),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        if (answer != QMessageBox::Ok) return false;
    }
    if (fileName_.isEmpty() || copyBookFile(pathBytes(workingCopyPath()), target) != ReadStatus::Ok) {
        showMessage(this, messageText(69), QMessageBox::Warning);
        return false;
    }
    Browser->refresh();
    openBook(path);
    return true;
}

// bookFileName gives the typed name the mode's extension before it is checked. The mode stays as
// it is when saving fails or is cancelled.
void TDTPColorLibraryForm::btFileActionClick() {
    if (fileMode_ != fmSave && fileMode_ != fmSaveAs) return;
    const QString typed = edFileName->text().trimmed();
    if (typed.isEmpty()) {
        showMessage(this, messageText(0), QMessageBox::Warning);
        return;
    }
    const std::string name = kentra::bookFileName(BookMode(mode_), pathBytes(typed));
    if (!typedNameAccepted(this, name)) return;
    if (saveWorkingCopyTo(pathText(Browser->childPath(pathText(name))))) SetFileMode(fmRead);
}

void TDTPColorLibraryForm::renameFile(const QString& name) {
    QString typed;
    if (!askName(this, commonText(23), commonText(75), typed)) return;
    const std::string to = kentra::bookFileName(BookMode(mode_), pathBytes(typed.trimmed()));
    if (!typedNameAccepted(this, to)) return;
    // Whether the open book is the one being renamed has to be found before renaming, while its
    // old path still exists.
    const bool open = pathBytes(fileName_) == Browser->childPath(name);
    const FileOpResult r = renameInFolder(pathBytes(bookFolder()), pathBytes(name), to);
    if (r != FileOpResult::Ok) {
        // Message 4 is shown when the target name already exists, message 10 for any other
        // failure.
        showMessage(this, messageText(r == FileOpResult::Exists ? 4 : 10), QMessageBox::Warning);
        return;
    }
    // The working copy is left as it is; only the recorded path follows the rename, so later
    // palette entries carry the new file name.
    if (open) fileName_ = pathText(Browser->childPath(pathText(to)));
    Browser->refresh();
    fillBookList();
    Browser->selectFile(pathText(to));
}

void TDTPColorLibraryForm::deleteFile(const QString& name) {
    const std::string path = Browser->childPath(name);
    const auto answer = ask(this, {QMessageBox::Warning, commonText(83), messageText(2) + name,
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
    if (answer != QMessageBox::Ok) return;
    // The file goes to the trash rather than being removed outright. If it was the open book, the
    // view is cleared.
    if (moveToTrash(path, systemEnvironment()) != FileOpResult::Ok) {
        showMessage(this, messageText(11), QMessageBox::Warning);
        return;
    }
    if (pathBytes(fileName_) == path) clearBook();
    Browser->refresh();
    fillBookList();
}

// ---------------------------------------------------------------------------------------------
// Output

void TDTPColorLibraryForm::btPrintClick() {
    // Each print line holds up to 7 chips and is tagged with its page counted from 1: the line
    // starting at index 42 is page 2. Because 42 is a multiple of 7, a line never spans two pages.
    std::vector<ChipLine> lines;
    for (size_t i = 0; i < book.colors.size(); ++i) {
        if (i % kColumns == 0) lines.push_back({int(i / kChipsPerPage) + 1, {}, {}});
        lines.back().chips.push_back({book.colors[i].color.GetColor(), pathBytes(chipText(int(i)))});
    }
    if (lines.empty()) return;
    const QString name = QFileInfo(fileName_).completeBaseName();
    printChipSheets(this, QStringLiteral("DTP Color Library - ") + name,
                    QStringLiteral("DTP  COLOR  LIBRARY - ") + name, lines, kColumns, true,
                    [name](int sheet) {
                        return QStringLiteral("---   %1   ---       << %2 >>").arg(name).arg(sheet + 1);
                    });
}

void TDTPColorLibraryForm::btSaveImageClick() {
    // Saves the chip panel as it looks on screen. The file name is the book's base name plus the
    // page, for example page_ 0 gives "-1.bmp".
    savePictureAs(this, pnChips->grab().toImage(),
                  QFileInfo(fileName_).completeBaseName() + QStringLiteral("-%1.bmp").arg(page_ + 1));
}

bool TDTPColorLibraryForm::makeBook(const QString& textPath) {
    std::vector<uint8_t> bytes;
    // The whole text file is read, passing 64 << 20 (64 MiB) as the size argument.
    if (readWholeFile(pathBytes(textPath), bytes, 64u << 20) != ReadStatus::Ok) {
        showMessage(this, messageText(71), QMessageBox::Warning);
        return false;
    }
    const QFileInfo info(textPath);
    const std::string title = "(Kentra)  " + pathBytes(info.completeBaseName());
    TDTPColorBook made;
    // The first row of chips carries the marked tag.
    if (makeBookFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), title,
                         0, kColumns - 1, made) == 0) {
        showMessage(this, messageText(71), QMessageBox::Warning);
        return false;
    }
    // The book is written in the text file's folder, with the text file's base name and the
    // current mode's book extension.
    const QString target =
        info.absolutePath() + u'/' +
        pathText(kentra::bookFileName(BookMode(mode_), pathBytes(info.completeBaseName())));
    std::error_code ec;
    if (fs::exists(pathBytes(target), ec)) {
        const auto answer = ask(this, {QMessageBox::Warning, commonText(83), messageText(7),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        if (answer != QMessageBox::Ok) return false;
    }
    if (saveColorBook(pathBytes(target), made) != ReadStatus::Ok) {
        showMessage(this, messageText(69), QMessageBox::Warning);
        return false;
    }
    Browser->refresh();
    // Opening the new book copies it onto the working copy and records it in the settings.
    return openBook(target);
}
