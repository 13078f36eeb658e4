#pragma once
// The nearest colours window of the palette: the library and book colours nearest by CIEDE2000 to
// a colour typed as #RRGGBB or L,a,b, or to the palette's chosen colour as it changes (it follows
// the CMY and HLS controls while they are dragged).
#include "core/colour/colour_nearest.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace kentra {
struct ColourLibraries;
}

class TNearestColourForm : public QDialog {
    Q_OBJECT
public:
    // Rows of the list.
    static constexpr int kTop = 12;
    enum Column { colSwatch = 0, colCode, colName, colLibrary, colDeltaE, colCount };

    // Texts come from the palette window's table; the libraries are not owned.
    TNearestColourForm(const kentra::ColourLibraries* libraries, std::string programDir,
                       const kentra::TStringTable& texts, QWidget* parent = nullptr);
    ~TNearestColourForm() override;

    QLineEdit* edColour = nullptr;
    QLabel* lbSwatch = nullptr;
    QComboBox* cbLibrary = nullptr;
    QTreeWidget* lvNearest = nullptr;

    // The palette's chosen colour changed: it becomes the query, shown as #RRGGBB.
    void followColour(kentra::TColor colour);
    // Runs a pending search now (the list is otherwise filled once the event loop is free again).
    void searchNow();
    size_t searchedColours() const { return index_ ? index_->size() : 0; }

private:
    void libraryChanged();
    void queryChanged();
    QString text(int index) const;

    const kentra::ColourLibraries* libraries_;
    std::string programDir_;
    kentra::TStringTable texts_;
    std::unique_ptr<kentra::NearestColourIndex> index_;
    // Coalesces the changes of one drag into one search per turn of the event loop.
    QTimer pending_;
};
