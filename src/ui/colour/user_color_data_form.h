#pragma once
// The user colour data window: name, colour book and colour of one user colour, a plain colour
// edited on HLS or CMY controls or a colour found by its code in a book.
#include "core/colour/user_color_library.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TClampSpinEdit;
class TCvCMY;
class TCvHLS;

class TUserColorDataForm : public QDialog {
    Q_OBJECT
public:
    // Edits colours of the library window's list `colours` (its names must stay unique).
    TUserColorDataForm(QWidget* owner, const std::vector<kentra::TUserColorRecord>& colours,
                       const kentra::ColourLibraries* libraries);

    kentra::TStringTable DataTable;
    QLineEdit* edName = nullptr;
    QComboBox* cbColorBook = nullptr;
    QLabel* lbSearch = nullptr;
    QLineEdit* edSearch = nullptr;
    QLabel* lbFound = nullptr;
    QComboBox* cbPantone = nullptr;
    QLabel* shColor = nullptr;
    QLabel* lbSwitch = nullptr; // "HLS" / "CMY": switches the plain colour panel
    QWidget* pnHLS = nullptr;
    TCvHLS* cvHLS = nullptr;
    TClampSpinEdit* seH = nullptr;
    TClampSpinEdit* seL = nullptr;
    TClampSpinEdit* seS = nullptr;
    QWidget* pnCMY = nullptr;
    TCvCMY* cvCMY = nullptr;
    TClampSpinEdit* seC = nullptr;
    TClampSpinEdit* seM = nullptr;
    TClampSpinEdit* seY = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btCancel = nullptr;

    // Fills the fields from a colour of the library (index) or for a new one (-1, record ignored).
    void editColour(int index, const kentra::TUserColorRecord* record);
    int editIndex() const { return index_; }
    // The colour as the fields describe it.
    const kentra::TUserColorRecord& record() const { return rec_; }
    kentra::UserColorBook book() const;
    bool found() const { return found_; }

    void setBook(kentra::UserColorBook book);
    void edSearchChange();
    void setPlainColour(kentra::TColor colour);
    void lbSwitchClick();
    // OK: checks the name and the code, then stores the colour in the library.
    bool btOKClick();
    void btDeleteClick();

signals:
    // The library window keeps the list: it stores (index -1: adds) and deletes.
    void colourStored(int index, const kentra::TUserColorRecord& record);
    void colourDeleted(int index);

private:
    void bookChanged();
    void showColour();
    void hlsChanged();
    void cmyChanged();
    QString text(int index) const;

    const std::vector<kentra::TUserColorRecord>& colours_;
    const kentra::ColourLibraries* libraries_;
    kentra::TUserColorRecord rec_;
    kentra::TUserColorRecord original_;
    int index_ = -1;
    bool found_ = true;
    bool updating_ = false;
};
