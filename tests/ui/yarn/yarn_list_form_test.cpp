// The yarn list driven through its edit, grid clicks, menus and an injected file chooser and
// colour picker.
#include "core/document/design_file.h"
#include "core/yarn/yarn_file.h"
#include "core/yarn/yarn_list.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/ui_test_env.h"
#include "ui/yarn/yarn_list_form.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

class YarnListFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
        if (!YarnListForm) own_ = new TYarnListForm(Main);
        form = YarnListForm;
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        TYarnListForm::yarnFileChooser = nullptr;
        TYarnListForm::colourPicker = nullptr;
        delete own_;
        if (Main) ui::destroyWindows();
    }
    std::vector<Yarn>& yarns() { return Main->doc.velLayer->yarns; }
    QTableView* grid() { return form->YarnListStringGrid; }
    QString cell(int row, int column) {
        return grid()->model()->index(row - 1, column - 1).data().toString();
    }
    void click(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        const QRect r = grid()->visualRect(grid()->model()->index(row - 1, column - 1));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(grid()->viewport(), button, {}, r.center());
    }
    // Moves the cursor with the arrow keys of the edit, from the top-left cell.
    void goTo(int row, int column) {
        form->setCurrentCell(1, 1);
        for (int i = 1; i < row; ++i) QTest::keyClick(form->edInput, Qt::Key_Down);
        for (int i = 1; i < column; ++i) QTest::keyClick(form->edInput, Qt::Key_Right);
    }
    void type(const QString& text) {
        QTest::keyClicks(form->edInput, text);
        QTest::keyClick(form->edInput, Qt::Key_Return);
    }
    std::string scratchFile(const char* name) { return (fs::path(scratchDir()) / name).string(); }

    TYarnListForm* form = nullptr;
    TYarnListForm* own_ = nullptr;
};

// Texts an opened design keeps in the Korean code page show decoded in the windows.
TEST_F(YarnListFormTest, AnOpenedKoreanDesignShowsItsTextsDecoded) {
    Document doc;
    doc.startUp(MachineDefaults{});
    doc.velLayer->yarns[0].name = CodePageText::fromUtf8("나일론 원사");
    doc.velLayer->yarns[0].maker = CodePageText::fromUtf8("서울 섬유");
    doc.guideBarData.inOutDescription[0] = CodePageText::fromUtf8("전체 실 걸기");
    const std::string path = scratchDir() + "/korean_texts.trc";
    ASSERT_TRUE(saveDesign(path, doc, 2));

    Main->openDesign(path);
    QApplication::processEvents();
    ASSERT_EQ(yarns()[0].name.bytes(), CodePageText::fromUtf8("나일론 원사").bytes());
    EXPECT_EQ(cell(1, kYlName), QString::fromUtf8("나일론 원사"));
    EXPECT_EQ(cell(1, kYlMaker), QString::fromUtf8("서울 섬유"));
    Main->doc.currentBar = 0;
    GuideBar_F->RefreshBarControls();
    EXPECT_EQ(GuideBar_F->edInOutDescription->text(), QString::fromUtf8("전체 실 걸기"));
}

TEST_F(YarnListFormTest, CommandsToggleTheWindowAndANewDesignShowsYarnA) {
    ASSERT_TRUE(Main->Yarn1->isEnabled());
    ASSERT_TRUE(GuideBar_F->btYarnList->isEnabled());
    Main->Yarn1->trigger();
    EXPECT_FALSE(form->isVisible());
    GuideBar_F->btYarnList->click();
    EXPECT_TRUE(form->isVisible());
    // The yarn table comes with the Yarn Maker.
    EXPECT_TRUE(form->pmLoadyan->isEnabled());
    EXPECT_TRUE(form->sbYarnTable->isEnabled());

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Yarn List"));
    EXPECT_EQ(grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(grid()->model()->headerData(13, Qt::Horizontal).toString(), QStringLiteral("Preview"));
    EXPECT_EQ(grid()->model()->rowCount(), 29);
    const QStringList row = {"",    "",    "",  "40", "20",   "0-0-0", "100%",
                             "0.3", "0.3", "P", "SD", "0.00", "",      ""};
    for (int c = 1; c < kYarnListColumns; ++c) EXPECT_EQ(cell(1, c), row[c - 1]) << c;
    EXPECT_EQ(grid()->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("B"));
    EXPECT_EQ(grid()->model()->index(0, kYlCost - 1).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Price per kilogram"));
}

TEST_F(YarnListFormTest, TypingAppliesPerColumnAndMovesDown) {
    const struct {
        int column;
        const char* text;
        const char* shown;
    } cases[] = {
        {kYlName, "Nylon", "Nylon"},     {kYlCode, "N-70", "N-70"},
        {kYlMaker, "Kore", "Kore"},      {kYlCount, "70.456", "70.46"},
        {kYlFilaments, "0", "1"},        {kYlContraction, "150", "150%"},
        {kYlReflectance, "2", "1"},      {kYlTransmittance, "0.25", "0.25"},
        {kYlMaterial, "WOOL", "WOOL"},   {kYlOptical, "MATT", "MATT"},
        {kYlCost, "1234.5", "1,234.50"}, {kYlDate, "2024.05.01", "2024.05.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        goTo(1, c.column);
        type(QString::fromLatin1(c.text));
        EXPECT_EQ(cell(1, c.column), QString::fromLatin1(c.shown));
        EXPECT_TRUE(form->edInput->text().isEmpty());
        EXPECT_EQ(form->currentRow(), 2);
        EXPECT_EQ(form->currentCol(), c.column);
    }
    EXPECT_EQ(yarns().size(), 1u);
    EXPECT_DOUBLE_EQ(yarns()[0].contraction, -1.0 / 3.0);

    // A Korean name is kept in the design code page and shown as typed.
    goTo(1, kYlName);
    form->edInput->setText(QString::fromUtf8("원사"));
    QTest::keyClick(form->edInput, Qt::Key_Return);
    EXPECT_EQ(yarns()[0].name.bytes(), std::string("\xbf\xf8\xbb\xe7"));
    EXPECT_EQ(cell(1, kYlName), QString::fromUtf8("원사"));

    // Not a number: the platform's message, nothing changes, the text stays for correcting.
    ScriptedAnswers answers;
    goTo(1, kYlFilaments);
    type(QStringLiteral("many"));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0], QStringLiteral("'many' is not a valid integer value"));
    EXPECT_EQ(form->edInput->text(), QStringLiteral("many"));
    EXPECT_EQ(form->currentRow(), 1);
    EXPECT_EQ(cell(1, kYlFilaments), QStringLiteral("1"));

    // An empty code changes nothing and the cursor stays.
    form->edInput->clear();
    goTo(1, kYlCode);
    type(QString());
    EXPECT_EQ(form->currentRow(), 1);
    EXPECT_EQ(cell(1, kYlCode), QStringLiteral("N-70"));
}

TEST_F(YarnListFormTest, ArrowKeysStayInsideTheYarnCells) {
    form->setCurrentCell(1, 1);
    QTest::keyClick(form->edInput, Qt::Key_Left);
    QTest::keyClick(form->edInput, Qt::Key_Up);
    EXPECT_EQ(form->currentRow(), 1);
    EXPECT_EQ(form->currentCol(), 1);
    for (int i = 0; i < 20; ++i) QTest::keyClick(form->edInput, Qt::Key_Right);
    EXPECT_EQ(form->currentCol(), kYlPreview);
    form->setCurrentCell(29, 3);
    QTest::keyClick(form->edInput, Qt::Key_Down);
    EXPECT_EQ(form->currentRow(), 29);
    // Enter on the last row keeps the cursor there.
    type(QStringLiteral("X"));
    EXPECT_EQ(form->currentRow(), 29);
    EXPECT_EQ(yarns().size(), 2u);
}

TEST_F(YarnListFormTest, SelectedRowsPastTheEndAppendYarns) {
    yarns().resize(2, createDefaultYarn());
    form->refreshGrid();
    form->selectRows(2, 3, kYlCode);
    type(QStringLiteral("C7"));
    ASSERT_EQ(yarns().size(), 3u);
    EXPECT_EQ(cell(2, kYlCode), QStringLiteral("C7"));
    EXPECT_EQ(cell(3, kYlCode), QStringLiteral("C7"));
    EXPECT_EQ(cell(1, kYlCode), QString());
    EXPECT_EQ(form->currentRow(), 3);

    // Past 20 yarns the grid keeps ten empty rows below them.
    form->selectRows(4, 25, kYlCount);
    type(QStringLiteral("30"));
    EXPECT_EQ(yarns().size(), 25u);
    EXPECT_EQ(grid()->model()->rowCount(), 34);
}

TEST_F(YarnListFormTest, ClicksAndMenusSetMaterialAndOpticalProperty) {
    // A left click opens the column's list under the cell and changes nothing by itself; the item
    // clicked is what the cell then holds, the same as typing its name.
    click(1, kYlMaterial);
    EXPECT_TRUE(form->PopupMenuStringGridMaterial->isVisible());
    EXPECT_EQ(cell(1, kYlMaterial), QStringLiteral("P"));
    EXPECT_EQ(form->clickedRow, 1);
    EXPECT_EQ(form->clickedCol, kYlMaterial);
    form->PopupMenuStringGridMaterial->findChild<QAction*>(QStringLiteral("pmymNY"))->trigger();
    form->PopupMenuStringGridMaterial->hide();
    EXPECT_EQ(cell(1, kYlMaterial), QStringLiteral("N"));
    EXPECT_EQ(yarns()[0].material, 1);
    goTo(1, kYlMaterial);
    type(QStringLiteral("N"));
    EXPECT_EQ(yarns()[0].material, 1);
    EXPECT_EQ(yarns()[0].customMaterial.bytes(), "");
    click(1, kYlOptical);
    EXPECT_TRUE(form->PopupMenuStringGridOpticalProperty->isVisible());
    EXPECT_EQ(cell(1, kYlOptical), QStringLiteral("SD"));
    form->PopupMenuStringGridOpticalProperty->hide();
    // On the row right after the last yarn the list offers the new yarn's value; far below, nothing.
    click(2, kYlMaterial);
    EXPECT_TRUE(form->PopupMenuStringGridMaterial->isVisible());
    form->PopupMenuStringGridMaterial->findChild<QAction*>(QStringLiteral("pmymSPANDEX"))->trigger();
    form->PopupMenuStringGridMaterial->hide();
    ASSERT_EQ(yarns().size(), 2u);
    EXPECT_EQ(cell(2, kYlMaterial), QStringLiteral("SPANDEX"));
    click(4, kYlOptical);
    EXPECT_FALSE(form->PopupMenuStringGridOpticalProperty->isVisible());
    EXPECT_EQ(yarns().size(), 2u);

    // The right button offers the menu of the column under the pointer.
    const struct {
        int column;
        QMenu* menu;
    } menus[] = {{kYlMaterial, form->PopupMenuStringGridMaterial},
                 {kYlOptical, form->PopupMenuStringGridOpticalProperty},
                 {kYlCount, form->PopupMenuStringGrid}};
    for (const auto& m : menus) {
        const QPoint at = grid()->visualRect(grid()->model()->index(0, m.column - 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid()->viewport(), &event);
        EXPECT_TRUE(m.menu->isVisible()) << m.column;
        m.menu->hide();
    }

    // Menu items act on the current row.
    form->setCurrentCell(2, kYlMaterial);
    form->PopupMenuStringGridMaterial->findChild<QAction*>(QStringLiteral("pmymCOTTON"))->trigger();
    EXPECT_EQ(cell(2, kYlMaterial), QStringLiteral("COTTON"));
    form->setCurrentCell(3, kYlOptical);
    form->PopupMenuStringGridOpticalProperty->findChild<QAction*>(QStringLiteral("pmypAMT"))->trigger();
    ASSERT_EQ(yarns().size(), 3u);
    EXPECT_EQ(cell(3, kYlOptical), QStringLiteral("AMT"));
    form->setCurrentCell(5, kYlOptical);
    form->pmypDirectInput->trigger();
    EXPECT_EQ(yarns().size(), 3u);
    EXPECT_EQ(form->pmymDirectInput->text(), QStringLiteral("Direct Input"));
}

TEST_F(YarnListFormTest, AddAndDeleteKeepTheThreadingValid) {
    auto& layer = *Main->doc.velLayer;
    layer.yarns.resize(5, createDefaultYarn());
    for (int i = 0; i < 5; ++i)
        layer.yarns[size_t(i)].name = CodePageText::fromBytes(std::string(1, char('A' + i)));
    layer.bars[0].threading = {WaleState{3, 1, 1, 0}, WaleState{4, 1, 1, 0}};
    layer.bars[0].expandThreading();
    form->refreshGrid();

    // Delete C: D and E move up, the run on E (index 4) falls back to A.
    click(3, kYlName);
    form->pmDelete->trigger();
    EXPECT_EQ(cell(3, kYlName), QStringLiteral("D"));
    EXPECT_EQ(layer.yarns.size(), 4u);
    EXPECT_EQ(layer.bars[0].threading[0].yarnIndex, 3);
    EXPECT_EQ(layer.bars[0].threading[1].yarnIndex, 0);
    // The yarn uses follow the threading at once.
    for (const YarnUse& u : layer.yarnUses) EXPECT_LT(u.yarnIndex, 4);

    // Rows 1..2 selected: only B goes.
    form->selectRows(1, 2, kYlName);
    form->pmDelete->trigger();
    EXPECT_EQ(cell(1, kYlName), QStringLiteral("A"));
    EXPECT_EQ(cell(2, kYlName), QStringLiteral("D"));

    // Add before the pressed row, or at the end from an empty row.
    click(2, kYlCode);
    form->pmAdd->trigger();
    EXPECT_EQ(cell(2, kYlName), QString());
    EXPECT_EQ(cell(3, kYlName), QStringLiteral("D"));
    click(9, kYlCode);
    form->pmAdd->trigger();
    EXPECT_EQ(layer.yarns.size(), 5u);
    EXPECT_EQ(cell(5, kYlCount), QStringLiteral("40"));
}

TEST_F(YarnListFormTest, SaveAndLoadYarnFiles) {
    ScriptedAnswers answers;
    const std::string path = scratchFile("nylon.yn");
    QString chosen = QString::fromStdString(path);
    bool askedSave = false;
    TYarnListForm::yarnFileChooser = [&](bool save) {
        askedSave = save;
        return chosen;
    };
    yarns()[0].name = CodePageText::fromBytes("Nylon");
    yarns()[0].count = 70;
    form->refreshGrid();

    // Saving from an empty row only tells the user.
    click(3, kYlName);
    form->pmSave->trigger();
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0], QStringLiteral("There is no yarn in this row to save."));
    EXPECT_FALSE(fs::exists(path));

    click(1, kYlName);
    form->pmSave->trigger();
    EXPECT_TRUE(askedSave);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(readWholeFile(path, bytes), ReadStatus::Ok);
    EXPECT_EQ(bytes, encodeYarnFile(yarns()[0]));

    // Loading into an empty row appends the yarn; the preview names it.
    click(4, kYlName);
    form->pmLoad->trigger();
    EXPECT_FALSE(askedSave);
    ASSERT_EQ(yarns().size(), 2u);
    EXPECT_EQ(cell(2, kYlName), QStringLiteral("Nylon"));
    EXPECT_EQ(cell(2, kYlCount), QStringLiteral("70"));
    form->showFilePreview(chosen);
    EXPECT_EQ(form->lbSpec->text(), QStringLiteral("NAME:Nylon   CODE:   MAKER:   P/F 70/20 SD"));

    // A damaged file changes nothing and says so.
    const std::string damaged = scratchFile("damaged.yn");
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 30);
    ASSERT_EQ(saveFileAtomic(damaged, cut), ReadStatus::Ok);
    chosen = QString::fromStdString(damaged);
    click(1, kYlName);
    form->pmLoad->trigger();
    EXPECT_EQ(yarns().size(), 2u);
    EXPECT_EQ(answers.asked().size(), 2);
    form->showFilePreview(chosen);
    EXPECT_EQ(form->lbSpec->text(), QStringLiteral("NAME:   CODE:   MAKER:   P/F 40/20 SD"));

    // A cancelled chooser does nothing.
    chosen.clear();
    form->pmLoad->trigger();
    EXPECT_EQ(yarns().size(), 2u);
}

TEST_F(YarnListFormTest, ColourCellOpensThePicker) {
    int calls = 0;
    uint32_t offered = 0;
    bool accept = true;
    TYarnListForm::colourPicker = [&](QWidget*, uint32_t& colour) {
        ++calls;
        offered = colour;
        colour = 0x3366CC;
        return accept;
    };
    yarns()[0].color = 0x112233;
    click(1, kYlColor);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(offered, 0x112233u);
    EXPECT_EQ(yarns()[0].color, 0x3366CC);
    EXPECT_EQ(cell(1, kYlColor), QStringLiteral("51-153-204"));
    // The row after the last yarn: a new yarn in the picked colour, unless cancelled.
    accept = false;
    click(2, kYlColor);
    EXPECT_EQ(yarns().size(), 1u);
    accept = true;
    click(2, kYlColor);
    ASSERT_EQ(yarns().size(), 2u);
    EXPECT_EQ(yarns()[1].color, 0x3366CC);
    // Rows further down and yarns carrying a picture do not open it.
    click(5, kYlColor);
    yarns()[1].hasImage = 1;
    click(2, kYlColor);
    EXPECT_EQ(calls, 3);
}

} // namespace
