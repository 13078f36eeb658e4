// The print window driven through its controls, the preview window and the printed PDF.
#include "core/document/document.h"
#include "core/printing/print_settings.h"
#include "core/printing/sheet_builders.h"
#include "core/settings/environment_settings.h"
#include "platform/print_renderer.h"
#include "support/test_paths.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/printing/hidden_print_data_form.h"
#include "ui/printing/print_form.h"
#include "ui/production/cost_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

// Fixture for the print window: default settings, fresh windows and a design of 3 bars with a file
// name.
class PrintWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->doc.setBarCount(3);
        Main->doc.mainData.fileName = "/designs/sample.trc";
        // Never a modal preview in a test.
        THiddenPrintDataForm::previewRunner = [](QWidget*) {};
    }
    void TearDown() override {
        // Both hooks are statics, so they are cleared to keep a case's lambdas out of the next
        // one.
        THiddenPrintDataForm::pdfFileChooser = nullptr;
        THiddenPrintDataForm::previewRunner = nullptr;
        ui::destroyWindows();
    }
    // On the indicator: a radio button takes clicks only on its indicator and text.
    static void click(QAbstractButton* b) {
        // The point lies 8 pixels from the left edge at half the height, on the indicator.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    }
    static QString shotsDir() {
        // Screenshots are taken only when this variable is set and not empty.
        const char* f = std::getenv("KENTRA_SHOTS_DIR");
        return f && *f ? QString::fromLocal8Bit(f) : QString();
    }
};

TEST_F(PrintWindowTest, EnablingRulesFollowStyleAndData) {
    TPrintForm form(Main);
    form.show();
    click(form.rbMode[0]);
    EXPECT_FALSE(form.rgData->isEnabled());
    EXPECT_FALSE(form.gbOption->isEnabled());
    click(form.rbMode[2]);
    EXPECT_TRUE(form.rgData->isEnabled());
    click(form.rbData[2]);
    EXPECT_TRUE(form.gbOption->isEnabled());
    // Of the six option buttons from index 2, only the first three are enabled, one for each of
    // the design's 3 bars.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(form.rbOption[size_t(k + 2)]->isEnabled(), k < 3) << k;
    click(form.rbOption[3]);
    // Style 1 disables both groups whatever they held.
    click(form.rbMode[1]);
    EXPECT_FALSE(form.rgData->isEnabled());
    EXPECT_FALSE(form.gbOption->isEnabled());
    EXPECT_TRUE(form.lbPrinter->text().startsWith(QStringLiteral("Printer : ")));
}

TEST_F(PrintWindowTest, SettingsOutliveTheWindow) {
    {
        TPrintForm form(Main);
        form.show();
        click(form.rbMode[2]);
        click(form.rbData[2]);
        click(form.rbChain[1]);
        // Index 4 is bar 3 and is stored as option 5, as read back below.
        click(form.rbOption[4]); // bar number 3
    }
    // Read after the form is destroyed, from the program directory's environment file.
    const PrintSettings s =
        readPrintSettings(openSettingsFile(ui::app().programDir, settings::kEnvironmentIni));
    EXPECT_EQ(s.style, 2);
    EXPECT_EQ(s.data, 2);
    EXPECT_EQ(s.chain, 1);
    EXPECT_EQ(s.option, 5);
    {
        TPrintForm form(Main);
        EXPECT_TRUE(form.rbOption[4]->isChecked());
        EXPECT_TRUE(form.rbChain[1]->isChecked());
    }
    // With fewer bars than the remembered bar number, no option button is set.
    Main->doc.setBarCount(2);
    TPrintForm form(Main);
    form.show();
    // The remembered bar 3 does not exist in a 2-bar design, so no option button is checked.
    for (QRadioButton* b : form.rbOption) EXPECT_FALSE(b->isChecked());
    ScriptedAnswers answers;
    answers.push(QMessageBox::Ok);
    // Preview without an option set asks message 76; the pushed Ok answers it.
    click(form.btPreview);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0], ui::messageText(76));
}

TEST_F(PrintWindowTest, CourseDataIsOfferedInElModeOnly) {
    {
        TPrintForm form(Main);
        form.show();
        click(form.rbMode[2]);
        // Course data and its print group are enabled only when the design's chart settings are in
        // EL mode.
        EXPECT_FALSE(form.rbData[5]->isEnabled());
        EXPECT_FALSE(form.gbCoursePrint->isEnabled());
    }
    {
        Main->doc.chartSettings.elMode = 1;
        TPrintForm inEl(Main);
        inEl.show();
        EXPECT_TRUE(inEl.rbData[5]->isEnabled());
        EXPECT_TRUE(inEl.gbCoursePrint->isEnabled());
        click(inEl.rbData[5]);
    }
    // Remembered from a design in EL mode, it is not kept for one without.
    Main->doc.chartSettings.elMode = 0;
    TPrintForm form(Main);
    form.show();
    EXPECT_FALSE(form.rbData[5]->isChecked());
    EXPECT_TRUE(form.rbData[0]->isChecked());
}

TEST_F(PrintWindowTest, OkWritesThePrintoutAndPreviewShowsIt) {
    // With a real printer, OK would print instead of saving a PDF.
    if (THiddenPrintDataForm::printerInstalled()) GTEST_SKIP() << "a printer is installed: OK would print";
    Main->openDesign(examplesDir() + "/six_bar.trc");
    const QString pdf = QString::fromStdString(scratchDir()) + QStringLiteral("/sheet.pdf");
    QFile::remove(pdf);
    THiddenPrintDataForm::pdfFileChooser = [&](QWidget*, const QString& suggested) {
        // The suggested file name comes from the opened design's name in capitals with a pdf
        // extension.
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("SIX_BAR.pdf")));
        return pdf;
    };
    const QString shots = shotsDir();
    int previews = 0;
    THiddenPrintDataForm::previewRunner = [&](QWidget* w) {
        ++previews;
        if (!shots.isEmpty())
            shoot(w, shots, previews == 1 ? "printing_preview.png" : "printing_cost_preview.png");
    };
    TPrintForm form(Main);
    form.show();
    click(form.rbMode[0]);
    // With no printer the printer label ends with the PDF choice.
    EXPECT_TRUE(form.lbPrinter->text().endsWith(QStringLiteral("Save as PDF")));
    if (!shots.isEmpty()) shoot(&form, shots, "printing_window.png");
    click(form.btPreview);
    EXPECT_EQ(previews, 1);
    // The form stays enabled after a preview returns.
    EXPECT_TRUE(form.isEnabled());
    click(form.btOK);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every PDF file starts with these five bytes.
    EXPECT_TRUE(f.read(5) == "%PDF-");

    // The cost window's printed sheet goes through the same preview.
    ASSERT_TRUE(Cost_F);
    // The cost window's print button must count as the second preview.
    click(Cost_F->btPrint);
    EXPECT_EQ(previews, 2);
}

TEST_F(PrintWindowTest, CostSheetCellsHoldTheirTextsAtFullSize) {
    // Figures of a working mill: the renderer sets nothing smaller than the sheet asks for.
    Document& d = Main->doc;
    d.cost.capa = 1250;
    d.cost.machineCount = 12;
    d.cost.cmtPerMachine = 1500000;
    QImage device(1, 1, QImage::Format_RGB32);
    // 3780 dots per meter is about 96 dots per inch, so one report pixel is one device pixel.
    device.setDotsPerMeterX(3780); // 96 dots per inch: report pixels one to one
    device.setDotsPerMeterY(3780);
    for (const char* language : {"English", "Korean"}) {
        PrintTables tables;
        tables.load(ui::app().programDir, language);
        const Printout p = buildCostSheetPrintout(d, tables, "2026.12.14");
        bool beside = false;
        for (const PageBox& b : p.pages[0].boxes) {
            // The cost rows: labels, the texts beside them and the figures.
            if (b.kind != BoxKind::Text || b.y < 300 || b.text.empty()) continue;
            QFont f = printFont(b.style.face, b.style.bold);
            // Pixels become points at 72 / 96: a 16-pixel style is 12 points.
            f.setPointSizeF(b.style.pixelSize * 72.0 / 96.0);
            for (const QString& line : QString::fromStdString(b.text).split(QLatin1Char('\n')))
                EXPECT_LE(QFontMetricsF(f, &device).horizontalAdvance(line), b.w)
                    << language << ": " << b.text;
            // At least one checked box must hold the CAPA label, so the filter cannot pass by
            // matching nothing.
            beside |= b.text.find("CAPA") != std::string::npos;
        }
        EXPECT_TRUE(beside) << language;
    }
}

} // namespace
