#pragma once
// The yarn list: the design's yarn table as a grid, one row per yarn lettered A, B, C..., every
// attribute typed into the one edit above the grid. Yarns are saved to and loaded from yarn files.
#include "core/settings/string_table.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class YarnListModel;

class TYarnListForm : public QDialog {
    Q_OBJECT
public:
    explicit TYarnListForm(QWidget* parent = nullptr);
    ~TYarnListForm() override;

    kentra::TStringTable YarnListTable;
    // The grid cell of the last mouse press (grid coordinates: row 0 is the header row, column 0
    // the letters); Add, Save and Load act on clickedRow.
    int clickedCol = 0;
    int clickedRow = 0;

    QTableView* YarnListStringGrid = nullptr;
    QLineEdit* edInput = nullptr;
    QLabel* lbSpec = nullptr;
    QPushButton* sbYarnTable = nullptr;
    QMenu* PopupMenuStringGrid = nullptr;
    QAction* pmAdd = nullptr;
    QAction* pmDelete = nullptr;
    QAction* pmLoad = nullptr;
    QAction* pmLoadyan = nullptr;
    QAction* pmSave = nullptr;
    QMenu* PopupMenuStringGridMaterial = nullptr;
    QAction* pmymDirectInput = nullptr;
    QMenu* PopupMenuStringGridOpticalProperty = nullptr;
    QAction* pmypDirectInput = nullptr;

    // Chooses the yarn file to save (true) or load; empty when cancelled. Replaces the file
    // dialogs when set (tests).
    static std::function<QString(bool save)> yarnFileChooser;
    // Picks a colour (0x00BBGGRR, the current one on entry); false when cancelled. Replaces the
    // palette window when set (tests).
    static std::function<bool(QWidget* caller, uint32_t& colour)> colourPicker;

    // The grid cursor and selection in grid coordinates.
    int currentRow() const;
    int currentCol() const;
    void setCurrentCell(int row, int column);
    void selectRows(int topRow, int bottomRow, int column);

    // Repaints the grid from the yarn table, with the row count following it.
    void refreshGrid();
    // The window command: minimised -> normal, visible -> hidden, hidden -> shown.
    void toggleWindow();

    // Enter in edInput: the text into the current column of every selected row.
    void edInputEnter();
    // Arrow keys of edInput: the grid cursor one cell further, never into the letters or header.
    void moveCursor(int dRow, int dCol);
    // A left click on a grid cell (after the press recorded it): the material and optical property
    // columns open their lists under the cell.
    void gridLeftClick(int row, int column);
    void pmAddClick();
    void pmDeleteClick();
    void pmSaveClick();
    void pmLoadClick();
    // Material (column 10) and optical property (column 11) menu items.
    void codeMenuClick(int column, uint8_t code);
    // The colour change window on a yarn with a picture (tests replace its modal showing).
    static std::function<bool(QDialog*)> arrangeDialog;
    void recolourImage(int row);
    // "Yarn Table" and "Load (yan)": the yarn table hands its chosen design to importDesign.
    void yarnTableClick();
    bool importDesign(const std::string& fileName);
    // The open dialog's preview of the selected file.
    void showFilePreview(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void applyCaptions();
    void gridPress(const QPoint& pos);
    void gridContextMenu(const QPoint& pos);
    void colourClick(int row);
    // The yarn uses, the composition window, the grid and the lapping chart follow a change.
    void afterChange();
    QString chooseFile(bool save);
    QString text(int index) const;

    YarnListModel* model_ = nullptr;
};

extern TYarnListForm* YarnListForm;
