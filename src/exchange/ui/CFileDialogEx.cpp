/*
 * Adds a separator list, a data-type list and a format list below Qt's file-open dialog, which
 * only picks one existing file and is set to read-only. The three lists are chained: choosing a
 * data type refills the format list and fills or empties the separator list. Each list's current
 * index and text are mirrored in member fields, so the caller reads the choices from those fields
 * and the file from path().
 */
#include "exchange/ui/CFileDialogEx.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "exchange/TextExport.h"

namespace kestrel {

// The positions in this list are the type numbers that formatsOf() switches on and that
// onTypeChanged() tests (1 is code data, 3 is the M edition).
QStringList CFileDialogEx::dataTypeLabels()
{
    return {QStringLiteral("(1) 坐标数据"), QStringLiteral("(2) 编码数据"), QStringLiteral("(3) Vega+(K版)"),
            QStringLiteral("(4) Vega/Vega+/Lyra(M版)"), QStringLiteral("(5) Lyra+/Lyra(N版)")};
}

// The index of a label in the returned list becomes m_format. Type 0 reuses the eight coordinate
// layout labels that the export offers. A type outside 0 to 4 gives an empty list, which leaves
// the format list empty.
QStringList CFileDialogEx::formatsOf(int type)
{
    switch (type) {
    case 0: return coordinateLayoutLabels();
    case 1: return {QStringLiteral("(1) 编号,编码 ")};
    case 2:
        return {QStringLiteral("(1) SD卡测量数据"), QStringLiteral("(2) SD卡坐标数据"), QStringLiteral("(3) GTS格式__测量数据"),
                QStringLiteral("(4) GTS格式__坐标数据"), QStringLiteral("(5) GTS格式__编码数据"),
                QStringLiteral("(6) SSS格式__测量数据"), QStringLiteral("(7) SSS格式__坐标数据")};
    case 3: return {QStringLiteral("(1) 测量数据")};
    case 4:
        return {QStringLiteral("(1) 测量数据"), QStringLiteral("(2) 坐标数据"), QStringLiteral("(3) 道路放样"),
                QStringLiteral("(4) 横断面测量"), QStringLiteral("(5) 平面定线元素"), QStringLiteral("(6) 导线平差数据")};
    default: return {};
    }
}

CFileDialogEx::CFileDialogEx(QWidget* parent) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("导入文件"));
    // The lists live in the dialog itself, so the platform's own dialog cannot be used.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ReadOnly, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters({QStringLiteral("All  Files(*.*) (*)"), QStringLiteral("Text Files(*.txt) (*.txt)"),
                    QStringLiteral("Data Files(*.dat) (*.dat)"), QStringLiteral("Excel Files(*.csv) (*.csv)"),
                    QStringLiteral("Traverse Files(*.led) (*.led)"), QStringLiteral("New Files(*.ncn) (*.ncn)")});

    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    m_separatorList = new QComboBox(box);
    m_separatorList->setObjectName(QStringLiteral("separatorList"));
    m_typeList = new QComboBox(box);
    m_typeList->setObjectName(QStringLiteral("dataTypeList"));
    m_formatList = new QComboBox(box);
    m_formatList->setObjectName(QStringLiteral("formatList"));
    grid->addWidget(new QLabel(QStringLiteral("分隔符："), box), 0, 0);
    grid->addWidget(m_separatorList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("数据类型："), box), 1, 0);
    grid->addWidget(m_typeList, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("数据格式："), box), 2, 0);
    grid->addWidget(m_formatList, 2, 1);
    // The box goes into a new row below the dialog's own rows and spans all of its columns; it is
    // placed only when the dialog's layout is a grid.
    if (auto* main = qobject_cast<QGridLayout*>(layout()))
        main->addWidget(box, main->rowCount(), 0, 1, main->columnCount());

    m_separatorList->addItems(separatorLabels());
    m_typeList->addItems(dataTypeLabels());
    m_formatList->addItems(formatsOf(0));
    m_separatorList->setCurrentIndex(0);
    m_typeList->setCurrentIndex(0);
    m_formatList->setCurrentIndex(0);
    // The signals are connected only after the lists are filled, so the starting texts are read
    // here instead of by the handlers.
    m_typeText = m_typeList->currentText();
    m_formatText = m_formatList->currentText();
    m_separatorText = m_separatorList->currentText();

    connect(m_typeList, &QComboBox::currentIndexChanged, this, &CFileDialogEx::onTypeChanged);
    connect(m_formatList, &QComboBox::currentIndexChanged, this, [this](int i) {
        // clear() sends index -1. The clamp turns that into 0, so m_format never goes negative.
        m_format = std::max(0, i);
        m_formatText = m_formatList->currentText();
    });
    connect(m_separatorList, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_separator = std::max(0, i);
        m_separatorText = m_separatorList->currentText();
    });
}

void CFileDialogEx::onTypeChanged(int type)
{
    m_type = std::max(0, type);
    m_typeText = m_typeList->currentText();
    m_formatList->clear();
    m_formatList->addItems(formatsOf(m_type));
    m_formatList->setCurrentIndex(0);
    // Code data and the M edition offer one format only.
    m_formatList->setEnabled(m_type != 1 && m_type != 3);
    // Only coordinate and code files have a separator.
    m_separatorList->clear();
    // For types 2 to 4 the separator list stays empty, so m_separatorText becomes empty while
    // m_separator is 0.
    if (m_type <= 1) {
        m_separatorList->addItems(separatorLabels());
        m_separatorList->setCurrentIndex(0);
    }
    m_separatorList->setEnabled(m_type <= 1);
    m_format = 0;
    m_formatText = m_formatList->currentText();
    m_separator = 0;
    m_separatorText = m_separatorList->currentText();
}

// In ExistingFile mode at most one file is selected. The result is empty when no file was chosen.
QString CFileDialogEx::path() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace kestrel
