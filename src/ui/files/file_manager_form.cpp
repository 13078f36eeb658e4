/*
 * Lets the user read, save, delete, rename and create design files and folders in a modal window,
 * with a mode chosen by the tool buttons. The chosen mode decides what the action button, double
 * clicks and Enter do. A folder list, a place combo and a path line pick the folder. enterFolder
 * refills these and relists the files into one item model, shared with one selection by an icon
 * view and a report view. A zero-interval timer then reads each file's remark and, in the large
 * view, its thumbnail in batches of about 30 ms so the window stays responsive. Settings are read
 * from Main.ini when the form is built and written back when it is destroyed. The folder is first
 * entered on the first show, and startSaveAs must be called before that show.
 */
#include "ui/files/file_manager_form.h"

#include "core/settings/recent_files.h"

#include "core/files/file_operations.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/folder_list.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/shared_messages.h"
#include "ui/common/ui_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

using namespace kentra;
using namespace kentra::ui;
namespace fs = std::filesystem;

namespace {

// Size used when no size was stored, also passed to the settings reader as its default.
constexpr int kDefaultWidth = 860;
constexpr int kDefaultHeight = 600;
constexpr int kTreeWidth = 200;
// Holds the entry's index in entries_ on each name item, so a row still maps to its entry after
// sorting has moved the rows.
constexpr int kEntryRole = Qt::UserRole + 1;
// Time one batch of preview reading may take before the window gets its events again.
constexpr int kBatchMilliseconds = 30;

const char kUnknownError[] = "Unknown Error in ";
const char kDialogName[] = "FileManagerForm";

// Restores the cursor when the scope ends, including early returns.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Indents each folder line by its depth, as the folder tree draws its path and subfolders.
class DirectoryLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Shifts each line right by 12 pixels per level: a folder at depth 3 starts 36 pixels in.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        o.rect.setLeft(o.rect.left() + 12 * index.data(kFolderDepthRole).toInt());
        QStyledItemDelegate::paint(p, o, index);
    }
    // The width grows by the same indent so the line isn't cut off; every line is at least 20
    // pixels high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {s.width() + 12 * index.data(kFolderDepthRole).toInt(), std::max(s.height(), 20)};
    }
};

// The design file's 16 x 16 icon: a sheet with a knitted zig-zag.
QPixmap designFileIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(90, 90, 110));
    p.setBrush(QColor(252, 252, 248));
    p.drawRect(2, 0, 11, 15);
    p.setPen(QPen(QColor(200, 40, 60), 1));
    // Three zig-zags, at y = 3, 7 and 11, each two pixels deep.
    for (int y = 3; y <= 11; y += 4)
        p.drawPolyline(QPolygon({QPoint(4, y), QPoint(7, y + 2), QPoint(11, y)}));
    p.setPen(QColor(40, 90, 200));
    p.drawLine(4, 13, 11, 13);
    return pm;
}

// A thumbnail in a thin frame, so a white picture still shows its place; a design without a
// picture shows the file icon faintly in the middle.
QPixmap framedThumbnail(const TCorvanBitmap* picture, const QPixmap& icon = QPixmap()) {
    // One pixel of frame on every side, so the picture is drawn at (1, 1) and the pixmap is two
    // pixels larger than a thumbnail.
    QPixmap pm(kThumbnailWidth + 2, kThumbnailHeight + 2);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // A null or empty picture leaves the white background.
    if (picture && picture->width() > 0) p.drawImage(1, 1, toQImage(*picture));
    if (!icon.isNull()) {
        p.setOpacity(0.45);
        // The icon is scaled to 32 x 32 and centred.
        p.drawPixmap(QRect((pm.width() - 32) / 2, (pm.height() - 32) / 2, 32, 32), icon);
        p.setOpacity(1.0);
    }
    p.setPen(QColor(170, 170, 170));
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return pm;
}

} // namespace

// The order matters: controls must exist before captions and settings are applied to them, and the
// saved view type is only known after applySettings. No folder is listed yet: that waits for the
// first show.
TFileManagerForm::TFileManagerForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QString::fromLatin1(kDialogName));
    setModal(true);
    table_ = loadTable("FileManager");
    defaults_ = readMachineDefaults(openSettingsFile(app().programDir, settings::kEnvironmentIni));
    fileIcon_ = designFileIcon();
    buildControls();
    applyCaptions();
    applySettings();
    SetMode(mdRead);
    ComboBoxViewChange(settings_.viewType);
    applyInterfaceFont(this, app().interfaceFontName);
}

// Gathers the window state into settings_ and writes it all. With no current folder line, a row of
// -1 is stored as 0.
TFileManagerForm::~TFileManagerForm() {
    settings_.directoryName = pathBytes(folder_);
    settings_.directoryIndex = std::max(0, DirectoryListBox->currentRow());
    settings_.compressCheck = CompressCheckBox->isChecked();
    settings_.formLeft = x();
    settings_.formTop = y();
    settings_.formWidth = width();
    settings_.formHeight = height();
    settings_.filter = std::max(0, FilterComboBox->currentIndex());
    settings_.viewType = viewType_;
    IniFile ini(programFile("Main.ini"));
    writeFileManagerSettings(ini, settings_);
}

void TFileManagerForm::buildControls() {
    auto* buttons = new QButtonGroup(this);
    buttons->setExclusive(true);
    // A button's id in the exclusive group is its mode, so idClicked hands the mode straight to
    // SetMode and only one mode button stays checked.
    auto modeButton = [&](const char* name, QStyle::StandardPixmap icon, int mode) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(22, 22));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(78);
        buttons->addButton(b, mode);
        return b;
    };
    SpeedButtonRead = modeButton("SpeedButtonRead", QStyle::SP_DialogOpenButton, mdRead);
    SpeedButtonMerge = modeButton("SpeedButtonMerge", QStyle::SP_FileDialogContentsView, mdMerge);
    SpeedButtonSave = modeButton("SpeedButtonSave", QStyle::SP_DialogSaveButton, mdSave);
    SpeedButtonSaveAs = modeButton("SpeedButtonSaveAs", QStyle::SP_DialogSaveButton, mdSaveAs);
    SpeedButtonDelete = modeButton("SpeedButtonDelete", QStyle::SP_TrashIcon, mdDelete);
    SpeedButtonMakeFolder = modeButton("SpeedButtonMakeFolder", QStyle::SP_FileDialogNewFolder, mdMakeFolder);
    SpeedButtonRename = modeButton("SpeedButtonRename", QStyle::SP_FileDialogDetailedView, mdRename);
    connect(buttons, &QButtonGroup::idClicked, this, [this](int id) { SetMode(id); });
    // Exit is not in the group: it closes the dialog instead of choosing a mode.
    SpeedButtonExit = new QToolButton(this);
    SpeedButtonExit->setObjectName(QStringLiteral("SpeedButtonExit"));
    SpeedButtonExit->setAutoRaise(true);
    SpeedButtonExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    SpeedButtonExit->setIconSize(QSize(22, 22));
    SpeedButtonExit->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    SpeedButtonExit->setMinimumWidth(78);
    connect(SpeedButtonExit, &QToolButton::clicked, this, &QDialog::reject);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(2);
    for (QToolButton* b : {SpeedButtonRead, SpeedButtonMerge, SpeedButtonSave, SpeedButtonSaveAs,
                           SpeedButtonDelete, SpeedButtonMakeFolder, SpeedButtonRename})
        buttonRow->addWidget(b);
    buttonRow->addStretch(1);
    buttonRow->addWidget(SpeedButtonExit);

    auto* driveLabel = new QLabel(this);
    driveLabel->setObjectName(QStringLiteral("LabelDrive"));
    DriveComboBox = new QComboBox(this);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    DriveComboBox->setMinimumWidth(150);
    auto* filterLabel = new QLabel(this);
    filterLabel->setObjectName(QStringLiteral("LabelFilter"));
    FilterComboBox = new QComboBox(this);
    FilterComboBox->setObjectName(QStringLiteral("FilterComboBox"));
    FilterComboBox->setMinimumWidth(170);
    ComboBoxView = new QComboBox(this);
    ComboBoxView->setObjectName(QStringLiteral("ComboBoxView"));
    for (int i = 0; i < 4; ++i) ComboBoxView->addItem(QString());
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setClearButtonEnabled(true);
    connect(edPath, &QLineEdit::returnPressed, this, [this] {
        // A leading "~" stands for the home folder: "~/designs" becomes the home path followed by
        // "/designs". Anything that is not an existing folder puts the current folder's path back
        // into the line.
        const QString typed = QDir::fromNativeSeparators(edPath->text().trimmed());
        const QString path = typed.startsWith(u'~') ? QDir::homePath() + typed.mid(1) : typed;
        if (QFileInfo(path).isDir())
            enterFolder(path);
        else
            edPath->setText(folder_);
    });
    auto* comboRow = new QHBoxLayout;
    comboRow->addWidget(driveLabel);
    comboRow->addWidget(DriveComboBox);
    comboRow->addWidget(edPath, 1);
    comboRow->addSpacing(12);
    comboRow->addWidget(filterLabel);
    comboRow->addWidget(FilterComboBox);
    comboRow->addWidget(ComboBoxView);
    driveLabel->setBuddy(DriveComboBox);
    filterLabel->setBuddy(FilterComboBox);

    LabelDirectory = new QLabel(this);
    LabelDirectory->setObjectName(QStringLiteral("LabelDirectory"));
    DirectoryListBox = new QListWidget(this);
    DirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    DirectoryListBox->setItemDelegate(new DirectoryLineDelegate(DirectoryListBox));
    DirectoryListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(LabelDirectory);
    leftLayout->addWidget(DirectoryListBox, 1);

    // One model feeds both views; only column 0 carries the entry index and is editable.
    model_ = new QStandardItemModel(0, kColumnCount, this);
    ListView = new QListView(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setModel(model_);
    ReportView = new QTreeView(this);
    ReportView->setObjectName(QStringLiteral("ReportView"));
    ReportView->setModel(model_);
    // The report view takes the list view's selection model, so a selection survives switching
    // views.
    ReportView->setSelectionModel(ListView->selectionModel());
    ReportView->setRootIsDecorated(false);
    ReportView->setUniformRowHeights(true);
    ReportView->setAllColumnsShowFocus(true);
    ReportView->header()->setSectionsClickable(true);
    ReportView->header()->setSortIndicatorShown(false);
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(ListView), static_cast<QAbstractItemView*>(ReportView)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // F2, or a click on an already selected name, starts editing in place; the edit ends up in
        // itemEdited as a rename.
        v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // Lets eventFilter see presses on empty space, which clear the selected name.
        v->viewport()->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { ListViewDblClick(model_->item(index.row(), 0)->text()); });
        connect(v, &QAbstractItemView::pressed, this,
                [this](const QModelIndex& index) { ListViewPress(model_->item(index.row(), 0)->text()); });
        // The row is pressed first, so selectedName_ and Edit4 are set before a menu action reads
        // them.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
            const QModelIndex index = v->indexAt(pos);
            if (!index.isValid()) return;
            ListViewPress(model_->item(index.row(), 0)->text());
            PopupMenuFile->exec(v->viewport()->mapToGlobal(pos));
        });
    }
    // Clicking a report header sorts by that column, switching direction on each click.
    connect(ReportView->header(), &QHeaderView::sectionClicked, this, &TFileManagerForm::ListViewColumnClick);
    connect(model_, &QStandardItemModel::itemChanged, this, &TFileManagerForm::itemEdited);
    // ComboBoxViewChange chooses between the two views by widget, not by index.
    auto* views = new QStackedWidget(this);
    views->setObjectName(QStringLiteral("Views"));
    views->addWidget(ListView);
    views->addWidget(ReportView);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(views);
    splitter->setStretchFactor(1, 1);
    // The folder list starts 200 pixels wide and the file views take the rest of the default
    // width.
    splitter->setSizes({kTreeWidth, kDefaultWidth - kTreeWidth});
    splitter->setChildrenCollapsible(false);

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setMinimumWidth(220);
    Label4->setBuddy(Edit4);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMaximumHeight(14);
    ProgressBar->setMaximumWidth(160);
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setMinimumWidth(90);
    SpeedButton4->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CompressCheckBox = new QCheckBox(this);
    CompressCheckBox->setObjectName(QStringLiteral("CompressCheckBox"));
    auto* actionRow = new QWidget(this);
    actionRow->setObjectName(QStringLiteral("ActionRow"));
    auto* actionLayout = new QHBoxLayout(actionRow);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->addWidget(Label4);
    actionLayout->addWidget(Edit4, 2);
    actionLayout->addWidget(ProgressBar, 1);
    actionLayout->addWidget(SpeedButton4);
    actionLayout->addSpacing(8);
    actionLayout->addWidget(CompressCheckBox);
    connect(Edit4, &QLineEdit::textChanged, this, &TFileManagerForm::Edit4Change);
    // Enter acts only while the action button is enabled, that is, while Edit4 holds text.
    connect(Edit4, &QLineEdit::returnPressed, this, [this] {
        if (SpeedButton4->isEnabled()) SpeedButton4Click();
    });
    connect(SpeedButton4, &QToolButton::clicked, this, &TFileManagerForm::SpeedButton4Click);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);
    // Panel 0 shows the file count, panel 1 the free disk space and panel 2 the selected name.
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    StatusPanel[0]->setFixedWidth(kTreeWidth + 12);
    StatusPanel[2]->setFixedWidth(120);
    StatusBar->addWidget(StatusPanel[0]);
    StatusBar->addWidget(StatusPanel[1], 1);
    StatusBar->addWidget(StatusPanel[2]);

    PopupMenuDirectory = new QMenu(this);
    PopupMenuDirectory->setObjectName(QStringLiteral("PopupMenuDirectory"));
    pmDirectoryRename =
        PopupMenuDirectory->addAction(QString(), this, &TFileManagerForm::pmDirectoryRenameClick);
    pmDirectoryDelete =
        PopupMenuDirectory->addAction(QString(), this, &TFileManagerForm::pmDirectoryDeleteClick);
    PopupMenuFile = new QMenu(this);
    PopupMenuFile->setObjectName(QStringLiteral("PopupMenuFile"));
    pmFileSave = PopupMenuFile->addAction(QString(), this, &TFileManagerForm::pmFileSaveClick);
    pmFileDelete = PopupMenuFile->addAction(QString(), this, &TFileManagerForm::pmFileDeleteClick);
    pmFileRename = PopupMenuFile->addAction(QString(), this, &TFileManagerForm::pmFileRenameClick);
    // A right click selects the folder line under the pointer, so the menu actions act on that
    // line.
    connect(DirectoryListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* item = DirectoryListBox->itemAt(pos);
        if (!item) return;
        DirectoryListBox->setCurrentItem(item);
        PopupMenuDirectory->exec(DirectoryListBox->viewport()->mapToGlobal(pos));
    });
    connect(DirectoryListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { DirectoryListBoxDblClick(DirectoryListBox->row(item)); });
    // Each place keeps its full path as item data, and that path is entered.
    connect(DriveComboBox, &QComboBox::activated, this,
            [this](int index) { enterFolder(DriveComboBox->itemData(index).toString()); });
    // RefreshList skips the relisting when the folder and filter are unchanged.
    connect(FilterComboBox, &QComboBox::currentIndexChanged, this, [this] { RefreshList(); });
    connect(ComboBoxView, &QComboBox::activated, this, &TFileManagerForm::ComboBoxViewChange);

    // An interval of 0 fires once the event loop has handled pending events, so painting and input
    // run between batches.
    loadTimer_ = new QTimer(this);
    loadTimer_->setSingleShot(true);
    loadTimer_->setInterval(0);
    connect(loadTimer_, &QTimer::timeout, this, &TFileManagerForm::loadBatch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 0);
    layout->setSpacing(4);
    layout->addLayout(buttonRow);
    layout->addLayout(comboRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(actionRow);
    layout->addWidget(StatusBar);
    setSizeGripEnabled(false);
}

void TFileManagerForm::applyCaptions() {
    const auto t = [this](int i) { return tableText(table_, i); };
    setWindowTitle(t(13));
    SpeedButtonRead->setText(commonText(19));
    SpeedButtonMerge->setText(commonText(25));
    SpeedButtonSave->setText(commonText(20));
    SpeedButtonSaveAs->setText(commonText(21));
    SpeedButtonDelete->setText(commonText(22));
    SpeedButtonRename->setText(commonText(23));
    SpeedButtonExit->setText(commonText(24));
    SpeedButtonMakeFolder->setText(t(0));
    // The place and filter labels have no members and are found by object name.
    findChild<QLabel*>(QStringLiteral("LabelDrive"))->setText(commonText(44));
    findChild<QLabel*>(QStringLiteral("LabelFilter"))->setText(t(1));
    LabelDirectory->setText(t(2));
    pmDirectoryRename->setText(t(17));
    pmDirectoryDelete->setText(t(18));
    pmFileSave->setText(t(16));
    pmFileDelete->setText(t(18));
    pmFileRename->setText(t(17));
    for (int i = 0; i < 4; ++i) ComboBoxView->setItemText(i, t(6 + i));
    CompressCheckBox->setText(t(14));
    // The header labels follow the column order: name, remark, size and date.
    model_->setHorizontalHeaderLabels({t(10), t(19), commonText(31), t(11)});
    ReportView->setColumnWidth(kColumnName, 150);
    ReportView->setColumnWidth(kColumnRemark, 200);
    ReportView->setColumnWidth(kColumnSize, 100);
    ReportView->setColumnWidth(kColumnDate, 150);
}

void TFileManagerForm::applySettings() {
    const IniFile ini(programFile("Main.ini"));
    // Whether a folder line was ever stored: without one, showEvent keeps the line of the entered
    // folder.
    rememberedLine_ = ini.keyExists(kFileManagerSection, "DirectoryIndex");
    // Without a primary screen, a 1280 x 1024 screen is assumed.
    QRect screen(0, 0, 1280, 1024);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry();
    settings_ = readFileManagerSettings(ini, app().programDir, screen.width(), screen.height(), kDefaultWidth,
                                        kDefaultHeight);
    CompressCheckBox->setChecked(settings_.compressCheck);
    resize(settings_.formWidth, settings_.formHeight);
    // A window remembered on a screen that is gone comes back centred.
    QPoint at(settings_.formLeft, settings_.formTop);
    // Example: on a 1920 x 1080 screen at the origin, an 860 x 600 window lands at (959 - 430, 539
    // - 300) = (529, 239).
    if (!screen.intersects(QRect(at, size()))) at = screen.center() - QPoint(width() / 2, height() / 2);
    move(at);
    // Only remembered here; enterFolder runs on the first show.
    folder_ = pathText(folderToShow(settings_.directoryName, app().programDir));
}

void TFileManagerForm::setFilter(const QString& filter) {
    filterText_ = filter;
    filters_ = parseFilter(pathBytes(filter));
    // Rebuilding the combo would emit currentIndexChanged and relist for each added filter.
    const QSignalBlocker block(FilterComboBox);
    FilterComboBox->clear();
    for (const FileFilter& f : filters_) FilterComboBox->addItem(pathText(f.description));
    // With no filters the index is -1, and RefreshList then lists "*.trc".
    FilterComboBox->setCurrentIndex(filters_.empty() ? -1 : 0);
}

void TFileManagerForm::setCallbacks(FileManagerCallbacks callbacks) {
    callbacks_ = std::move(callbacks);
    enableButtons();
}

void TFileManagerForm::enableButtons() {
    // Saving needs both the name completion and the save; Merge stays disabled whatever the
    // callbacks are.
    const bool canSave = callbacks_.completeFileName && callbacks_.saveDesign;
    SpeedButtonRead->setEnabled(bool(callbacks_.openDesign));
    SpeedButtonMerge->setEnabled(false);
    SpeedButtonSave->setEnabled(canSave);
    SpeedButtonSaveAs->setEnabled(canSave);
    pmFileSave->setEnabled(canSave);
}

QString TFileManagerForm::folder() const {
    return folder_;
}

void TFileManagerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show sets up the listing; later shows keep the folder and selection.
    if (!firstShow_) return;
    firstShow_ = false;
    if (FilterComboBox->count() > 0) FilterComboBox->setCurrentIndex(0);
    // Entering the folder fills the folder list, the places and the file list in one go.
    enterFolder(pathText(folderToShow(pathBytes(folder_), app().programDir)));
    // Without a remembered line the folder's own line stays selected.
    if (rememberedLine_ && settings_.directoryIndex < DirectoryListBox->count())
        DirectoryListBox->setCurrentRow(settings_.directoryIndex);
    enableButtons();
    // The proposed name is typed in and fully selected, so typing replaces it.
    if (saveAsOnShow_) {
        SetMode(mdSaveAs);
        Edit4->setText(proposedName_);
        Edit4->selectAll();
    }
}

// Must come before the dialog is shown; it also makes a successful save close the dialog.
void TFileManagerForm::startSaveAs(const QString& name) {
    saveAsOnShow_ = true;
    proposedName_ = name;
}

void TFileManagerForm::SetMode(int mode) {
    mode_ = mode;
    QWidget* row = findChild<QWidget*>(QStringLiteral("ActionRow"));
    // Merge hides the whole action row.
    row->setVisible(mode != mdMerge);
    const auto t = [this](int i) { return tableText(table_, i); };
    switch (mode) {
    case mdRead:
        Label4->setText(t(4));
        SpeedButton4->setText(t(3));
        break;
    case mdSave:
    case mdSaveAs:
        Label4->setText(t(4));
        SpeedButton4->setText(commonText(mode == mdSave ? 20 : 21));
        break;
    case mdDelete:
        Label4->setText(t(4));
        SpeedButton4->setText(commonText(22));
        break;
    case mdMakeFolder:
        Label4->setText(t(5));
        SpeedButton4->setText(t(12));
        break;
    case mdRename:
        Label4->setText(t(4));
        SpeedButton4->setText(commonText(23));
        break;
    default:
        break;
    }
    // Checks the matching mode button also when the mode is set from code, such as the return to
    // read mode after an action.
    if (QAbstractButton* b = findChild<QButtonGroup*>()->button(mode)) b->setChecked(true);
    // The action button is enabled to match the text already in Edit4.
    Edit4Change();
    // In the modes where a name is typed, the field gets the focus with its text selected for
    // overwriting.
    if (mode == mdSaveAs || mode == mdMakeFolder || mode == mdRename) {
        Edit4->setFocus();
        Edit4->selectAll();
    }
}

void TFileManagerForm::Edit4Change() {
    // An empty name never reaches SpeedButton4Click through the button.
    SpeedButton4->setEnabled(!Edit4->text().isEmpty());
}

// ------------------------------------------------------------------------------------------
// Folders

void TFileManagerForm::fillDriveList() {
    // Blocked so that clearing and refilling the combo emits no signals.
    const QSignalBlocker block(DriveComboBox);
    DriveComboBox->clear();
    const QString designs = pathText(defaultDesignFolder(app().programDir));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A root is left out when it is empty, missing, or already listed, so a designs folder equal
    // to the home folder appears once.
    for (const QString& root : {QStringLiteral("/"), QDir::homePath(), documents, designs}) {
        if (root.isEmpty() || !QDir(root).exists() || DriveComboBox->findData(root) >= 0) continue;
        DriveComboBox->addItem(style()->standardIcon(root == QStringLiteral("/") ? QStyle::SP_DriveHDIcon
                                                                                 : QStyle::SP_DirHomeIcon),
                               root, root);
    }
    // The folders of the designs opened or saved last.
    int recent = 0;
    for (const std::string& file : readRecentFiles(app().registry)) {
        const QString dir = QFileInfo(pathText(file)).absolutePath();
        // At most five folders of recently used files are added; relative or vanished entries and
        // folders already present are skipped.
        if (recent == 5 || !QFileInfo(pathText(file)).isAbsolute() || !QDir(dir).exists() ||
            DriveComboBox->findData(dir) >= 0)
            continue;
        DriveComboBox->addItem(style()->standardIcon(QStyle::SP_DirIcon), dir, dir);
        ++recent;
    }
    // The place holding the folder: the longest of them that leads to it.
    int best = 0, bestLength = -1;
    for (int i = 0; i < DriveComboBox->count(); ++i) {
        const QString root = DriveComboBox->itemData(i).toString();
        // Example: for "/home/u/designs/a" with "/", "/home/u" and "/home/u/designs" listed, all
        // three lead there and the longest, "/home/u/designs", wins. The "/" appended to a root
        // keeps "/home/u" from matching "/home/uv".
        const bool leads = folder_ == root || folder_.startsWith(root.endsWith(u'/') ? root : root + u'/');
        if (leads && root.size() > bestLength) best = i, bestLength = int(root.size());
    }
    DriveComboBox->setCurrentIndex(best);
}

void TFileManagerForm::fillDirectoryList() {
    // The list's delegate indents by depth.
    fillFolderList(DirectoryListBox, folder_, false);
}

void TFileManagerForm::enterFolder(const QString& path) {
    // lexically_normal resolves "." and ".." without touching the disk: "/a/b/../c/" becomes
    // "/a/c/", and the trailing "/" is chopped below. A root "/" keeps its single character. A
    // path that is not a folder is ignored and nothing changes.
    const fs::path p = fs::path(pathBytes(path)).lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return;
    QString normal = pathText(p.string());
    if (normal.size() > 1 && normal.endsWith(u'/')) normal.chop(1);
    folder_ = normal;
    edPath->setText(folder_);
    // The places are filled before RefreshList because the listing key includes the current
    // place's text.
    fillDirectoryList();
    fillDriveList();
    RefreshList();
}

void TFileManagerForm::DirectoryListBoxDblClick(int line) {
    QListWidgetItem* item = DirectoryListBox->item(line);
    if (!item) return;
    const QString path = item->data(kFolderPathRole).toString();
    // In delete and rename modes a double click acts on the folder line and returns to read mode;
    // otherwise it enters the folder.
    if (mode_ == mdDelete) {
        deleteFolderPath(path);
        SetMode(mdRead);
    } else if (mode_ == mdRename) {
        renameFolderLine(path);
        SetMode(mdRead);
    } else {
        enterFolder(path);
    }
}

void TFileManagerForm::renameFolderLine(const QString& path) {
    if (Edit4->text().isEmpty()) {
        // An empty name would move the folder onto its parent: ask for a name instead.
        showMessage(this, messageText(0), QMessageBox::Warning);
        return;
    }
    const std::string typed = pathBytes(Edit4->text());
    // A refused name leaves everything unchanged.
    if (!nameAcceptable(typed)) return;
    std::string moved;
    const FileOpResult r = renameFolder(pathBytes(path), typed, &moved);
    if (r == FileOpResult::Ok) {
        // The shown folder may have been the renamed one or lie inside it.
        const QString from = path, to = pathText(moved);
        // Example: renaming "/d/old" to "/d/new" while showing "/d/old/sub" moves the shown folder
        // to "/d/new/sub".
        if (folder_ == from || folder_.startsWith(from + u'/')) folder_ = to + folder_.mid(from.size());
        enterFolder(folder_ == to || folder_.startsWith(to + u'/') ? folder_ : to);
        // Forced, since the key may be unchanged when the renamed folder was elsewhere, and the
        // listing is then skipped.
        RefreshList(true);
    } else if (r == FileOpResult::Exists) {
        showMessage(this, messageText(4), QMessageBox::Warning);
    } else {
        unknownError();
    }
}

void TFileManagerForm::deleteFolderPath(const QString& path) {
    // folderToDelete decides which folder the line stands for; that target is what the question
    // names.
    const QString target = pathText(folderToDelete(pathBytes(path), pathBytes(folder_)));
    QString question = tableText(table_, 20);
    if (question.isEmpty()) question = messageText(2);
    const auto answer = ask(this, {QMessageBox::Warning, windowTitle(), question + target,
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
    if (answer != QMessageBox::Ok) return;
    // Goes to the trash rather than being deleted for good.
    const FileOpResult r = moveToTrash(pathBytes(target), systemEnvironment());
    if (r != FileOpResult::Ok) {
        showMessage(this, messageText(9), QMessageBox::Warning);
        return;
    }
    // Removing the shown folder (or one holding it) leaves the window on the parent.
    if (folder_ == target || folder_.startsWith(target + u'/')) {
        enterFolder(pathText(fs::path(pathBytes(target)).parent_path().string()));
    } else {
        fillDirectoryList();
    }
    RefreshList(true);
}

void TFileManagerForm::pmDirectoryRenameClick() {
    QListWidgetItem* item = DirectoryListBox->currentItem();
    if (item) renameFolderLine(item->data(kFolderPathRole).toString());
}

void TFileManagerForm::pmDirectoryDeleteClick() {
    QListWidgetItem* item = DirectoryListBox->currentItem();
    if (item) deleteFolderPath(item->data(kFolderPathRole).toString());
}

// ------------------------------------------------------------------------------------------
// Listing

void TFileManagerForm::RefreshList(bool force) {
    // The key is the place, folder, filter text and filter index; an unforced call with the same
    // key keeps the listing as it is.
    const int filterIndex = FilterComboBox->currentIndex();
    const ListingKey key{DriveComboBox->currentText(), folder_, filterText_, filterIndex};
    if (!force && key == lastListing_) return;
    lastListing_ = key;
    loadTimer_->stop();

    // A filter index out of range, including -1, lists "*.trc".
    const std::string mask = filterIndex >= 0 && size_t(filterIndex) < filters_.size()
                                 ? filters_[size_t(filterIndex)].mask
                                 : "*.trc";
    // Fills entries_ with the folder's matching files; every per-entry vector below is resized to
    // match.
    listFolder(pathBytes(folder_), mask, entries_);
    order_.resize(entries_.size());
    // The display order starts as the listing order; sorting later changes only order_.
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    thumbnails_.assign(entries_.size(), QPixmap());
    loaded_.assign(entries_.size(), false);
    // The old selection is dropped because its row is gone.
    selectedName_.clear();
    rebuildRows();
    startLoading();
    updateStatus();
}

void TFileManagerForm::startLoading() {
    // Restarts from the first entry, also when called from ComboBoxViewChange on a list already
    // loaded without thumbnails.
    nextToLoad_ = 0;
    loadingThumbnails_ = viewType_ == kLargeView;
    // Remembers whether this listing has pictures, so switching to the large view later reloads
    // only when needed.
    listedWithThumbnails_ = loadingThumbnails_;
    std::fill(loaded_.begin(), loaded_.end(), false);
    ProgressBar->setValue(0);
    if (!entries_.empty()) loadTimer_->start();
}

void TFileManagerForm::loadBatch() {
    QElapsedTimer clock;
    clock.start();
    // At least one file is read per batch, because the time is checked after each one.
    while (nextToLoad_ < entries_.size()) {
        const size_t i = nextToLoad_++;
        FileEntry& e = entries_[i];
        FileDetails d = readFileDetails(pathBytes(folder_) + "/" + e.name, loadingThumbnails_, defaults_);
        // An unreadable file shows no remark, size or date.
        if (d.status == ReadStatus::CannotOpen) e.hasDetails = false;
        e.remark = std::move(d.remark);
        if (loadingThumbnails_)
            thumbnails_[i] = framedThumbnail(&d.thumbnail, d.hasPicture ? QPixmap() : fileIcon_);
        loaded_[i] = true;
        setRowDetails(i);
        // Example: after 7 of 20 files the bar shows 100 * 7 / 20 = 35.
        ProgressBar->setValue(int(100 * nextToLoad_ / entries_.size()));
        if (clock.elapsed() >= kBatchMilliseconds) break;
    }
    // The next batch waits for the event loop; the bar goes back to 0 once all files are read.
    if (nextToLoad_ < entries_.size()) {
        loadTimer_->start();
    } else {
        ProgressBar->setValue(0);
    }
}

void TFileManagerForm::finishListing() {
    while (nextToLoad_ < entries_.size()) loadBatch();
    // Stops a batch that is still queued from an earlier loadBatch.
    loadTimer_->stop();
}

bool TFileManagerForm::listingDone() const {
    return nextToLoad_ >= entries_.size();
}

QIcon TFileManagerForm::iconFor(size_t entry) const {
    // Outside the large view every file shows the plain design icon.
    if (viewType_ != kLargeView) return QIcon(fileIcon_);
    // Built once, then shared by every entry whose thumbnail isn't loaded yet.
    static const QPixmap blank = framedThumbnail(nullptr);
    const QPixmap& picture =
        entry < thumbnails_.size() && !thumbnails_[entry].isNull() ? thumbnails_[entry] : blank;
    // The name below is laid out as wide as the icon: the picture sits centred in a wider clear
    // icon so that long design names stay whole.
    QPixmap pm(std::max(ListView->iconSize().width(), picture.width()), picture.height());
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.drawPixmap((pm.width() - picture.width()) / 2, 0, picture);
    }
    // The selection shows in the caption; the picture keeps its true colours.
    QIcon icon(pm);
    // Using the same pixmap for the selected state keeps the style from tinting the picture.
    icon.addPixmap(pm, QIcon::Selected);
    return icon;
}

void TFileManagerForm::rebuildRows() {
    // Set so that itemEdited ignores the itemChanged signals that building the rows sends.
    updatingRows_ = true;
    model_->removeRows(0, model_->rowCount());
    for (size_t entry : order_) {
        QList<QStandardItem*> row;
        auto* name = new QStandardItem(pathText(entries_[entry].name));
        // The entry index rides with the name, since rows follow order_ and not entries_.
        name->setData(qulonglong(entry), kEntryRole);
        name->setEditable(true);
        row << name;
        for (int c = 1; c < kColumnCount; ++c) {
            auto* sub = new QStandardItem;
            sub->setEditable(false);
            row << sub;
        }
        model_->appendRow(row);
    }
    // setRowDetails finds each entry's row by scanning the rows.
    for (size_t entry = 0; entry < entries_.size(); ++entry) setRowDetails(entry);
    updatingRows_ = false;
}

int TFileManagerForm::rowOf(const QString& name) const {
    // The first row with exactly this name, compared with case, or -1.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->item(r, 0)->text() == name) return r;
    return -1;
}

void TFileManagerForm::setRowDetails(size_t entry) {
    int row = -1;
    // When the entry has no row nothing is set.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->item(r, 0)->data(kEntryRole).toULongLong() == entry) row = r;
    if (row < 0) return;
    // Saves and restores the flag, so a call made while rows are being rebuilt leaves it set.
    const bool was = updatingRows_;
    updatingRows_ = true;
    const FileEntry& e = entries_[entry];
    model_->item(row, 0)->setIcon(iconFor(entry));
    model_->item(row, 0)->setToolTip(model_->item(row, 0)->text());
    // Without details the remark, size and date columns stay empty.
    const bool show = e.hasDetails;
    const QString remark = show ? shownText(e.remark) : QString();
    model_->item(row, kColumnRemark)->setText(remark);
    model_->item(row, kColumnRemark)->setToolTip(remark);
    model_->item(row, kColumnSize)->setText(show ? QString::fromStdString(sizeText(e.size)) : QString());
    model_->item(row, kColumnDate)->setText(show ? QString::fromStdString(dateText(e.modified)) : QString());
    model_->item(row, kColumnSize)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updatingRows_ = was;
}

void TFileManagerForm::updateStatus() {
    // Panel texts are refreshed after each listing, press or deselection.
    StatusPanel[0]->setText(QStringLiteral("%1 %2").arg(entries_.size()).arg(tableText(table_, 15)));
    StatusPanel[1]->setText(QString::fromStdString(
        diskSpaceText(pathBytes(folder_), messageText(kDiskSpaceMessage).toStdString())));
    StatusPanel[2]->setText(selectedName_);
    StatusPanel[2]->setToolTip(selectedName_);
}

void TFileManagerForm::ComboBoxViewChange(int index) {
    // Indices outside kLargeView to kReportView, such as a bad stored value, are ignored.
    if (index < kLargeView || index > kReportView) return;
    viewType_ = index;
    ComboBoxView->setCurrentIndex(index);
    auto* views = findChild<QStackedWidget*>(QStringLiteral("Views"));
    views->setCurrentWidget(index == kReportView ? static_cast<QWidget*>(ReportView) : ListView);
    switch (index) {
    case kLargeView:
        ListView->setViewMode(QListView::IconMode);
        // The name under a picture is as wide as the icon box: a box wider than the picture (which
        // is drawn centred at its own size) keeps long design names whole.
        ListView->setIconSize(QSize(140, kThumbnailHeight + 2));
        ListView->setGridSize(QSize(150, kThumbnailHeight + 62));
        ListView->setSpacing(4);
        break;
    case kSmallView:
        ListView->setViewMode(QListView::IconMode);
        ListView->setIconSize(QSize(16, 16));
        ListView->setGridSize(QSize(128, 48));
        ListView->setSpacing(2);
        break;
    default:
        ListView->setViewMode(QListView::ListMode);
        ListView->setIconSize(QSize(16, 16));
        ListView->setGridSize(QSize());
        ListView->setFlow(QListView::TopToBottom);
        ListView->setWrapping(true);
        ListView->setSpacing(1);
        break;
    }
    ListView->setModelColumn(0);
    ListView->setMovement(QListView::Static);
    ListView->setResizeMode(QListView::Adjust);
    ListView->setWordWrap(true);
    ListView->setTextElideMode(Qt::ElideMiddle);
    ListView->setUniformItemSizes(true);
    // Switching to the large view after a listing without thumbnails reads the folder again to
    // fetch the pictures.
    if (index == kLargeView && !listedWithThumbnails_ && !entries_.empty()) {
        startLoading();
    }
    // Every row gets the icon of the new view.
    updatingRows_ = true;
    for (size_t entry = 0; entry < entries_.size(); ++entry) setRowDetails(entry);
    updatingRows_ = false;
}

void TFileManagerForm::ListViewColumnClick(int column) {
    // Each column keeps its own direction, switching on every click.
    const bool ascending = sortDirections_.toggle(column);
    // Only order_ is sorted; entries_ and the entry indices on the rows stay as they were.
    sortEntries(order_, entries_, column, ascending);
    rebuildRows();
    // The selected name is found again in its new row.
    if (!selectedName_.isEmpty()) {
        const int row = rowOf(selectedName_);
        if (row >= 0) ListView->setCurrentIndex(model_->index(row, 0));
    }
}

QStringList TFileManagerForm::listedNames() const {
    QStringList out;
    for (int r = 0; r < model_->rowCount(); ++r) out << model_->item(r, 0)->text();
    return out;
}

QPixmap TFileManagerForm::thumbnailOf(const QString& name) const {
    const int row = rowOf(name);
    if (row < 0) return {};
    const size_t entry = model_->item(row, 0)->data(kEntryRole).toULongLong();
    // A null pixmap means the thumbnail isn't loaded or the list was read without thumbnails.
    return entry < thumbnails_.size() ? thumbnails_[entry] : QPixmap();
}

bool TFileManagerForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == ListView->viewport() || watched == ReportView->viewport())) {
        auto* view = watched == ListView->viewport() ? static_cast<QAbstractItemView*>(ListView)
                                                     : static_cast<QAbstractItemView*>(ReportView);
        // A press on empty space clears the selected name.
        if (!view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
            selectedName_.clear();
            updateStatus();
        }
    }
    // The press still goes on to the view.
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------------------
// Files

void TFileManagerForm::ListViewPress(const QString& name) {
    // The pressed name goes into the name field, so the action button acts on it.
    Edit4->setText(name);
    selectedName_ = name;
    updateStatus();
}

std::string TFileManagerForm::childOfFolder(const std::string& name) const {
    // Callers treat an empty result as no file and do nothing.
    return childPath(pathBytes(folder_), name);
}

QString TFileManagerForm::completed(const QString& typed) const {
    // Without the completion the typed text is used as it is.
    if (!callbacks_.completeFileName) return typed;
    return pathText(callbacks_.completeFileName(pathBytes(typed), 0));
}

bool TFileManagerForm::nameAcceptable(const std::string& name) {
    return typedNameAccepted(this, name);
}

void TFileManagerForm::unknownError() {
    showMessage(this, QString::fromLatin1(kUnknownError) + QString::fromLatin1(kDialogName),
                QMessageBox::Warning);
}

void TFileManagerForm::relistAndRead() {
    // Relists even an unchanged folder, then goes back to read mode.
    RefreshList(true);
    SetMode(mdRead);
}

void TFileManagerForm::ListViewDblClick(const QString& name) {
    // Each mode gives a double click its own meaning; the press before it has already put the name
    // into Edit4.
    switch (mode_) {
    case mdRead: {
        if (!callbacks_.openDesign) return;
        const std::string path = childOfFolder(pathBytes(name));
        if (path.empty()) return;
        // No question here: the open operation asks whether to save a changed design, and an
        // unchanged one has nothing to lose.
        {
            BusyCursor busy;
            callbacks_.openDesign(path);
        }
        accept();
        return;
    }
    // Saves under the pressed name taken from Edit4, with the usual question before replacing it.
    case mdSave:
        saveUnder(Edit4->text());
        return;
    case mdDelete:
        deleteListed(name);
        return;
    case mdRename:
        SpeedButton4Click();
        return;
    // Save As, Make Folder and Merge only relist and go back to read mode.
    default:
        relistAndRead();
        return;
    }
}

void TFileManagerForm::SpeedButton4Click() {
    // The button is disabled on empty text, but Enter and double clicks also lead here.
    if (Edit4->text().isEmpty()) return;
    switch (mode_) {
    case mdRead: {
        // The typed name is completed first, so "sample" opens "sample.trc" when that file exists.
        const QString name = completed(Edit4->text());
        if (!nameAcceptable(pathBytes(name))) return;
        std::error_code ec;
        if (fs::is_regular_file(childOfFolder(pathBytes(name)), ec))
            ListViewDblClick(name);
        else
            showMessage(this, messageText(1), QMessageBox::Warning);
        return;
    }
    case mdSave:
    case mdSaveAs:
        saveUnder(Edit4->text());
        return;
    case mdDelete:
        deleteListed(Edit4->text());
        return;
    case mdMakeFolder: {
        const std::string name = pathBytes(Edit4->text());
        if (!nameAcceptable(name)) return;
        if (makeFolder(pathBytes(folder_), name) != FileOpResult::Ok)
            showMessage(this, messageText(8), QMessageBox::Warning);
        // The folder list is refilled even after a failure, and the mode returns to read.
        fillDirectoryList();
        SetMode(mdRead);
        return;
    }
    case mdRename: {
        // Needs a name pressed before; an empty selection or a failed rename reports an error, and
        // the list is read anew either way.
        if (selectedName_.isEmpty() || !renameListed(selectedName_, Edit4->text())) unknownError();
        relistAndRead();
        return;
    }
    default:
        return;
    }
}

void TFileManagerForm::saveUnder(const QString& typedName) {
    // Nothing happens without both callbacks.
    if (!callbacks_.completeFileName || !callbacks_.saveDesign) return;
    {
        BusyCursor busy;
        std::string name = callbacks_.completeFileName(pathBytes(typedName), 0);
        if (!nameAcceptable(name)) {
            SetMode(mdRead);
            return;
        }
        const std::string folder = pathBytes(folder_);
        // existingNameNoCase finds a file or folder in the folder whose name matches apart from
        // letter case.
        const std::string existing = existingNameNoCase(folder, name);
        bool go = true;
        if (!existing.empty()) {
            std::error_code ec;
            // A folder of that name can't be replaced: the warning is shown and nothing is saved.
            if (fs::is_directory(fs::path(folder) / existing, ec)) {
                showMessage(this, messageText(4), QMessageBox::Warning);
                go = false;
            } else {
                const auto answer =
                    ask(this, {QMessageBox::Warning, windowTitle(), messageText(4) + u'\n' + messageText(49),
                               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
                go = answer == QMessageBox::Ok;
                // The file keeps its spelling, as replacing it would on the designs' home system.
                name = existing;
            }
        }
        // Example: a typed "Design" completed to "Design.trc", with "design.TRC" present and
        // replacing confirmed, is saved as "design.TRC".
        if (go) callbacks_.saveDesign(childOfFolder(name), CompressCheckBox->isChecked() ? 2 : 0);
        // When the window was opened by startSaveAs, a save closes it; otherwise, and after a
        // cancel, the list is read anew.
        if (go && saveAsOnShow_) {
            accept();
            return;
        }
    }
    relistAndRead();
}

void TFileManagerForm::deleteListed(const QString& name) {
    const std::string path = childOfFolder(pathBytes(name));
    // symlink_status doesn't follow links, so only a plain file is offered for deleting; anything
    // else is just relisted.
    if (!path.empty() && fs::is_regular_file(fs::symlink_status(path))) {
        const auto answer = ask(this, {QMessageBox::Warning, windowTitle(), messageText(2) + name,
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        // The file goes to the trash after confirmation; a failed move shows a warning.
        if (answer == QMessageBox::Ok && moveToTrash(path, systemEnvironment()) != FileOpResult::Ok)
            showMessage(this, messageText(11), QMessageBox::Warning);
    }
    relistAndRead();
}

bool TFileManagerForm::renameListed(const QString& from, const QString& typedTo) {
    // The target is completed like a typed name and must pass the name check before anything on
    // disk changes.
    const std::string to = pathBytes(completed(typedTo));
    if (checkTypedName(to) != NameCheck::Ok) return false;
    return renameInFolder(pathBytes(folder_), pathBytes(from), to) == FileOpResult::Ok;
}

void TFileManagerForm::itemEdited(QStandardItem* item) {
    // Updates made by the form itself, and edits to columns other than the name, are ignored.
    if (updatingRows_ || item->column() != 0) return;
    const size_t entry = item->data(kEntryRole).toULongLong();
    if (entry >= entries_.size()) return;
    const QString from = pathText(entries_[entry].name);
    // An edit that ends with the same name does nothing.
    if (item->text() == from) return;
    const QString to = completed(item->text());
    // Set before the item's text is changed below, so those changes don't come back into this
    // method.
    updatingRows_ = true;
    // On success the entry and the shown text take the completed name, and the selection follows
    // the rename.
    if (renameListed(from, item->text())) {
        entries_[entry].name = pathBytes(to);
        item->setText(to);
        if (selectedName_ == from) selectedName_ = to;
        updatingRows_ = false;
    } else {
        // A failed rename puts the old name back in the row.
        item->setText(from);
        updatingRows_ = false;
        unknownError();
    }
}

void TFileManagerForm::pmFileSaveClick() {
    // Saves the current design over the selected file, with no question about replacing it.
    if (selectedName_.isEmpty() || !callbacks_.saveDesign) return;
    const std::string path = childOfFolder(pathBytes(selectedName_));
    if (!path.empty()) {
        BusyCursor busy;
        callbacks_.saveDesign(path, CompressCheckBox->isChecked() ? 2 : 0);
    }
    relistAndRead();
}

void TFileManagerForm::pmFileDeleteClick() {
    if (!selectedName_.isEmpty()) deleteListed(selectedName_);
}

void TFileManagerForm::pmFileRenameClick() {
    // The new name comes from Edit4; with no selection, an empty name or a failed rename, an error
    // is shown.
    if (selectedName_.isEmpty() || Edit4->text().isEmpty() || !renameListed(selectedName_, Edit4->text()))
        unknownError();
    relistAndRead();
}
