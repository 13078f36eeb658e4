/*
 * Shows a borderless number field as a modal window at the pointer and reads it back as an
 * integer. The constructor wires Enter to accept. ShowAtPointer positions the window and runs it,
 * or hands it to runner when that is set. The caller then reads the typed number with value().
 */
#include "ui/lapping/floating_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QShowEvent>
#include <charconv>

TFloatingWindow* FloatingWindow = nullptr;
// Empty unless tests assign it; when set, ShowAtPointer calls it instead of exec().
std::function<bool(TFloatingWindow&)> TFloatingWindow::runner;

TFloatingWindow::TFloatingWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FloatingWindow"));
    setFixedSize(105, 21);
    edit = new QLineEdit(QStringLiteral("0"), this);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setGeometry(0, 0, 105, 21);
    // Enter accepts the dialog, so exec() returns Accepted without an OK button.
    connect(edit, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void TFloatingWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The whole text is selected on each show, so the first key typed replaces the previous number
    // (initially "0").
    edit->selectAll();
    edit->setFocus();
}

bool TFloatingWindow::ShowAtPointer(const QPoint& globalPos) {
    // Subtracting the height puts the window's bottom edge at the pointer, so the field sits just
    // above the click point.
    move(globalPos.x(), globalPos.y() - height());
    QApplication::setOverrideCursor(Qt::IBeamCursor);
    const bool ok = runner ? runner(*this) : exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    return ok;
}

std::optional<int> TFloatingWindow::value() const {
    const std::string s = edit->text().trimmed().toStdString();
    int v = 0;
    const char* b = s.data();
    if (!s.empty() && s[0] == '+') ++b;
    const auto [end, ec] = std::from_chars(b, s.data() + s.size(), v);
    // Rejects overflow, trailing characters and an empty or sign-only text. For example, " +12 "
    // gives 12, "12a" and "+" give nothing, and "-7" passes through from_chars as -7.
    if (ec != std::errc() || end != s.data() + s.size() || b == s.data() + s.size()) return std::nullopt;
    return v;
}
