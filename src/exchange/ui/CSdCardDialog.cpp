/*
 * Builds the SD-card export dialog and turns its controls into SdCardOptions for exportSdCard. The
 * constructor creates the controls, lays them out and fills the lists before connecting any
 * signal, so the setCurrentIndex calls in fillLists never reach onEditionChanged. After that, the
 * edition list decides which of the name field and job list is shown and which of folder name,
 * unit and precision are enabled. Browse fills the folder field, and Save reads options() at that
 * moment. The view pointer may be null, and the app reference must outlive the dialog.
 */
#include "exchange/ui/CSdCardDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/KestrelApp.h"
#include "uikit/FileChooser.h"
#include "views/KestrelView.h"

namespace kestrel {

CSdCardDialog::CSdCardDialog(CKestrelApp& app, CKestrelView* list, QWidget* parent)
    : QDialog(parent), m_app(app), m_list(list)
{
    setObjectName(QStringLiteral("sdCardDialog"));
    setWindowTitle(QStringLiteral("SD卡文件保存路径"));
    auto* grid = new QGridLayout(this);
    createControls();
    layOutControls(grid);
    fillLists();

    connect(m_edition, &QComboBox::currentIndexChanged, this, &CSdCardDialog::onEditionChanged);
    connect(m_browse, &QPushButton::clicked, this, &CSdCardDialog::OnBrowse);
    connect(m_save, &QPushButton::clicked, this, &CSdCardDialog::OnSave);
    // Cancel only closes; when the caller has set WA_DeleteOnClose, as openSdCardDialog does,
    // closing also deletes the dialog.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
}

/// The dialog's controls with their object names, in tab order.
void CSdCardDialog::createControls()
{
    m_edition = new QComboBox(this);
    m_edition->setObjectName(QStringLiteral("editionList"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("folderPath"));
    m_browse = new QPushButton(QStringLiteral("浏览"), this);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_subfolder = new QLineEdit(this);
    m_subfolder->setObjectName(QStringLiteral("folderName"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fileName"));
    m_job = new QComboBox(this);
    m_job->setObjectName(QStringLiteral("jobList"));
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("unitList"));
    m_precision = new QComboBox(this);
    m_precision->setObjectName(QStringLiteral("precisionList"));
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
}

/// One row per choice, labels on the left; save and cancel at the bottom right.
void CSdCardDialog::layOutControls(QGridLayout* grid)
{
    // r advances after the last widget of each row, giving rows 0 to 5 for the choices and row 6
    // for the buttons, which span all three columns.
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("仪器类型："), this), r, 0);
    grid->addWidget(m_edition, r++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("文件夹路径："), this), r, 0);
    grid->addWidget(m_folder, r, 1);
    grid->addWidget(m_browse, r++, 2);
    grid->addWidget(new QLabel(QStringLiteral("文件夹名："), this), r, 0);
    grid->addWidget(m_subfolder, r++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("文件名："), this), r, 0);
    // The typed name and the job list share one place; the edition shows one of them.
    auto* nameBox = new QHBoxLayout;
    nameBox->addWidget(m_name);
    nameBox->addWidget(m_job);
    grid->addLayout(nameBox, r++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("单位："), this), r, 0);
    grid->addWidget(m_unit, r++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("精度数："), this), r, 0);
    grid->addWidget(m_precision, r++, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, r, 0, 1, 3);

}

/// The lists' entries and the first display: the first edition, its job list shown,
/// unit and precision off.
void CSdCardDialog::fillLists()
{
    m_edition->addItems(sdCardEditionLabels());
    m_job->addItems(sdCardJobLabels());
    m_unit->addItems(sdCardUnitLabels());
    m_precision->addItems(sdCardPrecisionLabels());
    m_edition->setCurrentIndex(0);
    m_job->setCurrentIndex(0);
    m_unit->setCurrentIndex(0);
    m_precision->setCurrentIndex(0);
    m_unit->setEnabled(false);
    m_precision->setEnabled(false);
    m_name->hide();
    m_job->show();
}

void CSdCardDialog::onEditionChanged(int edition)
{
    // Each edition change first puts the coordinate table into view, but only when a view was
    // given.
    if (m_list)
        m_list->ShowKind(KIND_COORD);
    // Edition 0 shows the job list in place of the typed name; edition 2 disables the folder name
    // and is the only edition that enables unit and precision. For example, edition 1 shows the
    // name field, keeps the folder name enabled and leaves unit and precision disabled.
    m_job->setVisible(edition == 0);
    m_name->setVisible(edition != 0);
    m_subfolder->setEnabled(edition != 2);
    m_unit->setEnabled(edition == 2);
    m_precision->setEnabled(edition == 2);
}

void CSdCardDialog::OnBrowse()
{
    // An empty result, as when the chooser is cancelled, gives a warning and leaves the folder
    // text unchanged.
    const QString dir = fileChooser().existingDirectory(this, QStringLiteral("文件夹路径"));
    if (dir.isEmpty()) {
        m_app.sink().message(QStringLiteral("Can not select a file path!"), IMessageSink::Icon::Warning);
        return;
    }
    m_folder->setText(dir);
}

SdCardOptions CSdCardDialog::options() const
{
    SdCardOptions o;
    // currentIndex is -1 for an empty list; clamping makes every index in the options at least 0.
    o.edition = std::max(0, m_edition->currentIndex());
    o.folder = m_folder->text();
    o.subfolder = m_subfolder->text();
    o.job = std::max(0, m_job->currentIndex());
    o.name = m_name->text();
    o.unit = std::max(0, m_unit->currentIndex());
    o.precision = std::max(0, m_precision->currentIndex());
    // The clock is read on each call, so two calls can return different times.
    o.now = programNow();
    return o;
}

void CSdCardDialog::OnSave()
{
    // On failure the dialog stays open with the user's choices kept; messages go to the app's
    // sink.
    if (exportSdCard(m_app.db(), options(), m_app.sink()))
        close();
}

} // namespace kestrel
