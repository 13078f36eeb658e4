// The composition window, the property sheet and the cost window driven through their controls.
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "core/production/composition.h"
#include "core/production/cost_sheet.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/production/cost_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Fixture with two bars and two yarns, each bar threading one yarn, which gives the composition
// window exactly two yarn uses; the three forms are created with new and reached afterwards only
// through the globals YarnCompositionData_F, MetaDataForm and Cost_F, which TearDown deletes.
class ProductionWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
        Document& doc = Main->doc;
        doc.setBarCount(2);
        auto& layer = *doc.velLayer;
        // Yarn 0 keeps its settings; yarn 1 is a default yarn renamed and given material 3, so the
        // two rows can be told apart.
        layer.yarns.resize(2, createDefaultYarn());
        layer.yarns[1].name = CodePageText::fromBytes("Lycra");
        layer.yarns[1].material = 3;
        layer.bars[0].threading = {WaleState{0, 1, 1, 0}};
        layer.bars[1].threading = {WaleState{1, 1, 1, 0}};
        new TMetaDataForm(Main);
        new TYarnCompositionData_F(Main);
        new TCost_F(Main);
    }
    // The forms go before the main windows are destroyed; then the static chooser hooks are
    // cleared, because tests set them to lambdas that capture locals by reference and a later test
    // would otherwise call into a finished test's frame.
    void TearDown() override {
        delete Cost_F;
        delete YarnCompositionData_F;
        delete MetaDataForm;
        TMetaDataForm::pictureChooser = nullptr;
        TCost_F::costFileChooser = nullptr;
        // Guarded because Main may already be null when TearDown runs.
        if (Main) ui::destroyWindows();
    }
    // Types into the yarn grid's cell editor and presses Enter.
    void typeCell(int row, int column, const QString& text) {
        QTableWidget* g = YarnCompositionData_F->sgYarn;
        g->setCurrentCell(row, column);
        g->editItem(g->item(row, column));
        // The open editor is looked up as the index widget of the current cell; otherwise the
        // first QLineEdit child of the grid is taken.
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        if (!editor) editor = g->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Selecting everything first makes the typed text replace the cell's old value instead of
        // being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits the editor's text from its event queue.
        QApplication::processEvents();
    }
    // A cell that was never filled has no item, and reads as an empty string instead of
    // dereferencing null.
    static QString cell(QTableWidget* g, int row, int column) {
        const QTableWidgetItem* item = g->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_F(ProductionWindowsTest, MenuItemsAreEnabledAndShowTheWindows) {
    EXPECT_TRUE(Main->Property1->isEnabled());
    EXPECT_TRUE(Main->Composition1->isEnabled());
    EXPECT_TRUE(Main->TotalCost1->isEnabled());
    // The Composition item toggles: the first trigger shows the window, the second hides it.
    Main->Composition1->trigger();
    EXPECT_TRUE(YarnCompositionData_F->isVisible());
    Main->Composition1->trigger();
    EXPECT_FALSE(YarnCompositionData_F->isVisible());
    Main->Property1->trigger();
    EXPECT_TRUE(MetaDataForm->isVisible());
    Main->TotalCost1->trigger();
    EXPECT_TRUE(Cost_F->isVisible());
    // Each window takes its title from entry 0 of its own text table.
    EXPECT_EQ(YarnCompositionData_F->windowTitle(),
              ui::tableText(YarnCompositionData_F->CompositionTable, 0));
    EXPECT_EQ(MetaDataForm->windowTitle(), ui::tableText(MetaDataForm->MetaDataTable, 0));
    EXPECT_EQ(Cost_F->windowTitle(), ui::tableText(Cost_F->CostTable, 0));
}

TEST_F(ProductionWindowsTest, CompositionListsUsesAndTakesEnds) {
    TYarnCompositionData_F& f = *YarnCompositionData_F;
    f.show();
    QTableWidget* g = f.sgYarn;
    ASSERT_EQ(Main->doc.velLayer->yarnUses.size(), 2u);
    // Two rows for the two yarn uses plus ten further rows, 12 in all.
    EXPECT_EQ(g->rowCount(), 2 + 10);
    EXPECT_EQ(g->horizontalHeaderItem(5)->text(), ui::tableText(f.CompositionTable, 16));
    EXPECT_EQ(g->horizontalHeaderItem(9)->text(), QStringLiteral("mm/RACK"));
    EXPECT_EQ(cell(g, 0, 0), QStringLiteral("L1"));
    EXPECT_EQ(cell(g, 1, 1), QStringLiteral("B"));
    EXPECT_EQ(cell(g, 1, 2), QStringLiteral("Lycra"));
    EXPECT_EQ(cell(g, 0, 2), QStringLiteral("P/F 40/20 SD"));
    EXPECT_EQ(cell(g, 0, 9), QStringLiteral("1700"));

    // 50 ends per beam, 2 beams: 100 ends; the cursor walks 3 -> 4 -> 5.
    typeCell(0, 3, QStringLiteral("50"));
    EXPECT_EQ(g->currentColumn(), 4);
    typeCell(0, 4, QStringLiteral("2"));
    EXPECT_EQ(g->currentColumn(), 5);
    const YarnUse& u = Main->doc.velLayer->yarnUses[0];
    EXPECT_EQ(u.totalEnds, 100);
    EXPECT_EQ(cell(g, 0, 5), QStringLiteral("100"));
    EXPECT_EQ(cell(g, 0, 7), QStringLiteral("2.88")); // 6.477 m × 100 × 40 / 9000
    // Column 8 reads 100 here, while this is the only use with ends.
    EXPECT_EQ(cell(g, 0, 8), QStringLiteral("100"));
    EXPECT_EQ(cell(f.sgTotal, 0, 4), QStringLiteral("2.88"));
    // The second use has no ends yet, so its total shows a dash rather than 0.
    EXPECT_EQ(cell(f.sgTotal, 1, 4), QStringLiteral("-"));
    EXPECT_EQ(cell(f.sgTotal, 0, 0), ui::tableText(f.CompositionTable, 8));

    // Typing the total keeps the beams; the other use shares the weight.
    typeCell(0, 5, QStringLiteral("90"));
    typeCell(1, 5, QStringLiteral("90"));
    EXPECT_EQ(u.endsPerBeam, 50);
    EXPECT_EQ(u.totalEnds, 90);
    // Both uses now carry 90 ends, and yarn 1 differs from the default yarn only in name and
    // material, so each gets half and column 8 reads 50.
    EXPECT_EQ(cell(g, 0, 8), QStringLiteral("50"));

    // Not a number: refused with the conversion message, the cell shows the stored ends again.
    ScriptedAnswers answers;
    // ScriptedAnswers is set up before the bad entry, so the refusal's message box is recorded in
    // asked() instead of blocking the test.
    typeCell(0, 5, QStringLiteral("9x"));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].contains(QStringLiteral("9x")));
    EXPECT_EQ(cell(g, 0, 5), QStringLiteral("90"));

    // Only ends are typed: a click elsewhere lands on the total ends.
    g->setCurrentCell(1, 1);
    EXPECT_EQ(g->currentColumn(), 5);

    // A new yarn threaded on a bar appears at the next bar refresh.
    Main->doc.velLayer->bars[0].threading.push_back(WaleState{1, 1, 1, 0});
    // Only the threading is changed; the window's rows follow after barRefresh, which here yields
    // a third use.
    Main->barRefresh();
    EXPECT_EQ(g->rowCount(), 3 + 10);
    EXPECT_EQ(cell(g, 1, 1), QStringLiteral("B"));
    EXPECT_EQ(cell(g, 1, 0), QStringLiteral("L1"));
}

TEST_F(ProductionWindowsTest, PropertySheetStoresAndLoads) {
    TMetaDataForm& f = *MetaDataForm;
    // cpc is set before Load so the greige cpc edit can be checked against it.
    Main->doc.mainData.cpc = 20.28;
    Main->doc.mainData.fileName = "/tmp/designs/queens.trc";
    f.show();
    f.Load();
    // 24 hours and 85 efficiency are shown for an untouched record; the fabric name is the file
    // name's stem in upper case, queens.trc giving QUEENS.
    EXPECT_EQ(f.edHours->text(), QStringLiteral("24"));
    EXPECT_EQ(f.edEfficiency->text(), QStringLiteral("85"));
    EXPECT_EQ(f.edFabricName->text(), QStringLiteral("QUEENS"));
    EXPECT_EQ(f.edGreigeCpc->text(), QStringLiteral("20.28"));

    f.edRPM->setText(QString());
    QTest::keyClicks(f.edRPM, QStringLiteral("1770"));
    // Enter in the RPM edit writes rpm straight to the record and updates daily yards, both in the
    // record and in its edit, without a call to Store.
    QTest::keyClick(f.edRPM, Qt::Key_Return);
    EXPECT_EQ(Main->doc.metaData.rpm, 1770);
    EXPECT_EQ(Main->doc.metaData.dailyYards, 2337);
    EXPECT_EQ(f.edDailyYards->text(), QStringLiteral("2337"));

    // Enter in the test width goes on to the height.
    f.activateWindow();
    f.edTestWidth->setFocus();
    QTest::keyClick(f.edTestWidth, Qt::Key_Return);
    EXPECT_TRUE(f.edTestHeight->hasFocus() || QApplication::focusWidget() == nullptr);

    // Texts go to the record in the design's code page; the memo's first line becomes the note.
    f.edDepartment->setText(QStringLiteral("편직"));
    f.mmRemarks->setPlainText(QStringLiteral("line one\nline two"));
    // The memo's two lines are kept as one remarks entry joined by CR LF, while only its first
    // line goes to the design note.
    ASSERT_TRUE(f.Store());
    // The department text is checked as code-page bytes, not as UTF-8.
    EXPECT_EQ(Main->doc.metaData.department.bytes(), "\xc6\xed\xc1\xf7");
    EXPECT_EQ(Main->doc.mainData.note.bytes(), "line one");
    EXPECT_EQ(Main->doc.metaData.remarks,
              std::vector<CodePageText>{CodePageText::fromBytes("line one\r\nline two")});

    // A bad number is refused and nothing is stored.
    ScriptedAnswers answers;
    f.edHours->setText(QStringLiteral("all day"));
    f.edMachineName->setText(QStringLiteral("KS-4"));
    // Store checks before writing: the bad hours make it fail, so the machine name set alongside
    // stays empty in the record.
    EXPECT_FALSE(f.Store());
    EXPECT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(Main->doc.metaData.machineName.bytes(), "");

    // Loading a design shows its record.
    Main->doc.metaData.hours = 7.5;
    Main->doc.metaData.remarks = {CodePageText::fromBytes("a"), CodePageText::fromBytes("b")};
    // designOpened is what refreshes the sheet; remarks held as two entries come back as two memo
    // lines.
    emit Main->session().designOpened();
    EXPECT_EQ(f.edHours->text(), QStringLiteral("7.5"));
    EXPECT_EQ(f.mmRemarks->toPlainText(), QStringLiteral("a\nb"));
}

TEST_F(ProductionWindowsTest, PropertySheetLogo) {
    TMetaDataForm& f = *MetaDataForm;
    const fs::path dir = fs::path(scratchDir()) / "logo";
    fs::create_directories(dir);
    TCorvanBitmap pic;
    // A blank 600 by 300 picture at 24 bits per pixel, written out as BMP bytes for the chooser to
    // return.
    ASSERT_TRUE(pic.Create(600, 300, nullptr, 24));
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(encodeBmp(pic, bmp));
    const std::string good = (dir / "logo.bmp").string();
    const std::string bad = (dir / "logo.txt").string();
    FILE* out = std::fopen(good.c_str(), "wb");
    std::fwrite(bmp.data(), 1, bmp.size(), out);
    std::fclose(out);
    out = std::fopen(bad.c_str(), "wb");
    std::fputs("not a picture", out);
    std::fclose(out);

    // The chooser hook replaces the file dialog; TearDown clears it again.
    TMetaDataForm::pictureChooser = [&] { return QString::fromStdString(good); };
    QTest::mouseClick(f.btBrowse, Qt::LeftButton);
    // The logo is scaled keeping its 2:1 shape: 600×300 becomes 400×200.
    EXPECT_EQ(Main->doc.metaData.logoWidth(), 400);
    EXPECT_EQ(Main->doc.metaData.logoHeight(), 200);
    EXPECT_FALSE(f.imLogo->pixmap().isNull());
    const auto kept = Main->doc.metaData.logo;
    // A file of plain text is refused and the stored logo stays exactly as it was.
    EXPECT_FALSE(f.setLogoFromFile(QString::fromStdString(bad)));
    EXPECT_EQ(Main->doc.metaData.logo, kept);
    fs::remove_all(dir);
}

TEST_F(ProductionWindowsTest, CostWindowShowsTheSheetFiguresAsTheInputsChange) {
    TCost_F& f = *Cost_F;
    Main->doc.velLayer->yarns[0].costPerKg = 3000;
    Main->doc.cost.treatCost = 1000;
    f.show();
    // The expected figures come from a copy of the bar layer, so refreshYarnUses here does not
    // change the document the window reads.
    const CostSheet sheet = [] {
        VelLayer layer = *Main->doc.velLayer;
        refreshYarnUses(layer, Main->doc.guideBarData, Main->doc.mainData);
        const Document& d = Main->doc;
        return computeCostSheet(d.cost, layer.yarns, layer.yarnUses, d.mainData.cpc,
                                d.simulationData.fabricCpc, d.mainData.width, d.simulationData.fabricWidth,
                                d.mainData.gauge, d.simulationData.fabricWpi);
    }();
    // Guards against comparing figures that are all zero.
    ASSERT_GT(sheet.finishedPrice, 0);
    EXPECT_EQ(f.lbResultAmount[0]->text(), QString::fromStdString(groupedNumberText(sheet.yarnCost, 3)));
    EXPECT_EQ(f.lbResultAmount[3]->text(), QString::fromStdString(groupedNumberText(sheet.finishedPrice, 3)));
    // Entry 3 is the finished price, whose share is reported as 100%.
    EXPECT_EQ(f.lbResultShare[3]->text(), QStringLiteral("100%"));
    const QString before = f.lbResultAmount[3]->text();
    f.edTreatMargin->setText(QStringLiteral("50"));
    QTest::keyClick(f.edTreatMargin, Qt::Key_Return);
    // Enter in the treat margin recomputes the figures at once, with no button press.
    EXPECT_NE(f.lbResultAmount[3]->text(), before);
}

TEST_F(ProductionWindowsTest, CostWindowHeadsEveryResultColumnAndShowsWholeFigures) {
    TCost_F& f = *Cost_F;
    f.show();
    // Every result column has a header above its figures, the local currency's included.
    auto* grid = qobject_cast<QGridLayout*>(f.findChild<QGroupBox*>(QStringLiteral("gbResults"))->layout());
    ASSERT_TRUE(grid);
    // Row 0 of the results grid holds the headers for result columns 1 to 3.
    for (int col = 1; col <= 3; ++col) {
        QLayoutItem* head = grid->itemAtPosition(0, col);
        ASSERT_TRUE(head && qobject_cast<QLabel*>(head->widget())) << col;
        EXPECT_FALSE(qobject_cast<QLabel*>(head->widget())->text().isEmpty()) << col;
    }
    EXPECT_EQ(qobject_cast<QLabel*>(grid->itemAtPosition(0, 1)->widget())->text(),
              ui::tableText(ui::loadTable("Print_cost"), 45));
    // A large typed figure fits its edit whole: its first digit is not scrolled out of sight.
    std::vector<std::pair<QLineEdit*, QString>> numbers{{f.edCAPA, QStringLiteral("12345.678")},
                                                        {f.edRawLoss, QStringLiteral("12345.678")}};
    for (QLineEdit* e : {f.cedExchangeRate, f.cedCMT_Machine, f.cedTreatCost})
        numbers.emplace_back(e, QStringLiteral("123,456,789,012.00"));
    for (QLineEdit* e : f.ced) numbers.emplace_back(e, QStringLiteral("123,456,789,012.00"));
    for (const auto& [e, figure] : numbers) {
        e->setText(figure);
        // With the cursor at the end, text wider than the edit would scroll its first digits out
        // of sight, which is what the width check catches.
        e->setCursorPosition(e->text().size());
        QStyleOptionFrame option;
        option.initFrom(e);
        option.rect = e->rect();
        option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
        const QRect area = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
        const QMargins m = e->textMargins();
        // The room for text is the style's contents rectangle, less the edit's text margins and 2
        // pixels on each side.
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), area.width() - m.left() - m.right() - 2 * 2)
            << e->objectName().toStdString();
    }
}

TEST_F(ProductionWindowsTest, CostWindowEditsAndFiles) {
    TCost_F& f = *Cost_F;
    f.show();
    // Defaults of a fresh cost record; currency edits show grouping and two decimals.
    EXPECT_EQ(f.cedExchangeRate->text(), QStringLiteral("1,200.00"));
    EXPECT_EQ(f.edWorkDay->text(), QStringLiteral("23.5"));
    EXPECT_EQ(f.edCAPA->text(), QStringLiteral("1"));
    EXPECT_EQ(f.edRawLoss->text(), QStringLiteral("3"));

    auto enter = [](QLineEdit* e, const QString& text) {
        e->clear();
        // QTest types ASCII only; other texts go in through the edit's own input path.
        bool ascii = true;
        // One character above 127 sends the whole text through insert.
        for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(e, text);
        else
            e->insert(text);
        QTest::keyClick(e, Qt::Key_Return);
    };
    enter(f.edCAPA, QStringLiteral("500"));
    enter(f.ced[0], QStringLiteral("1,250,000"));
    enter(f.ed[0], QStringLiteral("인건비"));
    enter(f.edSpanTreatLoss, QStringLiteral("1.5"));
    const CostData& c = Main->doc.cost;
    EXPECT_EQ(c.capa, 500);
    EXPECT_EQ(c.costValues[0], 1250000);
    // Currency edits reformat on Enter: 1,250,000 is stored as 1250000 and shown again with two
    // decimals.
    EXPECT_EQ(f.ced[0]->text(), QStringLiteral("1,250,000.00"));
    // The cost name is stored as code-page bytes.
    EXPECT_EQ(c.costName(0).bytes(), "\xc0\xce\xb0\xc7\xba\xf1");
    EXPECT_EQ(c.spanTreatLoss, 1.5);

    ScriptedAnswers answers;
    enter(f.edMachineCount, QStringLiteral("two"));
    EXPECT_EQ(answers.asked().size(), 1);
    // A non-number is refused with one message, and the previous machine count, 1, stays.
    EXPECT_EQ(c.machineCount, 1);
    enter(f.edMachineCount, QString());
    EXPECT_EQ(answers.asked().size(), 1); // an empty edit is ignored

    // Save and Load through a cost file; Load replaces the record and the controls.
    const std::string path = (fs::path(scratchDir()) / "estimate.cst").string();
    // The chooser hook returns the scratch path for both Save and Load, whatever its bool
    // argument.
    TCost_F::costFileChooser = [&](bool) { return QString::fromStdString(path); };
    // setText without Enter leaves 1 in the record; Save reads the edits before writing.
    f.edMachineCount->setText(QStringLiteral("4"));
    QTest::mouseClick(f.btSave, Qt::LeftButton);
    // The file holds exactly one cost block.
    EXPECT_EQ(fs::file_size(path), CostData::kBlockSize);
    EXPECT_EQ(c.machineCount, 4); // Save takes what the edits show
    Main->doc.cost.reset();
    // c refers to the document's record, so it sees reset(); the edits show the defaults again
    // before Load.
    f.RefreshControls();
    EXPECT_EQ(f.edCAPA->text(), QStringLiteral("1"));
    QTest::mouseClick(f.btLoad, Qt::LeftButton);
    EXPECT_EQ(f.edCAPA->text(), QStringLiteral("500"));
    EXPECT_EQ(f.ed[0]->text(), QStringLiteral("인건비"));
    EXPECT_EQ(f.edMachineCount->text(), QStringLiteral("4"));

    // A file that cannot be read leaves the defaults and says so.
    TCost_F::costFileChooser = [&](bool) { return QString::fromStdString(path + ".missing"); };
    QTest::mouseClick(f.btLoad, Qt::LeftButton);
    // A failed Load leaves the reset record, capa 1, and adds one message.
    EXPECT_EQ(c.capa, 1);
    EXPECT_EQ(answers.asked().size(), 2);
    fs::remove(path);
}

} // namespace
