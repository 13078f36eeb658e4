#pragma once
// Advanced simulation settings: optimisation, spandex effect, colour-on-colour drawing and
// randomness. Each control writes its field at once; nothing is simulated again.
#include "core/settings/string_table.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

class TSimulationAdvSetForm : public QWidget {
    Q_OBJECT
public:
    explicit TSimulationAdvSetForm(QWidget* parent = nullptr);
    ~TSimulationAdvSetForm() override;

    kentra::TStringTable AdvTable;
    QGroupBox* gbOptimize = nullptr;
    QCheckBox* cbNoOptimization = nullptr;
    QGroupBox* gbSpandex = nullptr;
    QGroupBox* gbEffect = nullptr;
    std::array<QRadioButton*, 3> rbEffect{}; // none, solid, wave
    QLabel* lbIntensity = nullptr;
    QSlider* tbIntensity = nullptr;
    QCheckBox* cbInvertShade = nullptr;
    QCheckBox* cbColorOnColor = nullptr;
    QGroupBox* gbDrawing = nullptr;
    QCheckBox* cbRandomness = nullptr;

    // Loads the controls from the document's simulation settings.
    void LoadControls();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool loading_ = false;
};

extern TSimulationAdvSetForm* SimulationAdvSetForm;
