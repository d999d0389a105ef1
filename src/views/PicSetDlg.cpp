/*
 * A dialog that shows five on/off plot options as checkable list rows and the symbol size in a
 * spin box, then writes them back into a PlotStyle. The constructor fills the widgets from the
 * given style, and settings() copies the current checks and spin value over a base style that the
 * caller supplies. Rows are found by their position, so the order of the items array must stay the
 * same as the Item enum.
 */
#include "views/PicSetDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kestrel {

CPicSetDlg::CPicSetDlg(const PlotStyle& style, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("picSetDialog"));
    setWindowTitle(QStringLiteral("图片设置"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("checkList"));
    // The order here must match the Item enum (Names = 0 … NorthArrow = 4), because checked()
    // reads a row by that index; reordering one side without the other makes every choice land in
    // the wrong style field.
    const std::pair<const char*, bool> items[] = {{"点名", style.showNames},
                                                  {"高程", style.showHeights},
                                                  {"代码", style.showCodes},
                                                  {"比例尺", style.scaleBar},
                                                  {"指北针", style.northArrow}};
    for (const auto& [text, on] : items) {
        auto* item = new QListWidgetItem(QString::fromUtf8(text), m_list);
        // The rows are enabled, selectable and user-checkable but not editable, so only the check
        // state can change, never the label text.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(m_list);
    auto* form = new QFormLayout;
    m_symbolSize = new QSpinBox(this);
    m_symbolSize->setObjectName(QStringLiteral("symbolSize"));
    // The range is set before the value because setValue clamps to the current range; the reverse
    // order would clamp a stored size to the spin box's default range first. A stored size outside
    // the PlotStyle limits is shown at the nearest bound.
    m_symbolSize->setRange(PlotStyle::kMinSymbolSize, PlotStyle::kMaxSymbolSize);
    m_symbolSize->setSuffix(QStringLiteral(" 像素"));
    m_symbolSize->setValue(style.symbolSize);
    form->addRow(QStringLiteral("符号大小："), m_symbolSize);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(240, 280);
}

bool CPicSetDlg::checked(Item item) const
{
    // QListWidget::item returns null for a row past the end, so this depends on all five rows
    // existing in enum order.
    return m_list->item(item)->checkState() == Qt::Checked;
}

bool CPicSetDlg::showNames() const { return checked(Names); }

// base is taken by value and returned with these six members overwritten; every other PlotStyle
// member keeps the caller's value.
PlotStyle CPicSetDlg::settings(PlotStyle base) const
{
    base.showNames = checked(Names);
    base.showHeights = checked(Heights);
    base.showCodes = checked(Codes);
    base.scaleBar = checked(ScaleBar);
    base.northArrow = checked(NorthArrow);
    base.symbolSize = m_symbolSize->value();
    return base;
}

} // namespace kestrel
