#pragma once
// A row or grid of colour cells. When the cells do not fit at 18 pixels each, the grid keeps
// 14-pixel cells and scrolls by whole columns.
#include "core/colour/colour_convert.h"

#include <QWidget>
#include <functional>
#include <vector>

class TCvColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TCvColorGrid(QWidget* parent = nullptr);

    int ColorCount() const { return int(colors_.size()); }
    // Keeps the existing colours; new cells take BackColor.
    void SetColorCount(int count);
    kentra::TColor CellColor(int index) const;
    kentra::TColor BackColor() const { return backColor_; }
    void SetBackColor(kentra::TColor colour) { backColor_ = colour; }
    bool Outline() const { return outline_; }
    void SetOutline(bool on);
    int Pos() const { return pos_; }
    // 0 .. MaxPos().
    void SetPos(int pos);
    int MaxPos() const;
    int Selected() const { return selected_; }
    void SetSelected(int index);

    void ReDrawCell(int index, kentra::TColor colour);
    // Every cell becomes BackColor.
    void DrawNullSquare();
    // The cell under a point; -1 outside every cell.
    int GetColorIndex(int x, int y) const;

    // The layout: columns and rows shown, and whether the grid scrolls.
    int columns() const;
    int rows() const;
    bool scrolls() const;
    QRect cellRect(int index) const; // empty when the cell is not shown

    // A left press on a cell selects it first.
    std::function<void(TCvColorGrid*, QMouseEvent*)> OnMouseDown;
    std::function<void(TCvColorGrid*)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::vector<kentra::TColor> colors_;
    kentra::TColor backColor_ = 0xFFFFFF;
    bool outline_ = true;
    int pos_ = 0;
    int selected_ = -1;
};
