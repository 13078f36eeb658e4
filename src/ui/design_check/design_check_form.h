#pragma once
// The "Design Check" window: the findings of the design checks over the open design, with the
// limits they use; a double click on a finding selects its bar and course in the lapping chart.
#include "core/design_check/design_check.h"
#include "core/settings/string_table.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
namespace kentra::ui {
class DesignSession;
}

class TDesignCheckForm : public QWidget {
    Q_OBJECT
public:
    TDesignCheckForm(QWidget* parent, kentra::ui::DesignSession& session);
    ~TDesignCheckForm() override;

    kentra::TStringTable CheckTable;
    QSpinBox* seShogRange = nullptr;
    QSpinBox* seRunInTolerance = nullptr;
    QSpinBox* seCoarseYarn = nullptr;
    QPushButton* btCheck = nullptr;
    QPushButton* btClose = nullptr;
    QLabel* lbSummary = nullptr;
    QTreeWidget* lvFindings = nullptr;

    const std::vector<kentra::CheckFinding>& findings() const { return findings_; }
    kentra::DesignCheckSettings settings() const;

    // Runs the checks on the open design and lists the findings.
    void btCheckClick();
    // Selects the finding's bar on the main window and its course in the chart (shown if hidden).
    void selectFinding(int row);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void applyCaptions();
    QString text(int index) const;

    kentra::ui::DesignSession& session_;
    std::vector<kentra::CheckFinding> findings_;
};

extern TDesignCheckForm* DesignCheckForm;

namespace kentra::ui {
// Tools > Design Check: creates the window on first use and shows it (or brings it to the front).
void DesignCheck1Click(QWidget* parent, DesignSession& session);
} // namespace kentra::ui
