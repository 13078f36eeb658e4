#pragma once
// The design view: the lapping repeated across and up nearly the whole screen, with rulers,
// panning, arrow keys, zoom through the chart, copy and save.
#include "core/lapping/design_view.h"
#include "core/settings/string_table.h"
#include "ui/rulers/cv_ruler_2d.h"

#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QScrollBar;

class TDesignView_F : public QWidget {
    Q_OBJECT
public:
    explicit TDesignView_F(QWidget* parent = nullptr);
    ~TDesignView_F() override;

    TCvRuler2D* DesignViewRulerX = nullptr;
    TCvRuler2D* DesignViewRulerY = nullptr;
    QScrollBar* scHori = nullptr;
    QScrollBar* ChartVScrollBar = nullptr;
    QWidget* focusEater = nullptr;
    QMenu* DesignViewPopupMenu = nullptr;
    QMenu* mnZoom = nullptr;
    QAction* Zoom14 = nullptr;
    QAction* Zoom12 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Save1 = nullptr;
    kentra::TStringTable ViewTable;

    // Takes a copy of the chart's grid and shows the layer; nothing happens without a grid.
    void ShowWithData(kentra::VelLayer* layer, const kentra::TCorvanBitmap* grid, int cellHeight,
                      int cellWidth);
    // The chart installs its zoom handler and checks the item of its zoom (1, 2 or 4).
    void setZoomHandler(std::function<void(int)> handler, int checkedZoom);

    const kentra::DesignViewLayout& layout() const { return lay_; }
    const kentra::TCorvanBitmap& canvas() const { return canvas_; }
    bool panning() const { return pan_.active; }
    void Copy1Click();
    void Save1Click();

    static std::function<bool(QString& path, int& filter)> saveChooser;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLayout();
    void render();

    kentra::VelLayer* layer_ = nullptr;
    kentra::TCorvanBitmap grid_;
    kentra::TCorvanBitmap canvas_;
    kentra::LappingPass pass_;
    kentra::DesignViewLayout lay_;
    kentra::DesignViewPan pan_;
    std::function<void(int)> zoomHandler_;
    bool cursorOverridden_ = false;
};

extern TDesignView_F* DesignView_F;
