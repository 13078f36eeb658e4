#pragma once
// The treatment window: the finishing method of the design and, per course, whether the current
// bar is treated.
#include "core/settings/string_table.h"

#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TTreatment_F : public QDialog {
    Q_OBJECT
public:
    explicit TTreatment_F(QWidget* parent = nullptr);
    ~TTreatment_F() override;

    kentra::TStringTable TreatmentTable;
    QGroupBox* rgMethod = nullptr;
    std::array<QRadioButton*, 3> rbMethod{};
    QLabel* lbLayer = nullptr;
    QTableWidget* sgCourse = nullptr;
    QLineEdit* edInput = nullptr;
    QPushButton* btCheckAll = nullptr;

    // Reloads method, label and grid from the document.
    void LoadData();
    // Enter in the course input.
    void edInputEnter();
    // A left click on a grid cell.
    void sgCourseClick(int row, int column);
    void btCheckAllClick();
    // The window command of the main window: minimised -> normal, visible -> hidden, hidden -> shown.
    void toggleWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int bar() const;
    int courses() const;
    bool loading_ = false;
};

extern TTreatment_F* Treatment_F;
