#pragma once
// "Yarn Color Change": shifts the colours of a yarn picture towards a chosen colour. The left
// picture shows the result, the right one the picture as it was (a click on it goes back).
#include "core/yarn/yarn_colour_change.h"

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TCvCMY;
class TCvHLS;

class TYarnArrangeForm : public QDialog {
    Q_OBJECT
public:
    TYarnArrangeForm(QWidget* parent, const std::vector<uint8_t>& image);

    kentra::YarnColourChange change;
    // The chosen colour (0x00BBGGRR) and the recoloured image bytes, taken after OK.
    uint32_t chosenColour() const { return change.Chosen(); }
    std::vector<uint8_t> image() const { return change.Image(); }
    // The picker's colour changed (also from the H/L/S and C/M/Y fields).
    void colourChanged(uint32_t colour);
    void referenceClicked();
    void togglePanel();

    TCvHLS* hls = nullptr;
    TCvCMY* cmy = nullptr;
    QSpinBox* seH = nullptr;
    QSpinBox* seL = nullptr;
    QSpinBox* seS = nullptr;
    QSpinBox* seC = nullptr;
    QSpinBox* seM = nullptr;
    QSpinBox* seY = nullptr;
    QPushButton* lbPanel = nullptr;
    QStackedWidget* panels = nullptr;
    QLabel* working = nullptr;
    QLabel* reference = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showPictures();
    bool updating_ = false;
    QString hlsText_, cmyText_;
};

extern TYarnArrangeForm* YarnArrangeForm;
