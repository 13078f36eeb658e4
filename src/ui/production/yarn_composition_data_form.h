#pragma once
// The composition window: every yarn on every guide bar with its ends, consumption, share of the
// fabric weight and run-in, and the machine settings with the total weight per yard.
#include "core/settings/string_table.h"

#include <QDialog>

class QTableWidget;

class TYarnCompositionData_F : public QDialog {
    Q_OBJECT
public:
    explicit TYarnCompositionData_F(QWidget* parent = nullptr);
    ~TYarnCompositionData_F() override;

    kentra::TStringTable CompositionTable;
    QTableWidget* sgYarn = nullptr;  // one row per yarn use
    QTableWidget* sgTotal = nullptr; // greige and finished machine settings, total weight

    // Rebuilds and recomputes the yarn uses of the open design, then both grids.
    void refresh();
    // An entry committed in the yarn grid (the Enter of the cell editor).
    void sgYarnCellEntered(int row, int column);
    // The window command of the main window: minimised -> normal, visible -> hidden, hidden -> shown.
    void toggleWindow();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillGrids();
    void onCurrentCellChanged(int row, int column);

    bool filling_ = false;
};

extern TYarnCompositionData_F* YarnCompositionData_F;
