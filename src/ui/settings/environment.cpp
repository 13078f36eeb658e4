/*
 * Builds the environment dialog: language, needle number, interface font and layer mode, each in a
 * group box on a grid. The constructor fills the controls from the app context and from the
 * environment settings read from the program directory. Each handler writes its choice straight to
 * the settings under programDir; the font is also written to the registry. Every handler except
 * layer mode then shows message 74 through changed(). Layer mode is read again at every show and
 * is passed to the open design session at once.
 */
#include "ui/settings/environment.h"

#include "core/settings/environment_settings.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TEnvironment* Environment = nullptr;
// Empty by default, so btFontChangeClick falls back to the Qt font dialog.
TEnvironment::FontChooser TEnvironment::fontChooser;

using namespace kentra;
using namespace kentra::ui;

namespace {
// The item text is written to the settings as is. The current item is found by matching
// app().language, and a language not in this list leaves findText at -1, so no item is selected.
const char* const kLanguages[] = {"English", "Korean", "Chinese"};
// The current item is matched against env.velMaxWidth as text; a width not among these three
// leaves the combo with no selection.
const char* const kNeedleNumbers[] = {"150", "300", "600"};
} // namespace

TEnvironment::TEnvironment(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Environment"));
    EnvTable = loadTable("Environment");
    // Captions are indexes into the "Environment" string table: 0 is the title and 1 to 5 are the
    // group titles and the button text.
    auto t = [this](int i) { return tableText(EnvTable, i); };
    setWindowTitle(t(0));

    const EnvironmentSettings env =
        readEnvironmentSettings(app().programDir, app().defaultFontName.toStdString());

    gbLanguage = new QGroupBox(t(1), this);
    cbLanguage = new QComboBox(gbLanguage);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    for (const char* l : kLanguages) cbLanguage->addItem(QString::fromLatin1(l));
    cbLanguage->setCurrentIndex(cbLanguage->findText(QString::fromStdString(app().language)));
    (new QVBoxLayout(gbLanguage))->addWidget(cbLanguage);
    // activated fires only on a user choice and not on setCurrentIndex, so filling the dialog
    // writes no settings.
    connect(cbLanguage, &QComboBox::activated, this, &TEnvironment::cbLanguageChange);

    gbFont = new QGroupBox(t(2), this);
    lbFontName = new QLabel(app().interfaceFontName, gbFont);
    lbFontName->setObjectName(QStringLiteral("lbFontName"));
    btFontChange = new QPushButton(t(3), gbFont);
    btFontChange->setObjectName(QStringLiteral("btFontChange"));
    auto* fontRow = new QHBoxLayout(gbFont);
    fontRow->addWidget(lbFontName, 1);
    fontRow->addWidget(btFontChange);
    connect(btFontChange, &QPushButton::clicked, this, &TEnvironment::btFontChangeClick);

    gbNeedle = new QGroupBox(t(4), this);
    cbNeedleNumber = new QComboBox(gbNeedle);
    cbNeedleNumber->setObjectName(QStringLiteral("cbNeedleNumber"));
    for (const char* n : kNeedleNumbers) cbNeedleNumber->addItem(QString::fromLatin1(n));
    cbNeedleNumber->setCurrentIndex(cbNeedleNumber->findText(QString::number(env.velMaxWidth)));
    (new QVBoxLayout(gbNeedle))->addWidget(cbNeedleNumber);
    connect(cbNeedleNumber, &QComboBox::activated, this, &TEnvironment::cbNeedleNumberChange);

    gbLayerMode = new QGroupBox(t(5), this);
    rbLayer = new QRadioButton(QStringLiteral("Layer"), gbLayerMode);
    rbLayer->setObjectName(QStringLiteral("rbLayer"));
    rbGB = new QRadioButton(QStringLiteral("GB"), gbLayerMode);
    rbGB->setObjectName(QStringLiteral("rbGB"));
    auto* modeRow = new QHBoxLayout(gbLayerMode);
    modeRow->addWidget(rbLayer);
    modeRow->addWidget(rbGB);
    modeRow->addStretch();
    connect(rbLayer, &QRadioButton::clicked, this, &TEnvironment::rbLayerModeClick);
    connect(rbGB, &QRadioButton::clicked, this, &TEnvironment::rbLayerModeClick);

    auto* grid = new QGridLayout(this);
    grid->addWidget(gbLanguage, 0, 0);
    grid->addWidget(gbNeedle, 0, 1);
    grid->addWidget(gbFont, 1, 0, 1, 2);
    grid->addWidget(gbLayerMode, 2, 0, 1, 2);
    applyInterfaceFont(this, app().interfaceFontName);
    // The dialog gets a fixed size, at least 320 pixels wide, and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    move(100, 100);
}

void TEnvironment::changed() {
    showMessage(this, messageText(74));
}

void TEnvironment::showEvent(QShowEvent* event) {
    // Read at every show rather than in the constructor, so a layer mode changed elsewhere between
    // shows is reflected.
    const bool gb = readLayerMode(app().programDir) == BarNaming::GuideBar;
    rbGB->setChecked(gb);
    rbLayer->setChecked(!gb);
    QDialog::showEvent(event);
}

void TEnvironment::cbLanguageChange(int index) {
    // An index of -1 means there is no item, so nothing is written.
    if (index < 0) return;
    writeLanguage(app().programDir, cbLanguage->itemText(index).toStdString());
    changed();
}

void TEnvironment::btFontChangeClick() {
    const QFont current = interfaceFont(app().interfaceFontName);
    std::optional<QFont> chosen;
    // When a chooser is set, it replaces the dialog entirely; an empty optional counts as a
    // cancel.
    if (fontChooser) {
        chosen = fontChooser(current);
    } else {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, current, this, QString(), QFontDialog::DontUseNativeDialog);
        if (ok) chosen = f;
    }
    // A cancelled dialog leaves the label, the app context and the settings untouched.
    if (!chosen) return;
    const QString family = chosen->family();
    // The family goes to four places: the app context, the label, the settings file and the
    // registry.
    app().interfaceFontName = family;
    lbFontName->setText(family);
    writeFontName(app().programDir, family.toStdString());
    app().registry.writeString(kRegCommon, kRegDefaultFontName, family.toStdString());
    changed();
}

void TEnvironment::cbNeedleNumberChange(int index) {
    // An index of -1 or an empty item is ignored; otherwise the text's integer value is stored.
    const QString text = index < 0 ? QString() : cbNeedleNumber->itemText(index);
    if (text.isEmpty()) return;
    writeVelMaxWidth(app().programDir, text.toInt());
    changed();
}

void TEnvironment::rbLayerModeClick() {
    // Both radio buttons share this handler and read rbGB after the click. The session is updated
    // at once, so no restart message is shown.
    const BarNaming naming = rbGB->isChecked() ? BarNaming::GuideBar : BarNaming::Layer;
    writeLayerMode(app().programDir, naming);
    if (DesignSession* s = designSession()) s->setBarNaming(naming);
}
