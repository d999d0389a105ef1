/*
 * Builds the coordinate calculator window: a shared angle-unit combo above one tab per
 * calculation. addPage makes a form of line edits for one cogo function. It wires the page's
 * compute button and each edit's Return key to one closure, which gathers the texts in label
 * order, runs the function and shows either cogo::resultText or the error in that page's result
 * box. The area page takes a free-text point list instead of fields. Pages that use angles read
 * the unit through angleUnit() at each calculation, so a unit change applies to the next
 * calculation without rebuilding anything.
 */
#include "companions/calcpad/CalcpadWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kestrel {

CCalcpadWindow::CCalcpadWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("坐标计算小工具"));
    auto* top = new QVBoxLayout(this);
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("角度单位："), this));
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("unit"));
    // The item order must match the units array in angleUnit(): Dms, Degree, Gon, Radian.
    m_unit->addItems({QStringLiteral("度分秒 (D.MMSS 或 123°04′05″)"), QStringLiteral("十进制度"),
                      QStringLiteral("百分度 (gon)"), QStringLiteral("弧度")});
    unitRow->addWidget(m_unit, 1);
    top->addLayout(unitRow);
    m_pages = new QTabWidget(this);
    top->addWidget(m_pages, 1);

    // The inverse calculation takes no angle unit, so changing the unit has no effect on it.
    addPage(QStringLiteral("inverse"), QStringLiteral("坐标反算"), {"起点 N1", "起点 E1", "终点 N2", "终点 E2"},
            QStringLiteral("由两点坐标求平距与方位角"),
            [](const QStringList& in, cogo::Result* out, QString* err) { return cogo::runInverse(in, out, err); });
    addPage(QStringLiteral("forward"), QStringLiteral("坐标正算"), {"起点 N", "起点 E", "方位角", "平距"},
            QStringLiteral("由起点、方位角与平距求终点坐标"),
            [this](const QStringList& in, cogo::Result* out, QString* err) {
                return cogo::runForward(in, angleUnit(), out, err);
            });
    addPage(QStringLiteral("angle"), QStringLiteral("角度换算"), {"角度"},
            QStringLiteral("按所选角度单位输入，换算为 D.MMSS、度分秒、十进制度、百分度和弧度"),
            [this](const QStringList& in, cogo::Result* out, QString* err) {
                // Only the single field is passed.
                return cogo::runAngle(in.first(), angleUnit(), out, err);
            });
    addPage(QStringLiteral("intersect"), QStringLiteral("前方交会"), {"已知点 NA", "已知点 EA", "已知点 NB", "已知点 EB", "A 点观测角 α", "B 点观测角 β"},
            QStringLiteral("A、B、P 按逆时针排列（P 在 A→B 的左侧）"),
            [this](const QStringList& in, cogo::Result* out, QString* err) {
                return cogo::runIntersection(in, angleUnit(), out, err);
            });
    addPage(QStringLiteral("resect"), QStringLiteral("后方交会"),
            {"已知点 NA", "已知点 EA", "已知点 NB", "已知点 EB", "已知点 NC", "已知点 EC", "照准 A 方向值", "照准 B 方向值", "照准 C 方向值"},
            QStringLiteral("在待定点 P 上观测三个已知点的方向值"),
            [this](const QStringList& in, cogo::Result* out, QString* err) {
                return cogo::runResection(in, angleUnit(), out, err);
            });

    // Area and perimeter: a list of points instead of fields.
    auto* page = new QWidget(m_pages);
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("每行一个点：点名,N,E 或 N,E（可从表格粘贴）"), page));
    auto* points = new QPlainTextEdit(page);
    points->setObjectName(QStringLiteral("area.points"));
    v->addWidget(points, 1);
    QPlainTextEdit* result = nullptr;
    v->addWidget(resultArea(QStringLiteral("area"), &result));
    // The lookup works only because addWidget on the previous line reparented the result box from
    // the window into page. Searched before that, findChild would return null.
    connect(page->findChild<QPushButton*>(QStringLiteral("area.calc")), &QPushButton::clicked, this, [points, result] {
        cogo::Result r;
        QString error;
        result->setPlainText(cogo::runPolygon(points->toPlainText(), &r, &error) ? cogo::resultText(r) : error);
    });
    m_pages->addTab(page, QStringLiteral("面积周长"));
    resize(560, 460);
}

cogo::AngleUnit CCalcpadWindow::angleUnit() const
{
    static const cogo::AngleUnit units[] = {cogo::AngleUnit::Dms, cogo::AngleUnit::Degree, cogo::AngleUnit::Gon,
                                            cogo::AngleUnit::Radian};
    // An index of -1 (no item selected) is clamped to 0, which means degrees-minutes-seconds.
    return units[std::max(0, m_unit->currentIndex())];
}

QWidget* CCalcpadWindow::resultArea(const QString& key, QPlainTextEdit** result)
{
    // Created with the window as parent; the caller's layout reparents the box into its page, and
    // addPage and the area page find the calc button through that page.
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    auto* calc = new QPushButton(QStringLiteral("计算"), box);
    calc->setObjectName(key + QStringLiteral(".calc"));
    calc->setDefault(true);
    auto* copy = new QPushButton(QStringLiteral("复制结果"), box);
    copy->setObjectName(key + QStringLiteral(".copy"));
    buttons->addWidget(calc);
    buttons->addWidget(copy);
    buttons->addStretch(1);
    v->addLayout(buttons);
    v->addWidget(new QLabel(QStringLiteral("结果："), box));
    auto* text = new QPlainTextEdit(box);
    text->setObjectName(key + QStringLiteral(".result"));
    text->setReadOnly(true);
    // Read-only but selectable, so part of the result can be copied by hand. The copy button takes
    // the whole text.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    v->addWidget(text, 1);
    // Copies the text as it is at the moment of the click, not as it was when the page was built.
    connect(copy, &QPushButton::clicked, text, [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
    *result = text;
    return box;
}

void CCalcpadWindow::addPage(const QString& key, const QString& title, const QStringList& labels, const QString& hint,
                             Compute compute)
{
    auto* page = new QWidget(m_pages);
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(hint, page));
    auto* form = new QFormLayout;
    QList<QLineEdit*> edits;
    for (int i = 0; i < labels.size(); ++i) {
        auto* e = new QLineEdit(page);
        // Fields are named key.0, key.1 and so on, in the same order as the labels and as the
        // inputs the compute function receives.
        e->setObjectName(QStringLiteral("%1.%2").arg(key).arg(i));
        form->addRow(labels.at(i) + QStringLiteral("："), e);
        edits << e;
    }
    v->addLayout(form);
    QPlainTextEdit* result = nullptr;
    v->addWidget(resultArea(key, &result), 1);
    // Captures the edit and result pointers and the compute function by value, so one closure
    // serves both the button and every Return key.
    auto run = [edits, result, compute] {
        QStringList in;
        for (QLineEdit* e : edits)
            in << e->text();
        cogo::Result r;
        QString error;
        result->setPlainText(compute(in, &r, &error) ? cogo::resultText(r) : error);
    };
    connect(page->findChild<QPushButton*>(key + QStringLiteral(".calc")), &QPushButton::clicked, this, run);
    for (QLineEdit* e : edits)
        connect(e, &QLineEdit::returnPressed, this, run);
    m_pages->addTab(page, title);
}

} // namespace kestrel
