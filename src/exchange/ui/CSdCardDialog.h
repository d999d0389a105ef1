#pragma once
#include <QDialog>

#include "exchange/SdCardExport.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace kestrel {

class CKestrelApp;
class CKestrelView;

/// "SD卡文件保存路径": edition, folder, name, unit and precision of an SD-card job;
/// Save writes the job of every point of the coordinate table.
class CSdCardDialog : public QDialog {
    Q_OBJECT
public:
    CSdCardDialog(CKestrelApp& app, CKestrelView* list, QWidget* parent = nullptr);

    /// The choices as they stand (the clock read now).
    SdCardOptions options() const;

    QComboBox* editionList() const { return m_edition; }
    QLineEdit* folderPath() const { return m_folder; }
    QLineEdit* folderName() const { return m_subfolder; }
    QLineEdit* fileName() const { return m_name; }
    QComboBox* jobList() const { return m_job; }
    QComboBox* unitList() const { return m_unit; }
    QComboBox* precisionList() const { return m_precision; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* saveButton() const { return m_save; }

    void OnBrowse();
    void OnSave();

private:
    void createControls();
    void layOutControls(QGridLayout* grid);
    void fillLists();
    void onEditionChanged(int edition);
    CKestrelApp& m_app;
    CKestrelView* m_list;
    QComboBox* m_edition;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QLineEdit* m_subfolder;
    QLineEdit* m_name;
    QComboBox* m_job;
    QComboBox* m_unit;
    QComboBox* m_precision;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

} // namespace kestrel
