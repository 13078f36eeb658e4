#pragma once
// Interface fonts: the font names stored in settings are the classic desktop names; they are
// mapped onto fonts installed here, and Korean and Chinese texts always find a face.
#include <QFont>
#include <QString>

class QWidget;

namespace kentra::ui {

// Registers the substitutions once per process (QFont::insertSubstitutions).
void installFontSubstitutions();

// Point size of every window's controls.
constexpr int kInterfacePointSize = 9;

// The font a window's controls use for the given interface font name.
QFont interfaceFont(const QString& family);

// Sets the family of the widget's font (its children inherit it).
void applyInterfaceFont(QWidget* widget, const QString& family);

} // namespace kentra::ui
