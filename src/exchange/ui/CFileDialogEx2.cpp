/*
 * Builds the export save dialog: a non-native save-as dialog whose name filters set the default
 * extension, and a group box with a separator list and a layout list appended under the dialog's
 * own grid. Each list's current index is copied into m_separator or m_layout through its signal,
 * so the getters report the last choice. path() gives the first selected file, or an empty string
 * when there is none.
 */
#include "exchange/ui/CFileDialogEx2.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "exchange/TextExport.h"

namespace kestrel {

CFileDialogEx2::CFileDialogEx2(int kind, QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("保存文件"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Choosing an existing file brings no overwrite prompt from this dialog.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // Filters and suffixes are paired by position, so the third filter goes with "csv".
    const QStringList filters = {QStringLiteral("Text Files(*.txt) (*.txt)"), QStringLiteral("Data Files(*.dat) (*.dat)"),
                                 QStringLiteral("Excel Files(*.csv) (*.csv)"), QStringLiteral("New Files(*.ncn) (*.ncn)")};
    const QStringList suffixes = {QStringLiteral("txt"), QStringLiteral("dat"), QStringLiteral("csv"), QStringLiteral("ncn")};
    setNameFilters(filters);
    setDefaultSuffix(suffixes.first());
    // A name typed without extension takes the extension of the chosen filter.
    connect(this, &QFileDialog::filterSelected, this, [this, filters, suffixes](const QString& f) {
        // A filter text not in the list gives index -1, for which value() falls back to the first
        // suffix, "txt".
        setDefaultSuffix(suffixes.value(int(filters.indexOf(f)), suffixes.first()));
    });

    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    m_separatorList = new QComboBox(box);
    m_separatorList->setObjectName(QStringLiteral("separatorList"));
    m_layoutList = new QComboBox(box);
    m_layoutList->setObjectName(QStringLiteral("layoutList"));
    grid->addWidget(new QLabel(QStringLiteral("分隔符："), box), 0, 0);
    grid->addWidget(m_separatorList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("数据格式："), box), 1, 0);
    grid->addWidget(m_layoutList, 1, 1);
    // The box takes a new full-width row under the dialog's grid; if the dialog's layout is not a
    // QGridLayout, the box is never placed in any layout.
    if (auto* main = qobject_cast<QGridLayout*>(layout()))
        main->addWidget(box, main->rowCount(), 0, 1, main->columnCount());

    m_separatorList->addItems(separatorLabels());
    for (const ExportLayout& l : exportLayouts(kind))
        m_layoutList->addItem(l.label);
    // These run before the connects below, so m_separator and m_layout keep their initial 0
    // without any signal.
    m_separatorList->setCurrentIndex(0);
    m_layoutList->setCurrentIndex(0);
    // currentIndexChanged sends -1 when a list is emptied; max clamps that to 0, so the getters
    // never return a negative index.
    connect(m_separatorList, &QComboBox::currentIndexChanged, this, [this](int i) { m_separator = std::max(0, i); });
    connect(m_layoutList, &QComboBox::currentIndexChanged, this, [this](int i) { m_layout = std::max(0, i); });
}

QString CFileDialogEx2::path() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace kestrel
