#pragma once
// The colour information view: every label tag of one book colour with its text, the colour
// swatch, and its red, green, blue and C, M, Y.
#include "core/colour/dtp_color_book.h"

#include <QDialog>
#include <vector>

class QLabel;
class QTableWidget;

class TColorInfoViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TColorInfoViewForm(QWidget* parent = nullptr);
    ~TColorInfoViewForm() override;

    QTableWidget* sgTags = nullptr; // display name | text
    QLabel* shColor = nullptr;
    QLabel* lbRGB = nullptr;
    QLabel* lbCMY = nullptr;

    // Fills the view for a colour under the book's label tags.
    void showColour(const kentra::TDTPBookColor& colour, const std::vector<kentra::LabelTag>& labels);
};

extern TColorInfoViewForm* ColorInfoViewForm;
