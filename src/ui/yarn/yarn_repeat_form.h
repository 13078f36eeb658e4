#pragma once
// The yarn repeat window: one repeat unit of the Yarn Maker's fancy layer at a large zoom, shown
// turned by half a unit so that its seam lies in the middle, with the pen, selection, move, copy,
// mirror, scaling and colour replacement tools.
#include "core/imaging/corvan_bitmap.h"
#include "core/settings/string_table.h"
#include "core/simulation/random.h"
#include "core/yarn/fancy_editor.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;
class TCvShape;
class TRuler;
class TYarnPictureView;
class TYarnSwatches;

class TYarnRepeatForm : public QDialog {
    Q_OBJECT
public:
    enum class Tool { Pen = 0, Window = 1, Move = 2, Copy = 3, ChangeColour = 4 };

    explicit TYarnRepeatForm(QWidget* parent = nullptr);

    void setPalette(const std::vector<uint32_t>& colours);
    // The unit (fancy w x 100, 1-bit mask, base) and the maker's scale. False when the pictures
    // cannot be made.
    bool setUp(const kentra::TCorvanBitmap& fancy, const kentra::TCorvanBitmap& mask, double s, bool dyed,
               const kentra::TCorvanBitmap& base);
    // After OK: the edited unit as the window shows it (turned by half a unit).
    void takeUnit(kentra::TCorvanBitmap& fancy, kentra::TCorvanBitmap& mask);

    int zoomLevel() const { return level_; }
    void setZoomLevel(int level);
    Tool tool() const { return tool_; }
    void setTool(Tool t);
    // The pointer on the picture (control pixels).
    void press(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void moveTo(Qt::MouseButtons b, int x, int y);
    void release();
    void swatchClicked(int i);
    void undoClick();
    void okClick();

    kentra::FancyEditor& editor() { return editor_; }
    const kentra::TCorvanBitmap& fancyPicture() const { return fancy_; }
    const std::vector<uint32_t>& palette() const { return palette_; }
    std::optional<uint32_t> sourceColour, destinationColour;

    TYarnPictureView* image = nullptr;
    QScrollBar* sbX = nullptr;
    QScrollBar* sbY = nullptr;
    TRuler* ruler = nullptr;
    QLabel* lbZoom = nullptr;
    QPushButton* sbZoomIn = nullptr;
    QPushButton* sbZoomOut = nullptr;
    QPushButton* sbPen = nullptr;
    QPushButton* sbRect = nullptr;
    QPushButton* sbOff = nullptr;
    QPushButton* sbMove = nullptr;
    QPushButton* sbCopy = nullptr;
    QPushButton* sbChange = nullptr;
    QPushButton* sbLR = nullptr;
    QPushButton* sbTB = nullptr;
    QPushButton* sb180 = nullptr;
    QPushButton* sbNor = nullptr;
    QCheckBox* cbProportion = nullptr;
    QPushButton* sbUndo = nullptr;
    QPushButton* sbGrid = nullptr;
    QPushButton* sbEraser = nullptr;
    QSpinBox* sePenWidth = nullptr;
    TCvShape* shOriginal = nullptr;
    TCvShape* shDark = nullptr;
    TCvShape* shSource = nullptr;
    TCvShape* shDestination = nullptr;
    TYarnSwatches* swatches = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refreshView();
    void refreshTools();
    QString text(int i, const char* fallback) const;

    kentra::TStringTable table_;
    kentra::TCorvanBitmap base_, fancy_, mask_;
    kentra::FancyEditor editor_{fancy_, mask_, 0};
    kentra::SimRandom random_;
    std::vector<uint32_t> palette_;
    double s_ = 1;
    bool dyed_ = false;
    int level_ = 4;
    Tool tool_ = Tool::Pen;
    bool drawing_ = false;
    bool scaling_ = false;
    bool pickSource_ = true;
    bool undone_ = false;
    QPoint last_;
    std::optional<QPoint> corner_;
    uint32_t savedPen_ = 0xFFFFFF;
};

// The design's colours as swatches, five per row.
class TYarnSwatches : public QWidget {
    Q_OBJECT
public:
    explicit TYarnSwatches(QWidget* parent);
    std::vector<uint32_t> colours;
    std::function<void(int)> OnClick;
    // Swatch rectangle i, as the colour box lays them out.
    QRect swatchRect(int i) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
};

extern TYarnRepeatForm* YarnRepeatForm;
