/*
 * Shows a small dialog with a read button and a save button. Each button asks for a path, through
 * pathPicker when it is set and through a Qt file dialog otherwise, and hands the path to the open
 * or save callback, closing the dialog when that went ahead. The last folder used and the
 * compression box are read from Main.ini when the dialog is made and written back when it is
 * destroyed. A save first completes the typed name through completeFileName and asks before
 * replacing a file whose name differs only in letter case.
 */
#include "ui/files/design_file_chooser.h"

#include "core/settings/ini_file.h"
#include "ui/common/app_context.h"
#include "ui/common/command_icons.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace kentra;
using namespace kentra::ui;

// Empty unless set; while it is empty, pickPath shows the file dialogs.
TDesignFileChooser::PathPicker TDesignFileChooser::pathPicker;

namespace {
std::string mainIni() {
    return programFile("Main.ini");
}
} // namespace

TDesignFileChooser::TDesignFileChooser(FileManagerCallbacks callbacks, QWidget* parent,
                                       const QString& suggestedName)
    : QDialog(parent), callbacks_(std::move(callbacks)), suggestedName_(suggestedName) {
    setObjectName(QStringLiteral("DesignFileChooser"));
    table_ = loadTable("FileManager");
    const QString title = tableText(table_, 13);
    // Falls back to a fixed title when the string table has no text for it.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Save/Load") : title);

    const IniFile ini(mainIni());
    folder_ = pathText(ini.readString("FileManager", "DirectoryName"));
    // A folder never stored, or since removed, falls back to the home folder.
    if (folder_.isEmpty() || !QDir(folder_).exists()) folder_ = QDir::homePath();

    btRead = new QPushButton(commandIcon(CommandIcon::FileManager, 24), commonText(19), this);
    btRead->setObjectName(QStringLiteral("btRead"));
    btSave = new QPushButton(commandIcon(CommandIcon::FileManager, 24), commonText(20), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btExit = new QPushButton(commonText(24), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    CompressCheckBox = new QCheckBox(tableText(table_, 14), this);
    CompressCheckBox->setObjectName(QStringLiteral("CompressCheckBox"));
    CompressCheckBox->setChecked(ini.readBool("FileManager", "CompressCheck", false));
    for (QPushButton* b : {btRead, btSave}) {
        b->setMinimumSize(150, 40);
        b->setIconSize(QSize(24, 24));
    }
    // A missing callback disables its button, so the click handlers call the callbacks without
    // checking them. Saving needs both the name completion and the save.
    btRead->setEnabled(bool(callbacks_.openDesign));
    btSave->setEnabled(callbacks_.completeFileName && callbacks_.saveDesign);

    // The filter is shown as greyed text, not as a control.
    auto* filter = new QLabel(QString::fromLatin1(kFilter), this);
    filter->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(btRead, 0, 0);
    grid->addWidget(filter, 0, 1);
    grid->addWidget(btSave, 1, 0);
    grid->addWidget(CompressCheckBox, 1, 1);
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(btExit, 3, 1, Qt::AlignRight);
    applyInterfaceFont(this, app().interfaceFontName);

    connect(btRead, &QPushButton::clicked, this, &TDesignFileChooser::btReadClick);
    connect(btSave, &QPushButton::clicked, this, &TDesignFileChooser::btSaveClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

TDesignFileChooser::~TDesignFileChooser() {
    // With autosave off, both writes go to disk together in the single save below.
    IniFile ini(mainIni());
    ini.setAutoSave(false);
    ini.writeString("FileManager", "DirectoryName", pathBytes(folder_));
    ini.writeBool("FileManager", "CompressCheck", CompressCheckBox->isChecked());
    ini.save();
}

QString TDesignFileChooser::pickPath(bool save) {
    // Returns an empty string when the dialog was cancelled or nothing was chosen; both callers
    // then do nothing.
    if (pathPicker) return pathPicker(save, folder_);
    QFileDialog dialog(this, save ? commonText(20) : commonText(19), folder_, QString::fromLatin1(kFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        // Overwriting is confirmed by saveUnder with the program's own question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!suggestedName_.isEmpty()) dialog.selectFile(suggestedName_);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void TDesignFileChooser::btReadClick() {
    const QString path = pickPath(false);
    if (path.isEmpty()) return;
    // The chosen file's folder becomes the starting folder of the next dialog, through the write
    // in the destructor.
    folder_ = QFileInfo(path).absolutePath();
    callbacks_.openDesign(pathBytes(path));
    accept();
}

void TDesignFileChooser::btSaveClick() {
    const QString path = pickPath(true);
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    // The dialog stays open when the save was refused or cancelled.
    if (saveUnder(info.absolutePath(), info.fileName())) accept();
}

bool TDesignFileChooser::saveUnder(const QString& folder, const QString& typedName) {
    // Kind 0 is the design file: a name without "." gets that kind's extension, so "sample"
    // becomes "sample.trc".
    const std::string name = callbacks_.completeFileName(pathBytes(typedName), 0);
    // An empty completion stops the save before folder_ changes.
    if (name.empty()) return false;
    folder_ = folder;
    const QString full = QDir(folder).filePath(pathText(name));
    // The same name in other letters' case counts as the same file, as on the original system.
    bool exists = false;
    const QString lower = pathText(name).toLower();
    // Compares lower-cased names, so a typed "Sample.trc" matches an existing "sample.TRC".
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        if (f.toLower() == lower) exists = true;
    if (exists) {
        const auto answer =
            ask(this, {QMessageBox::Warning, QString(), messageText(4) + u'\n' + messageText(49),
                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        if (answer != QMessageBox::Ok) return false;
    }
    // Compression 2 when the box is ticked and 0 otherwise, the two values the save callback
    // takes.
    callbacks_.saveDesign(pathBytes(full), CompressCheckBox->isChecked() ? 2 : 0);
    return true;
}
