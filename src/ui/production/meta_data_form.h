#pragma once
// The property sheet: the fabric's production data (machine, date, department, speed and working
// time, test piece, cut length, remarks, logo) with the derived daily production.
#include "core/production/property_sheet.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TMetaDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TMetaDataForm(QWidget* parent = nullptr);
    ~TMetaDataForm() override;

    kentra::TStringTable MetaDataTable;

    QLineEdit* edFabricName = nullptr; // read-only
    QLineEdit* edFabricCode = nullptr;
    QLineEdit* edMachineName = nullptr;
    QLineEdit* edWeavingDate = nullptr;
    QLineEdit* edDepartment = nullptr;
    QLineEdit* edRPM = nullptr;
    QLineEdit* edHours = nullptr;
    QLineEdit* edEfficiency = nullptr;
    QLineEdit* edWidthCount = nullptr;
    QLineEdit* edDailyYards = nullptr; // read-only
    QLineEdit* edTestWidth = nullptr;
    QLineEdit* edTestHeight = nullptr;
    QLineEdit* edTestWeight = nullptr;
    QLineEdit* edCutYards = nullptr;
    QPlainTextEdit* mmRemarks = nullptr;
    QLabel* imLogo = nullptr;
    QPushButton* btBrowse = nullptr;
    QGroupBox* gbGreige = nullptr;
    QLineEdit* edGreigeWidth = nullptr;
    QLineEdit* edGreigeGauge = nullptr;
    QLineEdit* edGreigeCpc = nullptr;
    QGroupBox* gbFinished = nullptr;
    QLineEdit* edFinishedWidth = nullptr;
    QLineEdit* edFinishedWpi = nullptr;
    QLineEdit* edFinishedCpc = nullptr;

    // Read-only fields from the current design.
    void ShowFields();
    // Controls -> MetaData and MainData; false (with the conversion message shown and the field
    // focused) when a number cannot be read, and then nothing is stored.
    bool Store();
    // MetaData and MainData -> controls.
    void Load();
    // Picks a picture file and makes it the logo.
    void btBrowseClick();
    // The logo from a picture file; false when the file cannot be read as a picture (nothing
    // changes then).
    bool setLogoFromFile(const QString& path);
    void toggleWindow();

    // Chooses the picture file of Browse; tests set it. Empty answer: nothing chosen.
    static std::function<QString()> pictureChooser;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kentra::PropertySheetTexts editTexts() const;
    void showLogo();
    QLineEdit* fieldEdit(kentra::SheetField field) const;

    // Design texts as loaded, so an untouched field keeps its exact bytes.
    kentra::PropertySheetTexts loaded_;
};

extern TMetaDataForm* MetaDataForm;
