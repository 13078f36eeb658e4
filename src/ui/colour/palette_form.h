#pragma once
// The palette window: the working palette of 256 colour entries and the colour picker of every
// window. The chosen entry is edited on CMY and HLS panels or taken from a colour library.
#include "core/colour/palette.h"
#include "core/settings/string_table.h"
#include "ui/colour/clamp_spin_edit.h"

#include <QDialog>
#include <QImage>
#include <QSpinBox>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TColorChartForm;
class TColorLibraryForm;
class TDIB256Palette;
class TDTPColorLibraryForm;
class TNearestColourForm;
class TPFMForm;
class TUserColorLibForm;

namespace kentra {
struct ColourLibraries;
}

// A vertical gauge of the CMY panel, 140 pixels high: a press or drag at height y gives
// (140 - y) * 255 / 140.
class TCmyGauge : public QWidget {
public:
    static constexpr int kHeight = 140;
    TCmyGauge(QColor colour, QWidget* parent);
    int value() const { return value_; }
    void setValue(int v);
    std::function<void(int)> OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pointer(int y);
    QColor colour_;
    int value_ = 0;
};

// The 140 x 140 picture of the HLS panel: a hue ring of radii 56..70 around (70, 70) and inside it
// the lightness/saturation triangle of the current hue.
class THlsWheel : public QWidget {
public:
    static constexpr int kSize = 140;
    explicit THlsWheel(QWidget* parent);
    void setValues(int h, int l, int s);
    // What a press at p gives: true with the hue (ring) or lightness and saturation (inside).
    static bool hueAt(QPoint p, int& h);
    static bool lightSatAt(QPoint p, int& l, int& s);
    std::function<void(QPoint)> OnPointer;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage ring_, triangle_;
    int h_ = 0, l_ = 50, s_ = 100;
    int triangleHue_ = -1;
};

class TPaletteForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { mdNone = 0, mdCMY = 1, mdHLS = 2, mdLibrary = 3, mdChart = 5 };
    enum LibraryChoice {
        lcColorGuide = 0,
        lcPrinter = 1,
        lcCvStandard = 2,
        lcCvTextile = 3,
        lcUser = 4,
        lcDtp = 5,
        lcBook = 6,
    };
    static constexpr int kWidth = 248;
    static constexpr int kBaseHeight = 158;
    static constexpr int kCmyPanelHeight = 196;
    static constexpr int kHlsPanelHeight = 154;
    static constexpr int kLibraryPanelHeight = 309;
    static constexpr int kSpecialLibraryHeight = 270;

    // The libraries are not owned; nullptr leaves every library search empty.
    explicit TPaletteForm(const kentra::ColourLibraries* libraries, QWidget* parent = nullptr);
    ~TPaletteForm() override;

    kentra::TStringTable PaletteTable;
    // The working palette, shown in DIB256Palette.
    kentra::TPalette palette;
    const kentra::ColourLibraries* libraries = nullptr;

    TDIB256Palette* DIB256Palette = nullptr;
    QLabel* BGColor = nullptr;
    QLabel* FGColor = nullptr;
    QLabel* CursorColor = nullptr;
    QLabel* lbChoice = nullptr;   // choice index - 1
    QLabel* lbUseColor = nullptr; // useColor - 1
    QLabel* lbCursor = nullptr;   // cursor index - 1
    QToolButton* sbCMY = nullptr;
    QToolButton* sbHLS = nullptr;
    QToolButton* sbLibrary = nullptr;
    QToolButton* sbChart = nullptr;
    QToolButton* sbFile = nullptr;
    QToolButton* sbUndo = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QWidget* ExitBar = nullptr;

    // CMY panel.
    QWidget* pnCMY = nullptr;
    std::array<TCmyGauge*, 3> cmyGauge{};
    std::array<TClampSpinEdit*, 3> seCMY{};
    QLabel* cmyColor = nullptr;
    QLabel* cmyStartColor = nullptr;

    // HLS panel.
    QWidget* pnHLS = nullptr;
    THlsWheel* HLSImage = nullptr;
    TClampSpinEdit* seH = nullptr;
    TClampSpinEdit* seL = nullptr;
    TClampSpinEdit* seS = nullptr;
    QLabel* hlsColor = nullptr;
    QLabel* hlsStartColor = nullptr;

    // Library panel.
    QWidget* pnLibrary = nullptr;
    QButtonGroup* libraryButtons = nullptr;
    std::array<QPushButton*, 7> btLibrary{};
    QPushButton* btSpecialSearch = nullptr;
    QLineEdit* edCode = nullptr;
    QLabel* lbSwatch = nullptr;
    QPushButton* btLibraryOK = nullptr;
    QPushButton* btNearest = nullptr;
    QLineEdit* edLocation = nullptr;
    QToolButton* btBrowse = nullptr;
    QCheckBox* cbSubDirectory = nullptr;
    QPushButton* btDisplayLibrary = nullptr;
    QPushButton* btToLibrary = nullptr;
    QPushButton* btToPT = nullptr;
    QTabWidget* pcLibrary = nullptr;
    QLabel* lbFinder = nullptr;
    QRadioButton* rbSmall = nullptr;
    QRadioButton* rbLarge = nullptr;
    TClampSpinEdit* seStartPage = nullptr;
    TClampSpinEdit* sePages = nullptr;
    QPushButton* btPrint = nullptr;
    QWidget* pnSpecial = nullptr;
    QLineEdit* edSpecialCode = nullptr;
    QLabel* lbSpecialResult = nullptr;
    QLabel* lbSpecialSwatch = nullptr;
    QPushButton* btSpecialOK = nullptr;
    // Created by the first press of "DTP Color" or the book button; destroyed with this window.
    TDTPColorLibraryForm* DTPColorLibraryForm = nullptr;
    // Created by the first press of "Nearest"; destroyed with this window.
    TNearestColourForm* NearestColourForm = nullptr;

    int mode() const { return mode_; }
    int libraryChoice() const { return libraryChoice_; }
    bool specialSearchShown() const { return specialShown_; }
    const std::vector<std::pair<int, kentra::TColorData>>& undoList() const { return undo_; }

    // Shows the working palette in the grid; closes any open panel and resets the CMY values.
    void showPalette();
    // The colour picker: shows the window modally over caller and, after OK, gives the chosen
    // entry's colour (0x00BBGGRR). False when the window was closed without OK.
    // With preselect, the first grid entry holding the caller's colour starts as the chosen one.
    bool pickColour(QWidget* caller, uint32_t& colour, bool preselect = false);
    int choiceIndex() const;
    kentra::TColor foregroundColour() const;

    // Reads the palette file of the program's "color" folder, or builds the default palette.
    void loadStartPalette();
    // The default palette: system colours with black and white at the fixed places.
    static void defaultPalette(kentra::TPalette& palette);

    // Mode buttons: a second press of the open mode's button closes its panel.
    void sbModeClick(int mode);
    void closePanel();
    void sbUndoClick();
    // Stores an undo record of entry `index`.
    void storeUndo(int index);
    // Writes an entry into the chosen entry (undo record first) and refreshes what shows it.
    void putChosenEntry(const kentra::TColorData& entry);
    // Writes entries (index, entry), each after its own undo record.
    void putEntries(const std::vector<std::pair<int, kentra::TColorData>>& entries);
    // The working palette was replaced or merged into (palette file manager).
    void paletteReplaced();
    // The user colour grid's selection dropped on the palette grid at an entry.
    void dropUserColours(int entry, int top, int left, int bottom, int right);
    // The palette file manager, modally.
    void sbFileClick();
    // The palette file manager over the working palette, connected to this window.
    std::unique_ptr<TPFMForm> makeFileManager();

    // The library windows show the working palette and hand colours to it through their
    // signals. The ones created at start-up are connected once they exist; connecting again
    // changes nothing.
    void connectLibraryWindows();
    void connectLibraryWindow(TColorLibraryForm* form);
    void connectLibraryWindow(TColorChartForm* form);
    void connectLibraryWindow(TUserColorLibForm* form);
    void connectLibraryWindow(TDTPColorLibraryForm* form);

    // CMY and HLS panels; the values go through the same path as the edits.
    void setCMY(int c, int m, int y);
    void setHLS(int h, int l, int s);
    void cmyStartColorClick();
    void hlsStartColorClick();

    // Library panel.
    void selectLibrary(int choice);
    void edCodeChange();
    void btLibraryOKClick();
    void btSpecialSearchClick();
    // Shows the nearest colours window, following the chosen colour.
    void btNearestClick();
    void edSpecialCodeChange();
    void btSpecialOKClick();
    void btDisplayLibraryClick();
    // "To color in library" (CV libraries) and "to PT code" (PT libraries).
    void btToLibraryClick();
    void btToPTClick();
    void btPrintClick();
    // The Finder text for the chosen entry in the current library.
    void updateFinder();

    // The colour chart went out of sight.
    void chartClosed();

signals:
    // An entry of the working palette changed, -1 for all of them (the library and chart windows
    // repaint).
    void paletteChanged(int entry);
    // The chosen entry's colour as the boxes show it, after every change (also while a CMY or HLS
    // control is dragged).
    void chosenColourChanged(kentra::TColor colour);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the library windows children of the palette (where they are, shown as they were) and
    // returns each with its owner, for moveHelpers to give them back.
    std::vector<std::pair<QWidget*, QWidget*>> adoptHelpers();
    void moveHelpers(const std::vector<std::pair<QWidget*, QWidget*>>& owners, bool toPalette);
    // The user colour search starts from the library file last opened.
    void setUserLibraryLocation(const QString& path);
    void buildBase();
    void buildCMYPanel();
    void buildHLSPanel();
    void buildLibraryPanel();
    void placePanels();
    void choiceChanged();
    void refreshBoxes();
    // What the foreground box shows: the chosen entry, or the background below entry 2.
    kentra::TColor chosenColour() const;
    void refreshPanel();
    void cmyChanged();
    void hlsChanged();
    void writePanelColour(kentra::TColor colour);
    void setModeButtonFrames();
    void nearestInto(bool ptLibraries);
    QString text(int index) const;

    int mode_ = mdNone;
    int libraryChoice_ = lcColorGuide;
    bool specialShown_ = false;
    bool pending_ = false;  // the open panel has stored its undo record
    bool updating_ = false; // panel fields are being set from the entry
    int hue_ = 0;           // kept for colours without saturation
    kentra::TColor startColour_ = 0;
    std::vector<std::pair<int, kentra::TColorData>> undo_;
    // Last library search: printer (row, step, number, 1-based) or page and entry index.
    bool found_ = false;
    int foundPage_ = -1, foundEntry_ = -1;
    int foundRow_ = 0, foundStep_ = 0, foundNumber_ = 0;
    bool specialFound_ = false;
    int specialKind_ = 0, specialPage_ = -1, specialEntry_ = -1;
    kentra::TColorData userFound_; // the user colour found by the code search
};

extern TPaletteForm* PaletteForm;
