#pragma once
// A compact open/save dialog for design files: read a design, or save the current one with or
// without compression of its simulation picture. It works through the same three operations as
// the full file manager.
#include "core/settings/string_table.h"
#include "ui/files/file_manager_callbacks.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QPushButton;

class TDesignFileChooser : public QDialog {
    Q_OBJECT
public:
    TDesignFileChooser(kentra::ui::FileManagerCallbacks callbacks, QWidget* parent = nullptr,
                       const QString& suggestedName = QString());
    ~TDesignFileChooser() override;

    static constexpr const char* kFilter = "Tricot Files(*.trc)";

    QPushButton* btRead = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btExit = nullptr;
    QCheckBox* CompressCheckBox = nullptr;

    void btReadClick();
    void btSaveClick();

    // Saves under folder + name, the name completed to a design file name; an existing file
    // is replaced only after confirmation. Returns whether the design was handed to the save.
    bool saveUnder(const QString& folder, const QString& typedName);

    // Asks for a path instead of the file dialogs (tests): save = true for the save side.
    using PathPicker = std::function<QString(bool save, const QString& folder)>;
    static PathPicker pathPicker;

private:
    QString pickPath(bool save);

    kentra::ui::FileManagerCallbacks callbacks_;
    kentra::TStringTable table_;
    QString folder_;
    QString suggestedName_;
};
