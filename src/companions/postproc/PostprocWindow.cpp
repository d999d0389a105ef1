/*
 * Builds the batch forward-computation window and runs it against the project database. Two combo
 * boxes pick the measurement table and how angles without a unit are read, and a check box decides
 * whether a station without backsight uses its horizontal angle as azimuth. OnCalculate connects
 * if needed, computes into m_result, and fills the table and message pane. OnStore writes that
 * same m_result to the coordinate table. The store button stays disabled until a calculation gives
 * points, and m_sink is cleared at the start of each action so the pane shows only that action's
 * messages.
 */
#include "companions/postproc/PostprocWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kestrel {

// An empty path falls back to ProjectDatabase::defaultPath(). Passing &m_sink to m_db works
// because m_sink is declared before m_db, so it is constructed first.
CPostprocWindow::CPostprocWindow(const QString& dbPath, QWidget* parent)
    : QWidget(parent), m_db(dbPath.isEmpty() ? ProjectDatabase::defaultPath() : dbPath, &m_sink)
{
    setWindowTitle(QStringLiteral("坐标批量正算"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("测量数据："), this), 0, 0);
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("source"));
    // Row order must match the `tables` array in OnCalculate: row 0 → Dogwood, 1 → Birch, 2 →
    // Alder.
    m_source->addItems({QStringLiteral("GTS/SSS格式测量数据"), QStringLiteral("Birch/Cedar测量数据"),
                        QStringLiteral("Alder测量数据")});
    grid->addWidget(m_source, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("未注明单位的角度："), this), 1, 0);
    m_angles = new QComboBox(this);
    m_angles->setObjectName(QStringLiteral("angles"));
    // Row order must match the `units` array in OnCalculate: row 0 → Dms, 1 → Degree, 2 → Gon.
    m_angles->addItems({QStringLiteral("度分秒 (D.MMSS)"), QStringLiteral("十进制度"), QStringLiteral("百分度 (gon)")});
    grid->addWidget(m_angles, 1, 1);
    m_oriented = new QCheckBox(QStringLiteral("无后视的测站：水平角即方位角（度盘已定向）"), this);
    m_oriented->setObjectName(QStringLiteral("oriented"));
    grid->addWidget(m_oriented, 2, 0, 1, 2);
    top->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* calc = new QPushButton(QStringLiteral("计算"), this);
    calc->setObjectName(QStringLiteral("calc"));
    m_store = new QPushButton(QStringLiteral("写入坐标库"), this);
    m_store->setObjectName(QStringLiteral("store"));
    // Enabled by OnCalculate only when the last computation produced at least one point, so
    // OnStore never sees a result from an earlier run.
    m_store->setEnabled(false);
    buttons->addWidget(calc);
    buttons->addWidget(m_store);
    buttons->addStretch(1);
    top->addLayout(buttons);

    // Six columns, filled in the same order as the `cells` list in OnCalculate.
    m_table = new QTableWidget(0, 6, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("点名"), QStringLiteral("北坐标(N)"), QStringLiteral("东坐标(E)"),
                                        QStringLiteral("高程(Z)"), QStringLiteral("代码"), QStringLiteral("测站")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(m_table, 3);
    top->addWidget(new QLabel(QStringLiteral("提示："), this));
    m_messages = new QPlainTextEdit(this);
    m_messages->setObjectName(QStringLiteral("messages"));
    m_messages->setReadOnly(true);
    top->addWidget(m_messages, 1);
    // Shows the resolved path, which is the default path when the window was given none.
    m_status = new QLabel(QStringLiteral("数据库：%1").arg(m_db.path()), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_status);

    connect(calc, &QPushButton::clicked, this, &CPostprocWindow::OnCalculate);
    connect(m_store, &QPushButton::clicked, this, &CPostprocWindow::OnStore);
    resize(720, 520);
}

void CPostprocWindow::OnCalculate()
{
    // Both are reset first, so a failed connection leaves an empty result and no stale messages.
    m_sink.clear();
    m_result = {};
    cogo::ForwardOptions options;
    static const cogo::AngleUnit units[] = {cogo::AngleUnit::Dms, cogo::AngleUnit::Degree, cogo::AngleUnit::Gon};
    // std::max(0, …) keeps index -1 (a combo box with no current row) from reading before the
    // array.
    options.plainAngles = units[std::max(0, m_angles->currentIndex())];
    options.circleOriented = m_oriented->isChecked();
    static const cogo::MeasTable tables[] = {cogo::MeasTable::Dogwood, cogo::MeasTable::Birch, cogo::MeasTable::Alder};
    // Connects on first use only. If Connect fails, m_result stays empty: the table drops to zero
    // rows and the pane shows the sink's messages under a count of 0.
    if (m_db.IsConnected() || m_db.Connect())
        m_result = cogo::forwardFromDatabase(m_db, tables[std::max(0, m_source->currentIndex())], options);
    m_table->setRowCount(int(m_result.points.size()));
    for (int i = 0; i < m_result.points.size(); ++i) {
        const cogo::ForwardPoint& p = m_result.points.at(i);
        // Coordinates are shown with four decimals. The Z cell is left empty when the point has no
        // height.
        const QStringList cells{p.name, QString::number(p.n, 'f', 4), QString::number(p.e, 'f', 4),
                                p.hasZ ? QString::number(p.z, 'f', 4) : QString(), p.code, p.station};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    m_store->setEnabled(!m_result.points.isEmpty());
    // Database messages come first, then those from forwardMessages. The point count is prepended
    // as the first line.
    QStringList lines = m_sink.messages + cogo::forwardMessages(m_result);
    lines.prepend(QStringLiteral("计算了 %1 个碎部点").arg(m_result.points.size()));
    showMessages(lines);
}

void CPostprocWindow::OnStore()
{
    m_sink.clear();
    // On success only the stored count is shown. On failure the pane lists whatever the sink
    // collected.
    if (cogo::storeForwardPoints(m_db, m_result.points, m_sink))
        showMessages({QStringLiteral("已写入坐标库 %1 个点").arg(m_result.points.size())});
    else
        showMessages(m_sink.messages);
}

void CPostprocWindow::showMessages(const QStringList& lines)
{
    m_messages->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace kestrel
