#pragma once
// The number window: a borderless one-field window shown modally at the pointer to ask for an
// integer. Enter closes it with OK.
#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;

class TFloatingWindow : public QDialog {
    Q_OBJECT
public:
    explicit TFloatingWindow(QWidget* parent = nullptr);

    QLineEdit* edit = nullptr;

    // Places the window with its left edge at the pointer's x and its bottom edge at its y and
    // shows it modally, the screen cursor an I-beam meanwhile. True on OK.
    bool ShowAtPointer(const QPoint& globalPos);
    // The field as an integer (digits with an optional sign), or nothing.
    std::optional<int> value() const;

    // Answers instead of the modal loop (tests): sets the field and returns whether OK was pressed.
    static std::function<bool(TFloatingWindow&)> runner;

protected:
    void showEvent(QShowEvent* e) override;
};

extern TFloatingWindow* FloatingWindow;
