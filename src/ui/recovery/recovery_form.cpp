/*
 * Lists the recovery copies found in the recovery folder and lets the user open, delete or
 * postpone each one. offerRecovery scans the folder through the autosave's lock, warns about any
 * files set aside and runs the dialog modally when offers remain. The dialog keeps its own vector
 * of offers in the same order as the list rows, so a row index picks an offer. Recover opens the
 * copy through the session and hands it to the autosave with adopt; Discard deletes the copy and
 * refills the list.
 */
#include "ui/recovery/recovery_form.h"

#include "core/files/design_thumbnail.h"
#include "platform/picture_qimage.h"
#include "ui/app/splash.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/recovery/autosave.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kentra;
using namespace kentra::ui;

namespace {

// Message texts of the dialog.
enum RecoveryText {
    // Indices of the dialog's texts, read with messageText.
    kTitle = 230,
    kIntro = 231,
    kRecover = 232,
    kDiscard = 233,
    kLater = 234,
    kColumnName = 235,
    kColumnPath = 236,
    kColumnTime = 237,
    kNeverSaved = 238,
    kUntitled = 239,
    kSetAside = 240,
    kNotTaken = 244,
};

// Renders the design at kThumbnailSize; when designThumbnail fails the result is an empty pixmap,
// and the row gets an empty icon.
QPixmap thumbnail(const Document& design, const TCorvanBitmap& tile) {
    TCorvanBitmap pic;
    if (!designThumbnail(design, TCorvanBitmap(), tile, TRecoveryForm::kThumbnailSize, pic)) return {};
    return QPixmap::fromImage(toQImage(pic));
}

} // namespace

// The dialog takes the offers over and fills the list at once.
TRecoveryForm::TRecoveryForm(std::vector<RecoveryOffer> offers, QWidget* parent)
    : QDialog(parent), offers_(std::move(offers)) {
    setObjectName(QStringLiteral("RecoveryForm"));
    setWindowTitle(messageText(kTitle));
    auto* layout = new QVBoxLayout(this);
    lbIntro = new QLabel(messageText(kIntro));
    lbIntro->setObjectName(QStringLiteral("lbIntro"));
    lbIntro->setWordWrap(true);
    layout->addWidget(lbIntro);
    lvDesigns = new QTreeWidget;
    lvDesigns->setObjectName(QStringLiteral("lvDesigns"));
    lvDesigns->setRootIsDecorated(false);
    lvDesigns->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    lvDesigns->setHeaderLabels(
        {messageText(kColumnName), messageText(kColumnPath), messageText(kColumnTime)});
    lvDesigns->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(lvDesigns);
    auto* buttons = new QHBoxLayout;
    btRecover = new QPushButton(messageText(kRecover));
    btRecover->setObjectName(QStringLiteral("btRecover"));
    btDiscard = new QPushButton(messageText(kDiscard));
    btDiscard->setObjectName(QStringLiteral("btDiscard"));
    btLater = new QPushButton(messageText(kLater));
    btLater->setObjectName(QStringLiteral("btLater"));
    buttons->addStretch();
    for (QPushButton* b : {btRecover, btDiscard, btLater}) buttons->addWidget(b);
    layout->addLayout(buttons);
    // Recover is the default button, so Enter recovers the selected row.
    btRecover->setDefault(true);
    connect(btRecover, &QPushButton::clicked, this, [this] { btRecoverClick(); });
    connect(btDiscard, &QPushButton::clicked, this, [this] { btDiscardClick(); });
    // Later only closes the dialog; no copy is deleted.
    connect(btLater, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvDesigns, &QTreeWidget::itemDoubleClicked, this, [this] { btRecoverClick(); });
    applyInterfaceFont(this, app().interfaceFontName);
    fillList();
    // The height grows with at most four offers: two offers give 160 + 2 * (kThumbnailSize + 8),
    // while six are sized like four.
    resize(720, 160 + int(std::min<size_t>(offers_.size(), 4)) * (kThumbnailSize + 8));
}

// Rows are added in offers_ order, so a row index equals an offer index; the cell tile is loaded
// once and shared by every thumbnail.
void TRecoveryForm::fillList() {
    lvDesigns->clear();
    TCorvanBitmap tile;
    tile.LoadFromFile(programFile("cell.bmp"));
    for (const RecoveryOffer& o : offers_) {
        const std::string& path = o.record.originalPath;
        const std::string& stored = o.design.mainData.fileName;
        // The name comes from the original path or, for a copy that was never saved, from the file
        // name stored in the design; with neither, the untitled text is shown.
        QString name = fileNamePart(!path.empty() ? path : stored);
        if (name.isEmpty()) name = messageText(kUntitled);
        const QString where = path.empty() ? messageText(kNeverSaved) : pathText(path);
        const QString when =
            QDateTime::fromSecsSinceEpoch(o.record.savedAt).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        auto* item = new QTreeWidgetItem(lvDesigns, {name, where, when});
        item->setIcon(0, QIcon(thumbnail(o.design, tile)));
    }
    // Selects the first row, so Recover and Discard act without a click.
    if (lvDesigns->topLevelItemCount() > 0) lvDesigns->setCurrentItem(lvDesigns->topLevelItem(0));
    const bool any = !offers_.empty();
    btRecover->setEnabled(any);
    btDiscard->setEnabled(any);
}

// -1 when no row is current or the row has no offer.
int TRecoveryForm::selected() const {
    const int row = lvDesigns->indexOfTopLevelItem(lvDesigns->currentItem());
    return row >= 0 && size_t(row) < offers_.size() ? row : -1;
}

void TRecoveryForm::btRecoverClick() {
    const int row = selected();
    DesignSession* s = designSession();
    // Without a session that can open recovered copies nothing happens and the dialog stays open.
    if (row < 0 || !s || !s->openRecovered) return;
    const RecoveryOffer& offer = offers_[size_t(row)];
    // When opening fails, the offer stays in the list and the dialog stays open.
    if (!s->openRecovered(offer.copyPath, offer.record.originalPath)) return;
    // Opened: from now on it is this program's copy, removed when the design is saved.
    if (!Autosave || !Autosave->adopt(offer)) showMessage(this, messageText(kNotTaken), QMessageBox::Warning);
    // The offer is dropped from offers_ without refilling the list, because the dialog closes
    // right after.
    offers_.erase(offers_.begin() + row);
    accept();
}

void TRecoveryForm::btDiscardClick() {
    const int row = selected();
    if (row < 0) return;
    // The copy is deleted on disk and the list refilled so rows match offers_ again; the dialog
    // closes once the last offer is gone.
    discardRecoveryCopy(offers_[size_t(row)]);
    offers_.erase(offers_.begin() + row);
    fillList();
    if (offers_.empty()) accept();
}

namespace kentra::ui {

void offerRecovery(QWidget* parent) {
    // Returns at once without an autosave that holds a lock or without a design session.
    if (!Autosave || !Autosave->lock() || !designSession()) return;
    RecoveryScan scan = scanRecoveryFolder(Autosave->lock()->folder(), designSession()->machineDefaults());
    // The splash is closed before any warning or the dialog is shown.
    if (!scan.setAside.empty() || !scan.offers.empty()) closeSplash();
    if (!scan.setAside.empty()) {
        QStringList lines{messageText(kSetAside)};
        for (const std::string& p : scan.setAside) lines << pathText(p);
        showMessage(parent, lines.join(u'\n'), QMessageBox::Warning);
    }
    if (scan.offers.empty()) return;
    // The offers move into the dialog; exec blocks until Recover succeeds, the last offer is
    // discarded or Later is pressed.
    TRecoveryForm form(std::move(scan.offers), parent);
    form.exec();
}

} // namespace kentra::ui
