/*
 * Builds the line-connection panel for a scroll view: from/to point lists, the connect button, the
 * segment list and the delete button. Point names are read from the view's PlotModel on each Fill.
 * Segment list entry 0 stands for all segments and entry i+1 for segment i. The entry index goes
 * to the model unchanged, so the model's selectedSegment uses the same offset. Each change
 * rebuilds the segment list where needed and asks the view to repaint.
 */
#include "views/Page1.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "views/KestrelScrollView.h"

namespace kestrel {

CPage1::CPage1(CKestrelScrollView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("page1"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_from = new QComboBox(this);
    m_from->setObjectName(QStringLiteral("fromList"));
    m_to = new QComboBox(this);
    m_to->setObjectName(QStringLiteral("toList"));
    for (QComboBox* c : {m_from, m_to}) {
        c->setEditable(false);
        c->setMinimumContentsLength(4);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    grid->addWidget(new QLabel(QStringLiteral("从："), this), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("到："), this), 1, 0);
    grid->addWidget(m_to, 1, 1);
    layout->addLayout(grid);
    m_connect = new QPushButton(QStringLiteral("连线"), this);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    layout->addWidget(m_connect);
    m_segments = new QComboBox(this);
    m_segments->setObjectName(QStringLiteral("segmentList"));
    layout->addWidget(m_segments);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    layout->addWidget(m_delete);
    layout->addStretch(1);

    connect(m_connect, &QPushButton::clicked, this, &CPage1::OnConnect);
    connect(m_delete, &QPushButton::clicked, this, &CPage1::OnDelete);
    // `activated` also reports choosing the entry that is already shown.
    connect(m_segments, &QComboBox::activated, this, &CPage1::OnSelectSegment);
    // The lists are filled at construction from whatever points the model holds then.
    Fill();
}

void CPage1::Fill()
{
    m_from->clear();
    m_to->clear();
    QStringList names;
    for (const PlotPoint& p : m_view.model().points())
        names << p.name;
    m_from->addItems(names);
    m_to->addItems(names);
    // With no names both lists show nothing (-1), which makes OnConnect return early.
    m_from->setCurrentIndex(names.isEmpty() ? -1 : 0);
    m_to->setCurrentIndex(names.isEmpty() ? -1 : 0);
    // The segments stay (they are kept in survey coordinates); their list is rebuilt
    // so that every drawn segment can still be chosen and deleted.
    rebuildSegmentList();
    m_segments->setCurrentIndex(0);
}

void CPage1::rebuildSegmentList()
{
    // The previous choice is kept if it is still in range after the rebuild; otherwise entry 0 is
    // used. Refilling does not emit activated, so OnSelectSegment is not called here.
    const int current = m_segments->currentIndex();
    m_segments->clear();
    m_segments->addItem(QStringLiteral("所有线段"));
    const auto& segs = m_view.model().segments();
    for (int i = 0; i < segs.size(); ++i)
        m_segments->addItem(QStringLiteral("线段%1<%2,%3>").arg(i + 1).arg(segs.at(i).from, segs.at(i).to));
    m_segments->setCurrentIndex(current >= 0 && current < m_segments->count() ? current : 0);
}

void CPage1::OnConnect()
{
    if (m_from->currentIndex() < 0 || m_to->currentIndex() < 0)
        return;
    // When the model refuses the connection, the list and the plot stay as they were.
    if (!m_view.model().connect(m_from->currentText(), m_to->currentText()))
        return;
    rebuildSegmentList();
    m_view.update();
}

void CPage1::OnSelectSegment(int index)
{
    // Index 0 means all segments and index k means segment k-1, matching OnDelete.
    m_view.model().setSelectedSegment(index);
    m_view.update();
}

void CPage1::OnDelete()
{
    PlotModel& model = m_view.model();
    if (model.segments().isEmpty())
        return;
    const int selected = model.selectedSegment();
    // A selection of 2 removes segment index 1; a selection of 0 removes all of them.
    if (selected == 0)
        model.clearSegments();
    else if (selected > 0)
        model.removeSegment(selected - 1);
    else
        return; // nothing chosen since the last deletion
    rebuildSegmentList();
    // The list and the model are both reset so that no highlighted segment remains after the
    // deletion.
    m_segments->setCurrentIndex(0);
    model.setSelectedSegment(-1);
    m_view.update();
}

} // namespace kestrel
