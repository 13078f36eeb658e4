#pragma once
// The environment window: language, interface font, needle number and layer mode. Changes are
// written to the settings at once and take effect at the next start, except the font object.
#include "core/settings/string_table.h"

#include <QDialog>
#include <QFont>
#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TEnvironment : public QDialog {
    Q_OBJECT
public:
    explicit TEnvironment(QWidget* parent = nullptr);

    kentra::TStringTable EnvTable;
    QGroupBox* gbLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QGroupBox* gbFont = nullptr;
    QLabel* lbFontName = nullptr;
    QPushButton* btFontChange = nullptr;
    QGroupBox* gbNeedle = nullptr;
    QComboBox* cbNeedleNumber = nullptr;
    QGroupBox* gbLayerMode = nullptr;
    QRadioButton* rbLayer = nullptr;
    QRadioButton* rbGB = nullptr;

    void cbLanguageChange(int index);
    void btFontChangeClick();
    void cbNeedleNumberChange(int index);
    void rbLayerModeClick();

    // Picks a font instead of the font dialog (tests).
    using FontChooser = std::function<std::optional<QFont>(const QFont& current)>;
    static FontChooser fontChooser;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changed();
};

extern TEnvironment* Environment;
