/*
 * Runs the upload command. It checks that the design has a file name, asks for confirmation and an
 * address, then hands the document, the chart band and a colour-name lookup to sendDesignUpload
 * and reports the result. runUpload works on an UploadSources bundle so it can be driven without
 * the main windows, and Upload1Click fills that bundle from the open chart and colour library
 * windows. The address box can be replaced through setUploadUrlPrompt, which swaps a
 * function-local static that askUrl consults first. Each early exit and each failure shows its own
 * message box.
 */
#include "ui/upload/upload_command.h"

#include "core/document/document.h"
#include "platform/upload_client.h"
#include "ui/colour/dtp_color_library_form.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/lapping/design_form.h"

#include <QApplication>
#include <QInputDialog>

namespace kentra::ui {

namespace {

UploadUrlPrompt& urlPrompt() {
    // A function-local static, so the replaceable prompt exists on first use; while it is empty
    // the real input box is used.
    static UploadUrlPrompt prompt;
    return prompt;
}

bool askUrl(QWidget* parent, QString& url) {
    if (urlPrompt()) return urlPrompt()(parent, url);
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("UPLOAD"));
    dialog.setLabelText(QStringLiteral("Set new upload url"));
    dialog.setTextValue(url);
    // Wide enough to show a whole address.
    dialog.resize(std::max(560, dialog.fontMetrics().horizontalAdvance(url) + 80),
                  dialog.sizeHint().height());
    // Cancel leaves url untouched and reports false.
    if (dialog.exec() != QDialog::Accepted) return false;
    url = dialog.textValue();
    return true;
}

// Turns a write-stage result into message text; Ok has no text and yields an empty string.
QString failureText(UploadResult r, const UploadPaths& paths) {
    switch (r) {
    case UploadResult::MissingYarnUse:
        return QStringLiteral("List index out of bounds: the design has fewer yarn uses than guide bars.");
    case UploadResult::BadName:
        return QStringLiteral("The design's name cannot be used as an upload folder.");
    case UploadResult::FolderError:
        return QStringLiteral("Cannot create folder %1").arg(pathText(paths.folder));
    case UploadResult::WriteError:
        return QStringLiteral("Cannot write the upload files in %1").arg(pathText(paths.folder));
    case UploadResult::PictureError:
        return QStringLiteral("Cannot make the upload pictures.");
    case UploadResult::Ok:
        break;
    }
    return {};
}

class WaitCursor {
public:
    // Shows the wait cursor for the lifetime of the object and restores it on every return path
    // out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

UploadUrlPrompt setUploadUrlPrompt(UploadUrlPrompt prompt) {
    // The swap puts the new prompt in place and leaves the old one in the parameter, which is then
    // returned.
    std::swap(urlPrompt(), prompt);
    return prompt;
}

bool runUpload(QWidget* parent, const UploadSources& s, int timeoutMs) {
    if (!s.doc) return false;
    // The upload is named after the design file: a design never saved has no name yet.
    if (s.doc->mainData.fileName.empty()) {
        showMessage(parent, messageText(91), QMessageBox::Information);
        return false;
    }
    const std::string name = uploadName(s.doc->mainData.fileName);
    const QString shownName = designText(name);
    const QMessageBox::StandardButton answer =
        ask(parent, {QMessageBox::Question, QStringLiteral("Upload Message"),
                     QStringLiteral("Upload ") + shownName + QStringLiteral("?"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes});
    // No and Cancel both end the command without any further question.
    if (answer != QMessageBox::Yes) return false;

    // Cancel keeps the pre-filled address; nothing is remembered for the next upload.
    QString address = QString::fromLatin1(kDefaultUploadUrl);
    // Only the edited text is used; whether the box was accepted is not checked.
    askUrl(parent, address);
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    // The target is shown before it is validated, so a rejected address is still displayed first.
    showMessage(parent, QStringLiteral("Upload to ") + uploadUrlShown(url));
    if (!uploadUrlAccepted(url)) {
        showMessage(parent, QStringLiteral("Only http and https addresses can be used."),
                    QMessageBox::Warning);
        return false;
    }
    if (!uploadNameUsable(name)) {
        showMessage(parent, failureText(UploadResult::BadName, {}), QMessageBox::Warning);
        return false;
    }

    WaitCursor wait;
    // Static, so the reference passed on stays valid for the whole call when no chart band exists;
    // it is a default-constructed bitmap.
    static const TCorvanBitmap noPicture;
    const UploadOutcome sent = sendDesignUpload(
        *s.doc, name, s.programDir, s.chartBand ? *s.chartBand : noPicture, s.nearestName, url, timeoutMs);
    // Failures while writing the local files and failures reported by the server are shown
    // separately; the server's error text is shown as it comes.
    if (sent.written != UploadResult::Ok) {
        showMessage(parent, failureText(sent.written, sent.paths), QMessageBox::Warning);
        return false;
    }
    if (!sent.reply.ok) {
        showMessage(parent, sent.reply.error, QMessageBox::Warning);
        return false;
    }
    showMessage(parent, QStringLiteral("Success!!"));
    return true;
}

void Upload1Click(QWidget* parent, const Document& doc) {
    UploadSources s;
    s.doc = &doc;
    s.programDir = app().programDir;
    // The band is borrowed by pointer and is only used during the runUpload call below.
    if (DesignForm) s.chartBand = &DesignForm->renderer.slice();
    // The open colour library names the colours from its book as it stands; without the window the
    // book it would open does.
    s.nearestName = currentBookNearestName(app().programDir);
    if (PaletteForm && PaletteForm->DTPColorLibraryForm) {
        TDTPColorLibraryForm* book = PaletteForm->DTPColorLibraryForm;
        // The lambda holds a raw pointer to the library window and is only called during the
        // synchronous runUpload below. A colour with no match yields an empty name.
        s.nearestName = [book](int32_t color) {
            TColor found = 0;
            QString name;
            if (!book->nearestColour(static_cast<TColor>(color), found, name)) return std::string();
            return name.toStdString();
        };
    }
    runUpload(parent, s);
}

} // namespace kentra::ui
