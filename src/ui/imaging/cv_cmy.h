#pragma once
// Three sliders for cyan, magenta and yellow; the colour is their complement.
#include "core/colour/colour_convert.h"

#include <QWidget>
#include <functional>

enum class TKindCMY { Horizontal, Vertical };

class TCvCMY : public QWidget {
    Q_OBJECT
public:
    explicit TCvCMY(QWidget* parent = nullptr);

    TKindCMY Kind() const { return kind_; }
    void SetKind(TKindCMY kind);
    int Cyan() const { return value_[0]; }
    int Magenta() const { return value_[1]; }
    int Yellow() const { return value_[2]; }
    void SetCyan(int v) { setValue(0, v); }
    void SetMagenta(int v) { setValue(1, v); }
    void SetYellow(int v) { setValue(2, v); }
    kentra::TColor Color() const;
    // Takes the complement of each component and raises all four events.
    void SetColor(kentra::TColor colour);
    // "49%": the value's share of 255, whole percent.
    QString PercentText(int bar) const;

    // Usable bar length and the rectangle of bar 0..2.
    int barLength() const;
    QRect barRect(int bar) const;

    std::function<void()> OnCyanChange, OnMagentaChange, OnYellowChange, OnColorChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setValue(int bar, int v);
    void dragTo(const QPoint& p);
    void raise(int bar);

    TKindCMY kind_ = TKindCMY::Horizontal;
    int value_[3] = {0, 0, 0};
    int dragging_ = -1;
};
