#pragma once
// The yarn table: every yarn design file of a folder as a thumbnail with its figures. The Yarn
// Maker uses it for its file operations, the yarn list for importing a design.
#include "core/settings/string_table.h"
#include "core/yarn/yarn_design.h"

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QButtonGroup;
class TYarnTableGrid;

enum class YarnTableMode { Read, Save, SaveAs, Rename, Delete, DelFolder, NewFolder };

class TYarnTableForm : public QWidget {
    Q_OBJECT
public:
    explicit TYarnTableForm(QWidget* parent = nullptr);
    ~TYarnTableForm() override;

    kentra::TStringTable YarnTableTable;
    // The receivers of a chosen design file name and of a chosen folder.
    std::function<void(const std::string& fileName)> onChosenFile;
    std::function<void(const std::string& folder)> onChosenFolder;
    // Asks for a folder name (tests replace it); empty when cancelled.
    static std::function<QString(QWidget*, const QString& caption, const QString& prompt,
                                 const QString& text)>
        askText;

    const std::string& currentFolder() const { return folder_; }
    bool setFolder(const std::string& folder);
    // Re-reads the designs of the current folder.
    void refreshFolder();
    const std::vector<kentra::TYarnData>& designs() const { return designs_; }
    std::vector<std::string> fileNames() const;

    YarnTableMode mode() const { return mode_; }
    void setMode(YarnTableMode m);
    // The Yarn Maker's file panel: the mode buttons shown, "Read" down, Save and Save As only for
    // a made design.
    void showForMaker(bool madeDesign);
    // The yarn list's "Yarn Table": no mode buttons; shown when hidden, hidden when shown.
    void toggleForYarnList();
    bool modeButtonsShown() const;

    // What the pointer and the mouse do over design number i (-1 for none).
    void hoverDesign(int i);
    void chooseDesign(int i);
    void chooseFolderEntry(const QString& entry);
    const std::array<QLabel*, 8>& statusPanels() const { return status_; }
    TYarnTableGrid* grid() const { return grid_; }
    QListWidget* folderList() const { return folders_; }
    QPushButton* modeButton(YarnTableMode m) const { return buttons_[size_t(m)]; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void layoutGrid();
    void fillFolderList();
    void modeButtonClicked(YarnTableMode m);
    void writeSettings();
    QString text(int i) const;

    std::string folder_;
    std::vector<kentra::TYarnData> designs_;
    YarnTableMode mode_ = YarnTableMode::Read;
    QWidget* top_ = nullptr;
    QLabel* lbDirectory_ = nullptr;
    QListWidget* folders_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TYarnTableGrid* grid_ = nullptr;
    std::array<QPushButton*, 7> buttons_{};
    std::array<QLabel*, 8> status_{};
};

// The thumbnails: cells of 100 x 120 pixels.
class TYarnTableGrid : public QWidget {
    Q_OBJECT
public:
    explicit TYarnTableGrid(TYarnTableForm* form);
    int columns = 1, rows = 1;
    int designAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;

private:
    TYarnTableForm* form_;
};

extern TYarnTableForm* YarnTableForm;
