/*
 * A tool window that edits the current design's SimulationData fields directly. The constructor
 * places the controls at fixed positions and connects each one to a lambda that writes one field.
 * LoadControls copies the fields back into the controls with loading_ set, so those writes are
 * suppressed. Controls reload on show, on every paint and on activation, so they follow whichever
 * design is current. With no design session, settings() is null and nothing is read or written.
 */
#include "ui/simulation/simulation_adv_set_form.h"

#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

// Set by the constructor; the destructor clears it only if it still points at this form.
TSimulationAdvSetForm* SimulationAdvSetForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {
SimulationData* settings() {
    // Returns null when no design session is open; every reader and writer checks for this.
    return designSession() ? &designSession()->doc.simulationData : nullptr;
}
} // namespace

TSimulationAdvSetForm::TSimulationAdvSetForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    SimulationAdvSetForm = this;
    setObjectName(QStringLiteral("SimulationAdvSetForm"));
    AdvTable = loadTable("Simulation Adv");
    // Captions come from the "Simulation Adv" table: 5 to 7 are the three effect buttons, and 8 to
    // 12 the remaining labels.
    auto t = [this](int i) { return tableText(AdvTable, i); };
    setWindowTitle(t(0));
    setFixedSize(260, 330);

    gbOptimize = new QGroupBox(t(1), this);
    gbOptimize->setGeometry(8, 6, 244, 48);
    cbNoOptimization = new QCheckBox(t(2), gbOptimize);
    cbNoOptimization->setObjectName(QStringLiteral("cbNoOptimization"));
    cbNoOptimization->setGeometry(10, 20, 220, 22);

    gbSpandex = new QGroupBox(t(3), this);
    gbSpandex->setGeometry(8, 60, 244, 170);
    gbEffect = new QGroupBox(t(4), gbSpandex);
    gbEffect->setGeometry(8, 20, 228, 50);
    // The group makes the three radio buttons exclusive and gives them ids 0 to 2, which are
    // stored as the effect.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(t(5 + i), gbEffect);
        r->setObjectName(QStringLiteral("rbEffect%1").arg(i));
        r->setGeometry(8 + i * 72, 20, 70, 22);
        group->addButton(r, i);
        rbEffect[size_t(i)] = r;
    }
    lbIntensity = new QLabel(t(8), gbSpandex);
    lbIntensity->setGeometry(10, 78, 220, 18);
    tbIntensity = new QSlider(Qt::Horizontal, gbSpandex);
    tbIntensity->setObjectName(QStringLiteral("tbIntensity"));
    // Intensity runs from 0 to 10 in whole steps.
    tbIntensity->setRange(0, 10);
    tbIntensity->setTickInterval(1);
    tbIntensity->setTickPosition(QSlider::TicksBelow);
    tbIntensity->setPageStep(1);
    tbIntensity->setGeometry(8, 98, 228, 30);
    cbInvertShade = new QCheckBox(t(9), gbSpandex);
    cbInvertShade->setObjectName(QStringLiteral("cbInvertShade"));
    cbInvertShade->setGeometry(10, 136, 220, 22);

    cbColorOnColor = new QCheckBox(t(10), this);
    cbColorOnColor->setObjectName(QStringLiteral("cbColorOnColor"));
    cbColorOnColor->setGeometry(16, 238, 230, 22);

    gbDrawing = new QGroupBox(t(11), this);
    gbDrawing->setGeometry(8, 266, 244, 54);
    cbRandomness = new QCheckBox(t(12), gbDrawing);
    cbRandomness->setObjectName(QStringLiteral("cbRandomness"));
    cbRandomness->setGeometry(10, 22, 220, 22);

    // Wraps a field setter so that it does nothing while loading or without a design; the variadic
    // inner lambda swallows whatever arguments the signal passes.
    auto write = [this](auto fn) {
        return [this, fn](auto&&...) {
            if (loading_) return;
            if (SimulationData* d = settings()) fn(*d);
        };
    };
    connect(cbNoOptimization, &QCheckBox::toggled, this,
            write([this](SimulationData& d) { d.optimize = cbNoOptimization->isChecked() ? 0 : 1; }));
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // idToggled fires for the button turned off as well as the one turned on; only the latter
        // writes, so the old id never overwrites the new one.
        if (loading_ || !on) return;
        if (SimulationData* d = settings()) d->effect = id;
    });
    connect(tbIntensity, &QSlider::valueChanged, this,
            write([this](SimulationData& d) { d.intensity = tbIntensity->value(); }));
    connect(cbInvertShade, &QCheckBox::toggled, this,
            write([this](SimulationData& d) { d.invertShade = cbInvertShade->isChecked() ? 1 : 0; }));
    connect(cbColorOnColor, &QCheckBox::toggled, this,
            write([this](SimulationData& d) { d.colorOnColor = cbColorOnColor->isChecked() ? 1 : 0; }));
    connect(cbRandomness, &QCheckBox::toggled, this,
            write([this](SimulationData& d) { d.randomness = cbRandomness->isChecked() ? 1 : 0; }));
    applyInterfaceFont(this, app().interfaceFontName);
    LoadControls();
}

TSimulationAdvSetForm::~TSimulationAdvSetForm() {
    if (SimulationAdvSetForm == this) SimulationAdvSetForm = nullptr;
}

void TSimulationAdvSetForm::LoadControls() {
    const SimulationData* d = settings();
    if (!d) return;
    // Without this flag the signals raised below would write back. For example, setValue clamps an
    // intensity of 15 to 10, and that 10 would overwrite the stored 15.
    loading_ = true;
    cbNoOptimization->setChecked(d->optimize == 0);
    cbColorOnColor->setChecked(d->colorOnColor != 0);
    // An effect outside 0..2 leaves the radio buttons as they were.
    if (d->effect >= 0 && d->effect < 3) rbEffect[size_t(d->effect)]->setChecked(true);
    tbIntensity->setValue(d->intensity);
    cbInvertShade->setChecked(d->invertShade != 0);
    cbRandomness->setChecked(d->randomness != 0);
    loading_ = false;
}

void TSimulationAdvSetForm::showEvent(QShowEvent* event) {
    LoadControls();
    QWidget::showEvent(event);
}

void TSimulationAdvSetForm::paintEvent(QPaintEvent* event) {
    // Reloading on every paint keeps the controls in step with a design changed elsewhere while
    // this window stays open.
    LoadControls();
    QWidget::paintEvent(event);
}

void TSimulationAdvSetForm::changeEvent(QEvent* event) {
    // Reloads when this window becomes the active one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) LoadControls();
    QWidget::changeEvent(event);
}
