#include "views/PicSetDlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

CPicSetDlg::CPicSetDlg(bool showNames, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("picSetDialog"));
    setWindowTitle(QStringLiteral("图片设置"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("checkList"));
    auto* item = new QListWidgetItem(QStringLiteral("点名"), m_list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(showNames ? Qt::Checked : Qt::Unchecked);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(220, 160);
}

bool CPicSetDlg::showNames() const { return m_list->item(0)->checkState() == Qt::Checked; }

} // namespace kestrel
