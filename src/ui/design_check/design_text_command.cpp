/*
 * Runs the design-text export and import commands. It asks for a path through a replaceable
 * chooser that defaults to the file dialogs. Export first moves the property sheet's and
 * composition's pending figures into the document, then writes it. Import hands the chosen file to
 * loadDesignText and reports its first error.
 */
#include "ui/design_check/design_text_command.h"

#include "core/design_text/design_text.h"
#include "core/production/composition.h"
#include "ui/common/app_context.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kentra::ui {

namespace {

DesignTextChooser& chooserHook() {
    // A function-local static: one hook shared by every call, empty until a test installs one.
    static DesignTextChooser hook;
    return hook;
}

const QString kFilter = QStringLiteral("Design Text(*.ktd)");

QString choose(QWidget* parent, bool save) {
    if (chooserHook()) return chooserHook()(parent, save);
    if (save) {
        QString path = QFileDialog::getSaveFileName(parent, QString(), QString(), kFilter);
        // A save name without a suffix gets the design-text extension; a name with any suffix,
        // even another one, is kept as typed.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1String(kDesignTextExtension);
        return path;
    }
    return QFileDialog::getOpenFileName(parent, QString(), QString(), kFilter);
}

} // namespace

DesignTextChooser setDesignTextChooser(DesignTextChooser chooser) {
    // The previous chooser is handed back so a test can put it back when done.
    DesignTextChooser old = std::move(chooserHook());
    chooserHook() = std::move(chooser);
    return old;
}

bool ExportText1Click(QWidget* parent, Document& doc) {
    const QString path = choose(parent, true);
    if (path.isEmpty()) return false;
    // The text carries what a save would: the sheet's edits and up-to-date yarn uses.
    if (MetaDataForm) MetaDataForm->Store();
    // With the composition window open, its refresh updates the yarn uses; otherwise they are
    // recomputed on the document directly.
    if (YarnCompositionData_F)
        YarnCompositionData_F->refresh();
    else
        refreshYarnUses(doc);
    // The chosen path is passed in the file system's byte spelling, not as UTF-8.
    if (!saveDesignText(pathBytes(path), doc, doc.layerMode)) {
        showMessage(parent, messageText(69), QMessageBox::Warning);
        return false;
    }
    return true;
}

bool ImportText1Click(QWidget* parent, Document& doc, const MachineDefaults& defaults) {
    const QString path = choose(parent, false);
    if (path.isEmpty()) return false;
    const DesignTextImport r = loadDesignText(pathBytes(path), doc, defaults);
    if (!r.ok) {
        // The message names only the file, not its folder, followed by the loader's error
        // description.
        showMessage(parent,
                    messageText(130) + QStringLiteral("\n\n") + QFileInfo(path).fileName() +
                        QStringLiteral(": ") + QString::fromStdString(r.error.describe()),
                    QMessageBox::Warning);
        return false;
    }
    return true;
}

} // namespace kentra::ui
