#pragma once
// The Yarn Maker: component yarns, count, twist and effects of a fancy yarn; Make renders it,
// the drawing tools paint on its fancy layer, the repeat strip tiles a stretch of it, and the
// file panel reads and writes yarn design files through the yarn table.
#include "core/settings/string_table.h"
#include "core/yarn/yarn_maker.h"

#include <QDialog>
#include <QPoint>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;
class TCvSelectImage;
class TRuler;
class TYarnPictureView;
class TYarnRepeatStrip;

class TYarnDesignForm : public QDialog {
    Q_OBJECT
public:
    enum class Tool { Pen, Window, Move, Copy, MeasureThick1, MeasureThick2, MeasureRepeat };

    explicit TYarnDesignForm(QWidget* parent = nullptr, uint64_t seed = 0);
    ~TYarnDesignForm() override;

    kentra::TStringTable YarnDesignTable;
    kentra::YarnMaker maker;

    // Replace the modal dialogs in tests: the component dialog (true with the edited component),
    // the unit dialog (true with the chosen code), names asked by Save As and Rename.
    static std::function<bool(QWidget*, kentra::TInfor&)> editComponent;
    static std::function<bool(QWidget*, const std::vector<uint8_t>& offered, uint8_t& code)> chooseUnit;
    static std::function<QString(QWidget*, const QString& caption, const QString& prompt,
                                 const QString& text)>
        askName;
    // Moves a folder to the desktop trash (tests replace it).
    static std::function<bool(const QString&)> moveToTrash;

    // --- the controls ---
    QDoubleSpinBox* seLength = nullptr;
    QPushButton* sbLengthUnit = nullptr;
    QSpinBox* seYarnNumber = nullptr;
    QCheckBox* cbSameUnit = nullptr;
    QPushButton* sbSameUnit = nullptr;
    std::array<QLabel*, 4> lbYarn{};
    std::array<QLabel*, 4> lbYarnUnit{};
    std::array<QPushButton*, 4> sbYarn{};
    QSpinBox* seCount = nullptr;
    QLabel* lbUnit = nullptr;
    QPushButton* sbCountUnit = nullptr;
    QPushButton* stTwist = nullptr;
    QSpinBox* seTPI = nullptr;
    QPushButton* lbTPI = nullptr;
    QCheckBox* cbHair = nullptr;
    QSpinBox* seHairLength = nullptr;
    QSpinBox* seHairDensity = nullptr;
    QPushButton* sbMake = nullptr;
    QPushButton* sbDyed = nullptr;
    QPushButton* sbGrid = nullptr;
    QPushButton* sbRepeat = nullptr;
    QPushButton* sbWindow = nullptr;
    QPushButton* sbWindowOff = nullptr;
    QPushButton* sbUndo = nullptr;
    QPushButton* sbMove = nullptr;
    QPushButton* sbCopy = nullptr;
    QPushButton* sbMeasure = nullptr;
    QPushButton* sbPrint = nullptr;
    QCheckBox* cbSuper = nullptr;
    QCheckBox* cbFancy = nullptr;
    QCheckBox* cbLF = nullptr;
    QPushButton* sbPenColor = nullptr;
    QPushButton* sbEraser = nullptr;
    QSpinBox* sePenWidth = nullptr;
    QGroupBox* gbMeasure = nullptr;
    QLabel* lbThick = nullptr;
    QLabel* lbOneRepeat = nullptr;
    QPushButton* sbFile = nullptr;
    TRuler* ruler = nullptr;
    TYarnPictureView* image = nullptr;
    QScrollBar* sbImageX = nullptr;
    QScrollBar* sbImageY = nullptr;
    TCvSelectImage* FullImage = nullptr;
    QScrollBar* sbFull = nullptr;
    TYarnRepeatStrip* RepeatImage = nullptr;

    // --- operations ---
    void makeClick();
    kentra::ReadStatus readDesign(const std::string& path);
    // The component dialog's result for row k.
    void applyComponent(int k, const kentra::TInfor& c);
    void yarnNumberChanged(int n);
    void totalCountTyped(int value);
    void twistTyped(int value);
    void setDyed(bool on);
    void setFancy(bool on);
    // The yarn table's chosen file and folder, by its mode button.
    void fileChosen(const std::string& fileName);
    void folderChosen(const std::string& folder);
    // Two clicks on the repeat strip (control x, overview scroll position at that moment).
    void repeatStripClick(int x);
    // Opens the repeat window on the last chosen stretch.
    void repeatClick();
    void printClick();
    // The pointer on the picture (control pixels).
    void imagePress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y);
    void imageMove(Qt::MouseButtons b, int x, int y);
    void imageRelease(int x, int y);
    Tool tool() const { return tool_; }
    void setTool(Tool t);
    // Everything shown follows the maker's pictures.
    void refreshView();
    void refreshControls();
    bool made() const { return maker.made; }
    // Shows the error-code message of a result (nothing for Ok).
    void report(kentra::ReadStatus r);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void applyTexts();
    void registerWithTable();
    void componentButton(int k);
    void unitButton(bool all);
    void saveDesignAs();
    void renameDesign(const std::string& fileName);
    std::string folder() const;
    QString text(int i, const char* fallback) const;
    void setPositionFromScroll();

    Tool tool_ = Tool::Pen;
    bool drawing_ = false;
    QPoint last_;
    std::optional<QPoint> windowCorner_;
    int measureY1_ = 0, measureY2_ = 0, measureX1_ = 0;
    bool eraserDown_ = false;
    uint32_t savedPen_ = 0xFFFFFF;
    QTimer* outlineTimer_ = nullptr;
    bool refreshing_ = false;
    std::optional<std::pair<int, int>> stripFirst_; // x and scroll position of the first click
};

// The strip under the overview on which a repeat stretch is chosen by two clicks.
class TYarnRepeatStrip : public QWidget {
    Q_OBJECT
public:
    explicit TYarnRepeatStrip(QWidget* parent);
    std::function<void(int x)> OnClick;
    std::function<int()> scrollPosition;
    void setAnchor(std::optional<std::pair<int, int>> a);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    std::optional<std::pair<int, int>> anchor_;
    int pointer_ = 0;
};

extern TYarnDesignForm* YarnDesignForm;

// The main menu's "Yarn Maker": creates and shows the window, or closes (and so destroys) the
// open one. True while a Yarn Maker is open afterwards.
bool toggleYarnMaker(QWidget* owner);
