#pragma once
// The whole-picture viewer: a fixed 1800 x 1500 canvas tiled with the picture, panned with the
// scroll bars (positions in percent), by dragging or with the arrow keys; a double click closes it.
#include "core/imaging/corvan_bitmap.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <QImage>

class QLineEdit;
class QMenu;
class QAction;
class QScrollBar;
class QWidget;

class TViewer_F : public QDialog {
    Q_OBJECT
public:
    explicit TViewer_F(QWidget* parent = nullptr);
    ~TViewer_F() override;

    static constexpr int kCanvasWidth = 1800;
    static constexpr int kCanvasHeight = 1500;
    static constexpr int kBarSize = 16;

    kentra::TStringTable ViewerTable;
    QWidget* pbView = nullptr;
    QScrollBar* HorzScrollBar = nullptr;
    QScrollBar* VertScrollBar = nullptr;
    QWidget* pnCorner = nullptr;
    QLineEdit* edFocus = nullptr; // invisible, holds the focus for the arrow keys
    QMenu* ViewerPopupMenu = nullptr;
    QAction* pmCopy = nullptr;
    QAction* pmSave = nullptr;

    // Fills the canvas with copies of the picture and shows the viewer; nothing for an empty one.
    // False when the picture had to be cut ("Message" 77 is shown, the viewer still opens).
    bool ShowPicture(const kentra::TCorvanBitmap& picture);
    const QImage& canvas() const { return canvas_; }
    // The canvas offset the scroll bars give.
    QPoint offset() const;
    bool savePicture(const QString& path, bool jpeg);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutBars();
    void copyCanvas();
    void saveCanvas();

    QImage canvas_;
    bool dragging_ = false;
    QPoint pressAt_;
    QPoint offsetAtPress_;
};

extern TViewer_F* Viewer_F;
