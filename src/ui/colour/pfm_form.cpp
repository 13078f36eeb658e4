/*
 * Runs a modal palette file manager over the caller's working palette: a folder browser of .fcr
 * files on the left, a preview grid and a file name row on the right, and six mode buttons plus
 * Exit on top. A single click loads a file into the separate preview palette only. A double click
 * carries out the current mode (read, merge, save, save as, rename or delete) on that file, and
 * the Save button completes Save As. mode_ decides which controls are enabled and what the status
 * bar says. Merge, rename and delete go back to read mode after a double click, and save does so
 * only when the save succeeded. Changes to the working palette are announced through
 * paletteReplaced.
 */
#include "ui/colour/pfm_form.h"

#include "core/colour/colour_library.h"
#include "core/colour/user_color_library.h"
#include "core/files/file_operations.h"
#include "core/settings/user_folders.h"
#include "ui/colour/colour_file_browser.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/name_prompt.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

using namespace kentra;
using namespace kentra::ui;
namespace fs = std::filesystem;

TPFMForm::TPFMForm(TPalette& working, const ColourLibraries* libraries, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), working_(working),
      libraries_(libraries) {
    setObjectName(QLatin1String(kComponentName));
    setModal(true);
    PFMTable = loadTable("PaletteFileManager");
    setWindowTitle(text(0));
    // The preview starts as a copy of the working palette so the grid has colours to show before
    // any file is clicked; buildControls hands the grid the preview's address.
    preview.SetPalette(working_);
    buildControls();
    applyInterfaceFont(this, app().interfaceFontName);
    // Both calls need the widgets from buildControls: the browser must exist to enter a folder,
    // and SetMode touches the mode buttons, the name field and the status bar.
    enterFolder(pathText(ColourFolderPath(app().programDir, "")));
    SetMode(mdRead);
    resize(600, 420);
}

QString TPFMForm::text(int index) const {
    return tableText(PFMTable, index);
}

void TPFMForm::buildControls() {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // The button ids are the Mode values, so idClicked passes the clicked mode straight to
    // SetMode.
    auto* modes = new QButtonGroup(this);
    auto modeButton = [&](const char* name, int common, int mode) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(commonText(common));
        b->setCheckable(true);
        b->setMinimumWidth(70);
        modes->addButton(b, mode);
        buttons->addWidget(b);
        return b;
    };
    sbRead = modeButton("sbRead", 19, mdRead);
    sbMerge = modeButton("sbMerge", 25, mdMerge);
    sbSave = modeButton("sbSave", 20, mdSave);
    sbSaveAs = modeButton("sbSaveAs", 21, mdSaveAs);
    sbRename = modeButton("sbRename", 23, mdRename);
    sbDelete = modeButton("sbDelete", 22, mdDelete);
    connect(modes, &QButtonGroup::idClicked, this, &TPFMForm::SetMode);
    buttons->addStretch(1);
    btExit = new QPushButton(commonText(24), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btExit);

    Browser = new TColourFileBrowser(QStringLiteral("*.fcr"), this);
    Browser->setFixedWidth(250);
    Browser->OnFileClick = [this](const QString& name) { FileListClick(name); };
    Browser->OnFileDblClick = [this](const QString& name) { FileListDblClick(name); };
    auto* lbDrive = new QLabel(commonText(44), this);
    auto* lbDirectory = new QLabel(text(2), this);
    auto* left = new QVBoxLayout;
    left->addWidget(lbDrive);
    left->addWidget(lbDirectory);
    left->addWidget(Browser, 1);
    // The drive choice heads the browser; its label belongs above it.
    lbDirectory->hide();
    Browser->LabelDirectory->setToolTip(text(2));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(text(1), this));
    // The field starts as the bare mask "*.fcr", which saveWorking refuses as a name.
    edFileName = new QLineEdit(QStringLiteral("*.fcr"), this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    nameRow->addWidget(edFileName, 1);
    btSave = new QPushButton(commonText(20), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    connect(btSave, &QPushButton::clicked, this, &TPFMForm::btSaveClick);
    nameRow->addWidget(btSave);

    ReviewPalette = new TDIB256Palette(this);
    ReviewPalette->setObjectName(QStringLiteral("ReviewPalette"));
    ReviewPalette->SetColumns(10);
    ReviewPalette->SetRows(8);
    ReviewPalette->SetInset(2);
    // 10 columns and 8 rows of 30-pixel cells with 16 pixels extra across give a 316 x 240 grid.
    ReviewPalette->setFixedSize(16 + 10 * 30, 8 * 30);
    ReviewPalette->SetPalette(&preview);
    ReviewPalette->setMouseTracking(true);
    ReviewPalette->OnCursorIndexChange = [this] { previewHover(); };
    lbPreviewName = new QLabel(this);
    lbPreviewName->setObjectName(QStringLiteral("lbPreviewName"));
    lbPreviewName->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* right = new QVBoxLayout;
    right->addWidget(lbPreviewName);
    right->addWidget(ReviewPalette);
    right->addStretch(1);
    right->addLayout(nameRow);

    // The shared layout helper places the three groups and returns the status bar that SetMode and
    // the hover handler write to.
    StatusBar = layOutFileWindow(this, buttons, left, right);
}

void TPFMForm::enterFolder(const QString& path) {
    Browser->enterFolder(path);
}

QString TPFMForm::folder() const {
    return Browser->folder();
}

void TPFMForm::SetMode(int mode) {
    // Out-of-range ids are pulled to the ends, so 9 becomes mdDelete and -1 becomes mdRead; the
    // status text is then text(3) to text(8).
    mode_ = std::clamp(mode, int(mdRead), int(mdDelete));
    const std::pair<QToolButton*, int> buttons[] = {{sbRead, mdRead},     {sbMerge, mdMerge},
                                                    {sbSave, mdSave},     {sbSaveAs, mdSaveAs},
                                                    {sbRename, mdRename}, {sbDelete, mdDelete}};
    for (const auto& [b, m] : buttons) b->setChecked(m == mode_);
    // The name field can be edited in Save and Save As, but the Save button is only enabled in
    // Save As, where the button does the save.
    edFileName->setEnabled(mode_ == mdSave || mode_ == mdSaveAs);
    btSave->setEnabled(mode_ == mdSaveAs);
    StatusBar->showMessage(text(3 + mode_));
}

void TPFMForm::unknownError(int reason) {
    QString message = QStringLiteral("Unknown Error in ") + QLatin1String(kComponentName);
    if (reason >= 0) message += u'\n' + messageText(reason);
    showMessage(this, message, QMessageBox::Warning);
}

bool TPFMForm::nameAcceptable(const std::string& name) {
    return typedNameAccepted(this, name);
}

bool TPFMForm::FileListClick(const QString& name) {
    selected_ = name;
    // In the save modes a click also offers the clicked name as the target.
    if (mode_ == mdSave || mode_ == mdSaveAs) edFileName->setText(name);
    const std::string path = Browser->childPath(name);
    TPalette file;
    if (path.empty() || !file.LoadFromFile(path)) {
        // The preview keeps what it showed; the status bar says why.
        StatusBar->showMessage(messageText(25));
        return false;
    }
    // The preview's own useColor setting is kept, so switching files does not change how the grid
    // displays colours.
    file.useColor = preview.useColor;
    preview.SetPalette(file);
    ReviewPalette->update();
    lbPreviewName->setText(name);
    StatusBar->showMessage(text(3 + mode_));
    return true;
}

void TPFMForm::previewHover() {
    // Entries shown as plain colours on page 0 that are not user colours get their complemented
    // channels; for example, pure red (255,0,0) reads " 0 - 255 - 255". Any other entry shows its
    // library code.
    const TColorData& e = preview.GetColorData(ReviewPalette->CursorIndex());
    QString code;
    if (e.BaseKind() == ckNormal && e.page == 0 && !e.IsUser()) {
        code = QStringLiteral(" %1 - %2 - %3")
                   .arg(255 - e.color.rgbRed)
                   .arg(255 - e.color.rgbGreen)
                   .arg(255 - e.color.rgbBlue);
    } else {
        code = designText(CodeText(e, libraries_));
    }
    // The number shown is one less than the grid's cursor index.
    StatusBar->showMessage(QStringLiteral("%1 : %2").arg(ReviewPalette->CursorIndex() - 1).arg(code));
}

bool TPFMForm::saveWorking(const QString& typed) {
    const QString trimmed = typed.trimmed();
    // An empty field, or one still holding the mask, is refused before any file name is built.
    if (trimmed.isEmpty() || trimmed == QLatin1String("*.fcr")) {
        showMessage(this, messageText(0), QMessageBox::Warning);
        return false;
    }
    const std::string name = paletteFileName(pathBytes(trimmed));
    if (!nameAcceptable(name)) return false;
    const std::string path = Browser->childPath(pathText(name));
    std::error_code ec;
    // An existing target needs an explicit OK; Cancel is the default button. A filesystem error
    // makes exists report false and no question is asked.
    if (fs::exists(path, ec)) {
        const auto answer = ask(this, {QMessageBox::Warning, commonText(83), messageText(7),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        if (answer != QMessageBox::Ok) return false;
    }
    if (!working_.SaveToFile(path)) {
        unknownError(26);
        return false;
    }
    // Refreshing and then selecting makes a newly created file show up highlighted in the list.
    Browser->refresh();
    Browser->selectFile(pathText(name));
    return true;
}

void TPFMForm::FileListDblClick(const QString& name) {
    const std::string path = Browser->childPath(name);
    // Every mode needs a path in the current folder, so a name the browser cannot resolve does
    // nothing.
    if (path.empty()) return;
    switch (mode_) {
    case mdRead: {
        TPalette file;
        if (!file.LoadFromFile(path)) {
            unknownError(25);
            return;
        }
        // The working palette keeps its own useColor setting when its colours are replaced.
        file.useColor = working_.useColor;
        working_.SetPalette(file);
        emit paletteReplaced();
        return;
    }
    case mdMerge: {
        TPalette file;
        if (!file.LoadFromFile(path)) {
            unknownError(25);
        } else {
            mergePalette(working_, file);
            emit paletteReplaced();
        }
        // Merge is a one-shot action: the form returns to read mode even when loading failed.
        SetMode(mdRead);
        return;
    }
    case mdSave:
        edFileName->setText(name);
        // Double-clicking in Save overwrites the clicked file; saveWorking asks first because that
        // file exists.
        if (saveWorking(name)) SetMode(mdRead);
        return;
    case mdSaveAs:
        edFileName->setText(name);
        // Save As only takes the name here; btSaveClick does the save.
        return;
    case mdRename: {
        QString typed;
        if (askName(this, commonText(23), commonText(75), typed)) {
            const std::string to = paletteFileName(pathBytes(typed.trimmed()));
            if (typed.trimmed().isEmpty()) {
                showMessage(this, messageText(0), QMessageBox::Warning);
            } else if (nameAcceptable(to)) {
                const FileOpResult r = renameInFolder(pathBytes(folder()), pathBytes(name), to);
                // A rename that fails because the target exists gets its own message; other
                // failures share one. The list is refreshed and the new name selected in either
                // case.
                if (r != FileOpResult::Ok) unknownError(r == FileOpResult::Exists ? 4 : 10);
                Browser->refresh();
                Browser->selectFile(pathText(to));
            }
        }
        SetMode(mdRead);
        return;
    }
    case mdDelete: {
        const auto answer = ask(this, {QMessageBox::Warning, commonText(83), messageText(2) + name,
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        if (answer == QMessageBox::Ok) {
            // The file is moved to the trash rather than removed outright.
            if (moveToTrash(path, systemEnvironment()) != FileOpResult::Ok) unknownError(11);
            Browser->refresh();
        }
        SetMode(mdRead);
        return;
    }
    }
}

void TPFMForm::btSaveClick() {
    // The button is only enabled in Save As; the check also ignores calls made in any other mode.
    if (mode_ != mdSaveAs) return;
    if (saveWorking(edFileName->text())) SetMode(mdRead);
}
