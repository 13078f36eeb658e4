#pragma once
// The message dialog raised for an error code (error, warning or information by the code's
// top bits; none for 00).
#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <optional>

namespace kentra::ui {

// Returns the button pressed, or 0 when the code asks for no dialog.
int reportError(QWidget* parent, uint32_t code, QMessageBox::StandardButtons buttons,
                const std::optional<QString>& detail = std::nullopt);

} // namespace kentra::ui
