#pragma once
// The palette grid: entries 2..251 of a palette in cells of a fixed number of columns and rows,
// a vertical scroll bar at the right edge, a chosen entry (the foreground colour) and the entry
// under the mouse.
#include "core/colour/palette.h"

#include <QWidget>
#include <functional>
#include <string>

class QScrollBar;

class TDIB256Palette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollBarWidth = 15;
    static constexpr int kFirstEntry = 2;
    static constexpr int kLastEntry = 251;

    explicit TDIB256Palette(QWidget* parent = nullptr);

    // The palette shown; not owned. Shows it from the top with its chosen entry kept.
    void SetPalette(kentra::TPalette* palette);
    kentra::TPalette* Palette() const { return palette_; }
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int Inset() const { return inset_; }
    // Columns and rows 1..16, inset 1..6; other values are clamped.
    void SetColumns(int n);
    void SetRows(int n);
    void SetInset(int n);

    int TopIndex() const { return top_; }
    int ChoiceIndex() const { return choice_; }
    int PreviousChoiceIndex() const { return previous_; }
    int CursorIndex() const { return cursor_; }
    void SetChoiceIndex(int i);
    void SetCursorIndex(int i);

    kentra::TColor GetFGColor() const;
    kentra::TColor GetBGColor() const;
    kentra::TColor GetCursorColor() const;
    kentra::RgbQuad GetForegroundRgb() const;
    kentra::RgbQuad GetBackgroundRgb() const;
    int GetUseColor() const { return palette_ ? palette_->useColor : 0; }
    void SetUseColor(int n);

    // Entry setters: each redraws and raises OnColorChange.
    void SetColorData(int i, const kentra::TColorData& entry);
    void SetNormal(int i, uint8_t r, uint8_t g, uint8_t b);
    void SetPrinterColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantone1000(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantoneTextile(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetCvStandardColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetCvTextileColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetUserColor(int i, const kentra::TColorData& entry);

    // Scrolling: the bar runs 0..ScrollMax(); position p shows entries from p * columns + 2.
    int ScrollMax() const;
    int ScrollPosition() const;
    void SetScrollPosition(int p);
    QScrollBar* ScrollBar() const { return scroll_; }

    // Cell geometry and the entry under a point (clamped into the cells; at most 251).
    int cellWidth() const;
    int cellHeight() const;
    QRect cellRect(int entry) const; // empty when the entry is not shown
    int entryAt(QPoint p) const;

    std::function<void()> OnChoiceIndexChange, OnCursorIndexChange, OnColorChange, OnUseColorChange;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutScrollBar();
    void entryChanged(int i);

    kentra::TPalette* palette_ = nullptr;
    int columns_ = 8, rows_ = 6, inset_ = 2;
    int top_ = kFirstEntry;
    int choice_ = kFirstEntry;
    int previous_ = kFirstEntry;
    int cursor_ = kFirstEntry;
    QScrollBar* scroll_ = nullptr;
};
