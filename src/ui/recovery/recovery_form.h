#pragma once
// The dialog at start that offers the designs a crashed or killed program left unsaved: one row
// per design with its thumbnail, name, original file and the time of the copy; Recover opens the
// chosen one, Discard deletes it, Later keeps them all for the next start.
#include "core/recovery/recovery.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QTreeWidget;
class QLabel;

class TRecoveryForm : public QDialog {
    Q_OBJECT
public:
    TRecoveryForm(std::vector<kentra::RecoveryOffer> offers, QWidget* parent = nullptr);

    static constexpr int kThumbnailSize = 72;

    QLabel* lbIntro = nullptr;
    QTreeWidget* lvDesigns = nullptr;
    QPushButton* btRecover = nullptr;
    QPushButton* btDiscard = nullptr;
    QPushButton* btLater = nullptr;

    const std::vector<kentra::RecoveryOffer>& offers() const { return offers_; }
    void btRecoverClick();
    void btDiscardClick();

private:
    void fillList();
    int selected() const;
    std::vector<kentra::RecoveryOffer> offers_;
};

namespace kentra::ui {
// At start: sets damaged copies aside (and says so), then offers what programs no longer running
// left behind. Nothing happens without an autosave lock: then the folder may be another's.
void offerRecovery(QWidget* parent);
} // namespace kentra::ui
