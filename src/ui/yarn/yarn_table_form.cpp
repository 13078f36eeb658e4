/*
 * Shows the yarn design files of one folder as a grid of thumbnails, beside a list of its
 * subfolders, a row of mode buttons and eight status panels. setFolder normalises the path,
 * refills the folder list and re-reads the designs, and layoutGrid then sizes the grid widget to
 * the scroll area's viewport. The grid paints from the form's designs() and reports hover and
 * double-click back to the form by design index. Chosen files and folders go out through
 * onChosenFile and onChosenFolder. Window position, size and folder are read from Main.ini in the
 * constructor and written back in the destructor.
 */
#include "ui/yarn/yarn_table_form.h"

#include "core/settings/ini_file.h"
#include "core/yarn/yarn_table.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/ui_text.h"

#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <filesystem>

using namespace kentra;

TYarnTableForm* YarnTableForm = nullptr;

// Returns an empty string when the dialog is cancelled, so callers treat cancelling and an empty
// entry alike.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)> TYarnTableForm::askText =
    [](QWidget* parent, const QString& caption, const QString& prompt, const QString& text) {
        bool ok = false;
        const QString s = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
        return ok ? s : QString();
    };

namespace {
constexpr char kSection[] = "YarnTable";
// Fallback captions for when the language table has no text at the matching kModeIndex entry; the
// order follows YarnTableMode, so button i stands for mode i.
const char* const kModeTexts[7] = {"Read", "Save", "Save As", "Rename", "Delete", "Del Folder", "New Folder"};
// Language indexes of the mode buttons, in button order.
constexpr int kModeIndex[7] = {3, 4, 5, 6, 7, 8, 9};
} // namespace

TYarnTableForm::TYarnTableForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("YarnTableForm"));
    YarnTableTable = ui::loadTable("YarnTable");
    setWindowTitle(text(0).isEmpty() ? QStringLiteral("Yarn Table") : text(0));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    top_ = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top_);
    topLayout->setContentsMargins(2, 2, 2, 2);
    lbDirectory_ = new QLabel(top_);
    topLayout->addWidget(lbDirectory_);
    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 7; ++i) {
        auto* b = new QPushButton(text(kModeIndex[i]).isEmpty() ? kModeTexts[i] : text(kModeIndex[i]), top_);
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("sbMode%1").arg(i));
        // The button id, the buttons_ slot and the mode value are all i, which is what lets
        // setMode and modeButton index buttons_ by the mode.
        group->addButton(b, i);
        row->addWidget(b);
        buttons_[size_t(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { modeButtonClicked(YarnTableMode(i)); });
    }
    group->setExclusive(true);
    topLayout->addLayout(row);
    root->addWidget(top_);
    auto* middle = new QHBoxLayout;
    folders_ = new QListWidget(this);
    folders_->setObjectName(QStringLiteral("lbFolders"));
    folders_->setFixedWidth(150);
    connect(folders_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { chooseFolderEntry(it->text()); });
    middle->addWidget(folders_);
    scroll_ = new QScrollArea(this);
    // The grid is made without a parent; setWidget on the next line puts it inside the scroll
    // area.
    grid_ = new TYarnTableGrid(this);
    scroll_->setWidget(grid_);
    // Not resizable, so the grid keeps the size layoutGrid gives it and the scroll area scrolls
    // over it.
    scroll_->setWidgetResizable(false);
    // The viewport can change width without the form resizing, for example when a scroll bar
    // appears, and eventFilter relays the grid out on that.
    scroll_->viewport()->installEventFilter(this);
    middle->addWidget(scroll_, 1);
    root->addLayout(middle, 1);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(1);
    for (int i = 0; i < 8; ++i) {
        auto* l = new QLabel(this);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumHeight(18);
        status_[size_t(i)] = l;
        // Panel 0 holds the fixed caption and gets no stretch; panels 1 to 7 share the rest and
        // take the hovered design's texts.
        statusRow->addWidget(l, i == 0 ? 0 : 1);
    }
    status_[0]->setText(text(2).isEmpty() ? QStringLiteral("Yarn Information") : text(2));
    status_[0]->setFixedWidth(150);
    root->addLayout(statusRow);
    setMode(YarnTableMode::Read);

    IniFile ini(ui::programFile("Main.ini"));
    move(ini.readInteger(kSection, "FormLeft", 2), ini.readInteger(kSection, "FormTop", 60));
    resize(ini.readInteger(kSection, "FormWidth", 965), ini.readInteger(kSection, "FormHeight", 430));
    const std::string fallback = (std::filesystem::path(ui::app().programDir) / "tricot").string();
    // When the saved folder is missing or is not a directory, the program folder is used instead;
    // if that also fails, folder_ stays empty.
    if (!setFolder(ini.readString(kSection, "DirectoryName", fallback))) setFolder(ui::app().programDir);
}

TYarnTableForm::~TYarnTableForm() {
    writeSettings();
    if (YarnTableForm == this) YarnTableForm = nullptr;
}

void TYarnTableForm::writeSettings() {
    IniFile ini(ui::programFile("Main.ini"));
    ini.setAutoSave(false);
    const QRect g = geometry();
    // A negative left or top is stored as 10.
    ini.writeInteger(kSection, "FormLeft", g.left() < 0 ? 10 : g.left());
    ini.writeInteger(kSection, "FormTop", g.top() < 0 ? 10 : g.top());
    ini.writeInteger(kSection, "FormWidth", g.width());
    ini.writeInteger(kSection, "FormHeight", g.height());
    ini.writeString(kSection, "DirectoryName", folder_);
    ini.save();
}

QString TYarnTableForm::text(int i) const {
    return ui::tableText(YarnTableTable, i);
}

bool TYarnTableForm::setFolder(const std::string& folder) {
    std::error_code ec;
    // The error_code overload keeps is_directory from throwing; on failure nothing changes.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    folder_ = std::filesystem::path(folder).lexically_normal().string();
    // lexically_normal keeps a trailing separator, as in "/a/b/", so it is removed here; size
    // greater than 1 keeps the root "/" intact. Without this, parent_path of "/a/b/" would be
    // "/a/b" and ".." would not go up.
    if (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    const QString caption = text(1).isEmpty() ? QStringLiteral("Current Directory :") : text(1);
    lbDirectory_->setText(caption + QLatin1Char(' ') + ui::pathText(folder_));
    fillFolderList();
    refreshFolder();
    return true;
}

void TYarnTableForm::fillFolderList() {
    folders_->clear();
    // ".." is always the first entry; chooseFolderEntry turns it into the parent folder.
    folders_->addItem(QStringLiteral(".."));
    QDir dir(ui::pathText(folder_));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders_->addItem(name);
}

void TYarnTableForm::refreshFolder() {
    designs_ = readYarnFolder(folder_);
    layoutGrid();
    grid_->update();
    // Clears the panels, because an index hovered before may not exist in the new list.
    hoverDesign(-1);
}

std::vector<std::string> TYarnTableForm::fileNames() const {
    std::vector<std::string> out;
    QDir dir(ui::pathText(folder_));
    // Lists the .yan names straight from the folder, sorted by name, independent of designs_.
    for (const QString& f : dir.entryList({QStringLiteral("*.yan")}, QDir::Files, QDir::Name))
        out.push_back(ui::pathBytes(f));
    return out;
}

void TYarnTableForm::layoutGrid() {
    const YarnTableGrid g = yarnTableGrid(scroll_->viewport()->width(), int(designs_.size()));
    grid_->columns = g.columns;
    grid_->rows = g.rows;
    // The extra 4 pixels are a 2-pixel margin on each side, matching the offset of 2 used by
    // designAt and paintEvent.
    grid_->resize(g.columns * kYarnTableCellWidth + 4, g.rows * kYarnTableCellHeight + 4);
}

bool TYarnTableForm::eventFilter(QObject* o, QEvent* e) {
    if (o == scroll_->viewport() && e->type() == QEvent::Resize) layoutGrid();
    return QWidget::eventFilter(o, e);
}

void TYarnTableForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutGrid();
}

void TYarnTableForm::setMode(YarnTableMode m) {
    mode_ = m;
    // Checking one button of the exclusive group unchecks the others.
    buttons_[size_t(m)]->setChecked(true);
}

bool TYarnTableForm::modeButtonsShown() const {
    // All mode buttons are shown or hidden together, so the first one stands for them all.
    return buttons_[0]->isVisible();
}

void TYarnTableForm::showForMaker(bool madeDesign) {
    for (QPushButton* b : buttons_) b->setVisible(true);
    top_->setFixedHeight(70);
    setMode(YarnTableMode::Read);
    buttons_[size_t(YarnTableMode::Save)]->setEnabled(madeDesign);
    buttons_[size_t(YarnTableMode::SaveAs)]->setEnabled(madeDesign);
    show();
    raise();
    activateWindow();
}

void TYarnTableForm::toggleForYarnList() {
    if (isVisible()) {
        hide();
        return;
    }
    for (QPushButton* b : buttons_) b->setVisible(false);
    top_->setFixedHeight(40);
    setMode(YarnTableMode::Read);
    show();
    raise();
}

void TYarnTableForm::modeButtonClicked(YarnTableMode m) {
    setMode(m);
    // Save As does not wait for a choice: it hands the default design name to onChosenFile at once
    // and falls back to Read. Save, Rename, Delete and Del Folder stay selected while the user
    // picks a design or folder.
    if (m == YarnTableMode::SaveAs) {
        if (onChosenFile) onChosenFile(kDefaultYarnDesignName);
        setMode(YarnTableMode::Read);
    } else if (m == YarnTableMode::NewFolder) {
        const QString name = askText(this, ui::commonText(77), ui::commonText(75), QString());
        // An empty answer, including a cancelled dialog, makes no folder.
        if (!name.isEmpty()) {
            QDir(ui::pathText(folder_)).mkdir(name);
            fillFolderList();
        }
        setMode(YarnTableMode::Read);
    }
}

void TYarnTableForm::hoverDesign(int i) {
    // Panel 0 keeps its caption; only panels 1 to 7 are cleared.
    if (i < 0 || i >= int(designs_.size())) {
        for (int k = 1; k < 8; ++k) status_[size_t(k)]->clear();
        return;
    }
    const auto texts = yarnTableStatus(designs_[size_t(i)]);
    // The seven status texts go to panels 1 to 7 in order.
    for (int k = 0; k < 7; ++k) status_[size_t(k + 1)]->setText(ui::designText(texts[size_t(k)]));
}

void TYarnTableForm::chooseDesign(int i) {
    if (i < 0 || i >= int(designs_.size()) || !onChosenFile) return;
    // The receiver may refresh the list: hand it a copy of the name.
    const std::string name = designs_[size_t(i)].fileName;
    onChosenFile(name);
}

void TYarnTableForm::chooseFolderEntry(const QString& entry) {
    const std::string path = yarnFolderForEntry(folder_, ui::pathBytes(entry));
    // In Del Folder mode a double-click passes the entry's path on instead of entering it, then
    // rereads the list in case the folder went.
    if (mode_ == YarnTableMode::DelFolder) {
        if (onChosenFolder) onChosenFolder(path);
        fillFolderList();
        return;
    }
    // ".." goes to the parent of folder_: "/a/b" gives "/a".
    setFolder(entry == QStringLiteral("..") ? std::filesystem::path(folder_).parent_path().string() : path);
}

TYarnTableGrid::TYarnTableGrid(TYarnTableForm* form) : QWidget(nullptr), form_(form) {
    // Mouse tracking makes mouseMoveEvent arrive without a pressed button, which drives the hover
    // panels.
    setMouseTracking(true);
    setObjectName(QStringLiteral("YarnTableGrid"));
}

int TYarnTableGrid::designAt(const QPoint& p) const {
    // With 100 x 120 cells, the point (205, 130) gives c = 203 / 100 = 2 and r = 128 / 120 = 1, so
    // i = 2 + columns. Division rounds toward zero, so x or y below 2 would wrongly give cell 0;
    // the next line rejects them. Rows need no check, since the index is compared with the design
    // count.
    const int c = (p.x() - 2) / kYarnTableCellWidth, r = (p.y() - 2) / kYarnTableCellHeight;
    if (p.x() < 2 || p.y() < 2 || c >= columns) return -1;
    const int i = c + r * columns;
    return i < int(form_->designs().size()) ? i : -1;
}

void TYarnTableGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // One 24-bit bitmap is reused, redrawn for each design before it is copied to the painter.
    TCorvanBitmap thumb;
    thumb.Create(kYarnTableThumbWidth, kYarnDesignRows, nullptr, 24);
    const auto& designs = form_->designs();
    for (size_t i = 0; i < designs.size(); ++i) {
        const int c = int(i) % columns, r = int(i) / columns;
        const int left = 2 + c * kYarnTableCellWidth, top = 2 + r * kYarnTableCellHeight;
        drawYarnDesignThumbnail(designs[i], thumb, 0, 0, kYarnTableThumbWidth);
        p.drawImage(left + 2, top + 2, toQImage(thumb));
        p.setPen(Qt::black);
        // The black frame sits one pixel outside the image on every side.
        p.drawRect(left + 1, top + 1, kYarnTableThumbWidth + 1, kYarnDesignRows + 1);
        const QString name = kentra::ui::designText(designs[i].fileName);
        // The name goes under the thumbnail, cut with an ellipsis to fit the cell.
        p.drawText(QRect(left, top + 102, kYarnTableCellWidth, 16), Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, kYarnTableCellWidth - 2));
    }
}

void TYarnTableGrid::mouseMoveEvent(QMouseEvent* e) {
    const int i = designAt(e->position().toPoint());
    form_->hoverDesign(i);
    if (i >= 0) {
        const QString name = kentra::ui::designText(form_->designs()[size_t(i)].fileName);
        // The tooltip shows only when the full name is wider than a cell, that is, when the
        // painted name may be cut.
        if (fontMetrics().horizontalAdvance(name) > kYarnTableCellWidth)
            QToolTip::showText(e->globalPosition().toPoint(), name, this);
    }
}

void TYarnTableGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    form_->chooseDesign(designAt(e->position().toPoint()));
}

void TYarnTableGrid::leaveEvent(QEvent*) {
    // Leaving the grid clears the design panels.
    form_->hoverDesign(-1);
}
