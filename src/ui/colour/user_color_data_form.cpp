/*
 * Edits one user colour in a tool window that is reused for each edit: a name, a colour book
 * chosen in a combo box, and either a plain colour set on switchable HLS or CMY controls or a
 * colour found by typing its code into the book's search. editColour loads a record into rec_ and
 * keeps a copy in original_. The book, search and colour handlers then reshape rec_ and call
 * showColour to update the swatch and controls. updating_ stops the controls' change signals from
 * feeding back while the code itself sets them, and found_ records whether rec_ holds a usable
 * colour. OK and Delete do not change the list. They emit colourStored or colourDeleted for the
 * owner to apply, then hide the window.
 */
#include "ui/colour/user_color_data_form.h"

#include "core/colour/colour_library.h"
#include "ui/colour/clamp_spin_edit.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/imaging/cv_cmy.h"
#include "ui/imaging/cv_hls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>

using namespace kentra;
using namespace kentra::ui;

namespace {

// Language entries of the "ColorBook" items, in the order of UserColorBook.
constexpr int kBookText[kUserColorBookCount] = {9, 10, 11, 12, 13, 14, 15};

// TColor keeps red in the low byte, then green, then blue, so 0x0000FF paints pure red.
void setSwatch(QLabel* box, TColor colour) {
    const QColor c(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #404040;").arg(c.name()));
}

// Turns a plain label into a button: every mouse press on the watched widget runs the callback and
// is consumed. Being a child of that widget, the filter is destroyed along with it.
class LabelClick : public QObject {
public:
    LabelClick(QWidget* w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) {
        w->installEventFilter(this);
        w->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress) return false;
        fn_();
        return true;
    }

private:
    std::function<void()> fn_;
};

} // namespace

TUserColorDataForm::TUserColorDataForm(QWidget* owner, const std::vector<TUserColorRecord>& colours,
                                       const ColourLibraries* libraries)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), colours_(colours),
      libraries_(libraries) {
    setObjectName(QStringLiteral("UserColorDataForm"));
    DataTable = loadTable("UserColorData");
    setWindowTitle(text(0));

    auto* lbName = new QLabel(text(1), this);
    lbName->setGeometry(10, 10, 80, 22);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setGeometry(94, 10, 190, 22);
    // The file keeps 21 bytes of name; Korean letters take two of them.
    edName->setMaxLength(int(TUserColorRecord::kNameSize) - 1);

    auto* lbBook = new QLabel(text(2), this);
    lbBook->setGeometry(10, 38, 80, 22);
    cbColorBook = new QComboBox(this);
    cbColorBook->setObjectName(QStringLiteral("cbColorBook"));
    cbColorBook->setGeometry(94, 38, 190, 22);
    for (int i = 0; i < kUserColorBookCount; ++i) cbColorBook->addItem(text(kBookText[i]));
    connect(cbColorBook, &QComboBox::currentIndexChanged, this, [this] { bookChanged(); });

    lbSearch = new QLabel(text(3), this);
    lbSearch->setGeometry(10, 66, 80, 22);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setGeometry(94, 66, 100, 22);
    connect(edSearch, &QLineEdit::textChanged, this, &TUserColorDataForm::edSearchChange);
    lbFound = new QLabel(this);
    lbFound->setObjectName(QStringLiteral("lbFound"));
    lbFound->setGeometry(198, 66, 86, 22);
    cbPantone = new QComboBox(this);
    cbPantone->setObjectName(QStringLiteral("cbPantone"));
    // The Pantone combo sits exactly over the search field and its result label; bookChanged shows
    // only one of the two for each book.
    cbPantone->setGeometry(94, 66, 190, 22);
    cbPantone->hide();

    shColor = new QLabel(this);
    shColor->setObjectName(QStringLiteral("shColor"));
    shColor->setGeometry(10, 96, 274, 36);

    lbSwitch = new QLabel(this);
    lbSwitch->setObjectName(QStringLiteral("lbSwitch"));
    lbSwitch->setGeometry(10, 138, 60, 20);
    lbSwitch->setStyleSheet(QStringLiteral("color: #0000c0; text-decoration: underline; font-weight: bold;"));
    new LabelClick(lbSwitch, [this] { lbSwitchClick(); });

    pnHLS = new QWidget(this);
    pnHLS->setGeometry(10, 160, 274, 100);
    cvHLS = new TCvHLS(pnHLS);
    cvHLS->setObjectName(QStringLiteral("cvHLS"));
    cvHLS->setGeometry(0, 0, 196, 84);
    // Each spin box has a range from 0 to hi: hue 0 to 359, lightness and saturation 0 to 100, and
    // C, M and Y 0 to 255.
    auto spin = [this](QWidget* parent, const char* name, const char* letter, int hi, int y) {
        auto* l = new QLabel(QLatin1String(letter), parent);
        l->setGeometry(204, y, 14, 22);
        auto* e = new TClampSpinEdit(0, hi, parent);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(220, y, 54, 22);
        return e;
    };
    seH = spin(pnHLS, "seH", "H", 359, 0);
    seL = spin(pnHLS, "seL", "L", 100, 28);
    seS = spin(pnHLS, "seS", "S", 100, 56);
    // Dragging on the HLS or CMY canvas makes the record a plain colour; updating_ blocks this
    // while showColour moves the canvas itself.
    cvHLS->OnColorChange = [this] {
        if (updating_) return;
        setPlainColour(cvHLS->Color());
    };
    for (TClampSpinEdit* e : {seH, seL, seS})
        connect(e, &QSpinBox::valueChanged, this, [this] { hlsChanged(); });

    pnCMY = new QWidget(this);
    // The CMY panel shares the HLS panel's place; the switch label's text decides which one shows,
    // and text(16) means HLS.
    pnCMY->setGeometry(10, 160, 274, 100);
    cvCMY = new TCvCMY(pnCMY);
    cvCMY->setObjectName(QStringLiteral("cvCMY"));
    cvCMY->setGeometry(0, 0, 196, 84);
    seC = spin(pnCMY, "seC", "C", 255, 0);
    seM = spin(pnCMY, "seM", "M", 255, 28);
    seY = spin(pnCMY, "seY", "Y", 255, 56);
    cvCMY->OnColorChange = [this] {
        if (updating_) return;
        setPlainColour(cvCMY->Color());
    };
    for (TClampSpinEdit* e : {seC, seM, seY})
        connect(e, &QSpinBox::valueChanged, this, [this] { cmyChanged(); });
    pnCMY->hide();
    lbSwitch->setText(text(16));

    btOK = new QPushButton(text(4), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setGeometry(10, 268, 86, 26);
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    btDelete = new QPushButton(text(5), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btDelete->setGeometry(104, 268, 86, 26);
    connect(btDelete, &QPushButton::clicked, this, &TUserColorDataForm::btDeleteClick);
    btCancel = new QPushButton(text(7), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(198, 268, 86, 26);
    // Cancel only hides the window, so it can be reused and refilled by the next editColour.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::hide);

    applyInterfaceFont(this, app().interfaceFontName);
    setFixedSize(294, 304);
    // The window starts out describing a new colour until the owner calls editColour.
    editColour(-1, nullptr);
}

QString TUserColorDataForm::text(int index) const {
    return tableText(DataTable, index);
}

UserColorBook TUserColorDataForm::book() const {
    // An index outside the book list, such as -1 from an empty combo, is read as the first book.
    return UserColorBook(std::clamp(cbColorBook->currentIndex(), 0, kUserColorBookCount - 1));
}

void TUserColorDataForm::editColour(int index, const TUserColorRecord* record) {
    // A record-less call always means a new colour, whatever index is passed.
    index_ = record ? index : -1;
    if (record) {
        rec_ = *record;
    } else {
        rec_ = {};
        rec_.name = "Undefined";
        rec_.SetColor(kWhite);
    }
    // original_ is what the Pantone choice falls back to, since a Pantone code cannot be searched
    // here.
    original_ = rec_;
    btDelete->setEnabled(index_ >= 0);
    updating_ = true;
    edName->setText(designText(rec_.name));
    // Book colours come from the DTP colour library; a colour taken from it keeps its book texts.
    auto* model = static_cast<QStandardItemModel*>(cbColorBook->model());
    // Pantone can only be chosen for a record that already is a Pantone colour, and the Pantone
    // combo holds only that record's code.
    model->item(int(UserColorBook::Pantone))->setEnabled(bookOfRecord(rec_) == UserColorBook::Pantone);
    cbPantone->clear();
    if (bookOfRecord(rec_) == UserColorBook::Pantone) cbPantone->addItem(designText(rec_.bookCode));
    cbColorBook->setCurrentIndex(int(bookOfRecord(rec_)));
    // The combo's signal was ignored while updating_ was set, and setCurrentIndex sends nothing
    // when the index does not change, so bookChanged is called once by hand.
    updating_ = false;
    bookChanged();
    // bookChanged has just cleared the search and set found_ false for search books; the record's
    // own code is put back without a new lookup, and the record counts as found.
    if (book() != UserColorBook::Normal && book() != UserColorBook::Pantone) {
        // The code of the reference, as the book's search finds it again.
        const QSignalBlocker block(edSearch);
        edSearch->setText(designText(userColorCode(rec_, libraries_)));
        found_ = true;
        lbFound->setText(edSearch->text());
    }
    showColour();
}

void TUserColorDataForm::setBook(UserColorBook b) {
    cbColorBook->setCurrentIndex(int(b));
}

void TUserColorDataForm::bookChanged() {
    if (updating_) return;
    const UserColorBook b = book();
    const bool plain = b == UserColorBook::Normal;
    const bool pantone = b == UserColorBook::Pantone;
    lbSwitch->setVisible(plain);
    pnHLS->setVisible(plain && lbSwitch->text() == text(16));
    pnCMY->setVisible(plain && lbSwitch->text() != text(16));
    lbSearch->setVisible(!plain);
    // Normal shows the HLS/CMY switch and panel, Pantone shows its combo, and every other book
    // shows the search field and its result label.
    edSearch->setVisible(!plain && !pantone);
    lbFound->setVisible(!plain && !pantone);
    cbPantone->setVisible(pantone);
    {
        const QSignalBlocker block(edSearch);
        // Printer codes are typed as digits in the form 00-00:00 and both textile books use
        // 00-0000; other books take free text.
        edSearch->setInputMask(b == UserColorBook::Printer ? QStringLiteral("00-00:00;_")
                               : b == UserColorBook::CvTextile || b == UserColorBook::PtTextile
                                   ? QStringLiteral("00-0000;_")
                                   : QString());
        // Clearing with signals blocked avoids a lookup of an empty code.
        edSearch->clear();
    }
    if (plain) {
        found_ = true;
        // Choosing Normal for a book colour keeps its colour but drops the book kind, page and
        // number.
        if (bookOfRecord(rec_) != UserColorBook::Normal) {
            const TColor c = rec_.GetColor();
            rec_.kind = kUserNormal, rec_.page = 0, rec_.number = 0;
            rec_.SetColor(c);
        }
    } else if (pantone) {
        rec_ = original_;
        found_ = true;
    } else {
        // A search book has no colour until a code is found.
        found_ = false;
        lbFound->setText(text(8));
    }
    showColour();
}

void TUserColorDataForm::edSearchChange() {
    const UserColorBook b = book();
    if (b == UserColorBook::Normal || b == UserColorBook::Pantone) return;
    // Unfilled places of a mask read as blanks, which the printer code search refuses.
    const std::string code =
        designBytes(edSearch->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed());
    // The lookup fills a copy, so a failed search leaves the record's fields untouched; only
    // found_ and the swatch change.
    TUserColorRecord found = rec_;
    found_ = libraries_ && lookupBookCode(*libraries_, b, code, found);
    if (found_) {
        rec_.kind = found.kind, rec_.page = found.page, rec_.number = found.number;
        rec_.color = found.color;
        // A searched colour comes from the library, so texts kept from an earlier book colour are
        // dropped.
        rec_.bookCode.clear(), rec_.bookText.clear();
        lbFound->setText(designText(userColorCode(rec_, libraries_)));
    } else {
        lbFound->setText(text(8));
    }
    showColour();
}

void TUserColorDataForm::showColour() {
    // A colour that has not been found shows as white.
    setSwatch(shColor, found_ ? rec_.GetColor() : kWhite);
    if (book() != UserColorBook::Normal) return;
    // Only the plain colour book shows the HLS and CMY controls. Both are set from the same
    // colour, whichever one is visible, with updating_ held so their change signals do not call
    // setPlainColour again.
    updating_ = true;
    const TColor c = rec_.GetColor();
    cvHLS->SetColor(c);
    seH->showValue(cvHLS->Hue());
    seL->showValue(cvHLS->Lig());
    seS->showValue(cvHLS->Sat());
    cvCMY->SetColor(c);
    seC->showValue(cvCMY->Cyan());
    seM->showValue(cvCMY->Magenta());
    seY->showValue(cvCMY->Yellow());
    updating_ = false;
}

void TUserColorDataForm::setPlainColour(TColor colour) {
    rec_.kind = kUserNormal, rec_.page = 0, rec_.number = 0;
    rec_.bookCode.clear(), rec_.bookText.clear();
    rec_.SetColor(colour);
    found_ = true;
    showColour();
}

void TUserColorDataForm::hlsChanged() {
    if (updating_) return;
    // Lightness and saturation are percentages scaled to 0 to 1, so L 50 passes 0.5.
    setPlainColour(HLS2TColor(seH->value(), seL->value() / 100.0, seS->value() / 100.0));
}

void TUserColorDataForm::cmyChanged() {
    if (updating_) return;
    // CMY values are channel complements: C 255, M 0, Y 0 gives red 0, green 255, blue 255.
    setPlainColour(
        RGB2TColor(uint8_t(255 - seC->value()), uint8_t(255 - seM->value()), uint8_t(255 - seY->value())));
}

void TUserColorDataForm::lbSwitchClick() {
    // The label's text is the panel state: text(16) means HLS is showing, and the click flips to
    // CMY.
    const bool toCMY = lbSwitch->text() == text(16);
    lbSwitch->setText(text(toCMY ? 17 : 16));
    pnHLS->setVisible(!toCMY);
    pnCMY->setVisible(toCMY);
}

bool TUserColorDataForm::btOKClick() {
    const std::string name = designBytes(edName->text());
    // Names are checked against the list, with the record's own index passed along to
    // checkUserColorName.
    switch (checkUserColorName(colours_, name, index_)) {
    case UserNameCheck::Ok:
        break;
    case UserNameCheck::Empty:
        showMessage(this, messageText(0), QMessageBox::Warning);
        // An empty name also clears the field.
        edName->clear();
        return false;
    case UserNameCheck::Duplicate:
        showMessage(this, messageText(4), QMessageBox::Warning);
        return false;
    case UserNameCheck::TooLong:
        showMessage(this, messageText(52), QMessageBox::Warning);
        return false;
    }
    // A search book without a found code cannot be stored, and focus goes back to the search
    // field.
    if (!found_) {
        showMessage(this, text(6), QMessageBox::Warning);
        edSearch->setFocus();
        return false;
    }
    rec_.name = name;
    // An index of -1 tells the owner to add the colour instead of replacing one.
    emit colourStored(index_, rec_);
    hide();
    return true;
}

void TUserColorDataForm::btDeleteClick() {
    // A new colour has nothing to delete; the button is disabled for it as well.
    if (index_ < 0) return;
    const auto answer = ask(this, {QMessageBox::Question, windowTitle(), messageText(3),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    // No is the default, so only an explicit Yes deletes.
    if (answer != QMessageBox::Yes) return;
    emit colourDeleted(index_);
    hide();
}
