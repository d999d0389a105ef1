/*
 * Builds the coordinate transformation window. Two SystemEditor panes hold the source and target
 * systems, a shared group holds the parameter model, rotation convention and seven values, and
 * tabs offer single-point, batch and parameter-estimation work. Every conversion goes through
 * prepare, which loads both systems and params() into a Transformer and reports failures through
 * m_sink. The estimation tab loads common points into m_points and the table, estimate fills
 * m_estimate and the residual columns, and the adopt button copies the estimated parameters back
 * into the shared group through setParams. updateLabels renames the point fields whenever either
 * system changes.
 */
#include "companions/transit/TransitWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/TextCodec.h"
#include "db/ProjectDatabase.h"
#include "exchange/TextExport.h"
#include "geo/BatchTransform.h"
#include "geo/Transformer.h"
#include "companions/transit/SystemEditor.h"
#include "uikit/FileChooser.h"

namespace kestrel::transit {

using namespace kestrel::geo;

namespace {
const QString kParamFilter = QStringLiteral("参数文件 (*.txt *.prm);;所有文件 (*)");
const QString kTextFilter = QStringLiteral("坐标文件 (*.txt *.csv *.dat);;所有文件 (*)");
}

TransitWindow::TransitWindow(const QString& dbPath, QWidget* parent) : QMainWindow(parent), m_dbPath(dbPath)
{
    setWindowTitle(QStringLiteral("坐标转换"));
    m_sink.setParent(this);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* systems = new QHBoxLayout;
    m_source = new SystemEditor(QStringLiteral("源坐标系"), central);
    m_target = new SystemEditor(QStringLiteral("目标坐标系"), central);
    systems->addWidget(m_source);
    systems->addWidget(m_target);
    layout->addLayout(systems);
    // The parameter group is built before the tabs, so m_values holds its seven spin boxes before
    // anything calls params().
    layout->addWidget(buildParams());
    auto* tabs = new QTabWidget(central);
    tabs->addTab(buildPointPage(), QStringLiteral("单点转换"));
    tabs->addTab(buildBatchPage(), QStringLiteral("批量转换"));
    tabs->addTab(buildEstimatePage(), QStringLiteral("参数计算"));
    layout->addWidget(tabs);
    setCentralWidget(central);
    connect(m_source, &SystemEditor::changed, this, &TransitWindow::updateLabels);
    connect(m_target, &SystemEditor::changed, this, &TransitWindow::updateLabels);
    // Gives the point fields labels for the editors' starting systems before the first changed
    // signal.
    updateLabels();
}

QWidget* TransitWindow::buildParams()
{
    // Created without a parent; adding it to the central layout reparents it.
    auto* box = new QGroupBox(QStringLiteral("转换参数"));
    auto* grid = new QGridLayout(box);
    m_paramModel = new QComboBox(box);
    // params() casts the row index straight to TransformParams::Model and setParams casts back, so
    // the row order must follow that enum's values.
    m_paramModel->addItems({QStringLiteral("无（同一基准）"), QStringLiteral("七参数（布尔莎）"), QStringLiteral("四参数（平面）")});
    m_convention = new QComboBox(box);
    // Row 1 means position-vector rotation and any other row means coordinate-frame rotation. The
    // same test appears in params, setParams and estimate.
    m_convention->addItems({QStringLiteral("坐标框架旋转"), QStringLiteral("位置矢量旋转")});
    grid->addWidget(new QLabel(QStringLiteral("模型："), box), 0, 0);
    grid->addWidget(m_paramModel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("旋转约定："), box), 0, 2);
    grid->addWidget(m_convention, 0, 3);
    auto* load = new QPushButton(QStringLiteral("载入参数"), box);
    auto* save = new QPushButton(QStringLiteral("保存参数"), box);
    grid->addWidget(load, 0, 4);
    grid->addWidget(save, 0, 5);
    // The spin boxes are created in the order dx, dy, dz, rx, ry, rz, ppm, which params and
    // setParams rely on. In the four-parameter summary, dx and dy are ΔN and ΔE and rz is α.
    const QStringList labels = {QStringLiteral("ΔX/ΔN(米)"), QStringLiteral("ΔY/ΔE(米)"), QStringLiteral("ΔZ(米)"),
                                QStringLiteral("εX(秒)"), QStringLiteral("εY(秒)"), QStringLiteral("εZ/α(秒)"),
                                QStringLiteral("尺度(ppm)")};
    for (int i = 0; i < labels.size(); ++i) {
        auto* spin = new QDoubleSpinBox(box);
        spin->setRange(-1e7, 1e7);
        spin->setDecimals(6);
        m_values << spin;
        // Four values per row, below the model row. For example, i=5 gives row 1+5/4=2, with the
        // label in column (5%4)*2=2 and the spin box in column 3.
        grid->addWidget(new QLabel(labels.at(i), box), 1 + i / 4, (i % 4) * 2);
        grid->addWidget(spin, 1 + i / 4, (i % 4) * 2 + 1);
    }
    connect(load, &QPushButton::clicked, this, &TransitWindow::loadParams);
    connect(save, &QPushButton::clicked, this, &TransitWindow::saveParams);
    return box;
}

QWidget* TransitWindow::buildPointPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // Three coordinate rows. updateLabels, convertPoint and the copy button all index 0 to 2.
    for (int i = 0; i < 3; ++i) {
        m_inLabels << new QLabel(page);
        m_outLabels << new QLabel(page);
        m_in << new QLineEdit(page);
        auto* out = new QLineEdit(page);
        out->setReadOnly(true);
        m_out << out;
        grid->addWidget(m_inLabels.last(), i, 0);
        grid->addWidget(m_in.last(), i, 1);
        grid->addWidget(m_outLabels.last(), i, 2);
        grid->addWidget(out, i, 3);
    }
    m_convert = new QPushButton(QStringLiteral("转换"), page);
    auto* copy = new QPushButton(QStringLiteral("复制结果"), page);
    grid->addWidget(m_convert, 3, 1);
    grid->addWidget(copy, 3, 3);
    connect(m_convert, &QPushButton::clicked, this, &TransitWindow::convertPoint);
    // Copies the three output fields joined by commas, for example "a,b,c", including fields that
    // are still empty.
    connect(copy, &QPushButton::clicked, this, [this] {
        QStringList t;
        for (QLineEdit* e : std::as_const(m_out))
            t << e->text();
        QApplication::clipboard()->setText(t.join(QLatin1Char(',')));
    });
    return page;
}

QWidget* TransitWindow::buildBatchPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_fromFile = new QRadioButton(QStringLiteral("坐标文件"), page);
    auto* fromTable = new QRadioButton(QStringLiteral("项目数据库坐标表（CoorEdit）"), page);
    // runBatch checks only m_fromFile, so database-table mode is simply "file not checked".
    m_fromFile->setChecked(true);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_fromFile);
    sourceRow->addWidget(fromTable);
    form->addRow(QStringLiteral("数据来源："), sourceRow);
    m_inFile = new QLineEdit(page);
    auto* browseIn = new QPushButton(QStringLiteral("浏览..."), page);
    auto* inRow = new QHBoxLayout;
    inRow->addWidget(m_inFile);
    inRow->addWidget(browseIn);
    form->addRow(QStringLiteral("输入文件："), inRow);
    m_layout = new QComboBox(page);
    // The layout and separator rows are passed to the batch transform functions as plain indices.
    m_layout->addItems(coordinateLayoutLabels());
    m_separator = new QComboBox(page);
    m_separator->addItems(separatorLabels());
    form->addRow(QStringLiteral("数据格式："), m_layout);
    form->addRow(QStringLiteral("分隔符："), m_separator);
    m_outFile = new QLineEdit(page);
    auto* browseOut = new QPushButton(QStringLiteral("浏览..."), page);
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(m_outFile);
    outRow->addWidget(browseOut);
    form->addRow(QStringLiteral("输出文件："), outRow);
    // Read only in table mode. When checked, results go back to the table and any output path is
    // ignored.
    m_backToTable = new QCheckBox(QStringLiteral("结果写回坐标表"), page);
    form->addRow(QString(), m_backToTable);
    auto* run = new QPushButton(QStringLiteral("开始转换"), page);
    form->addRow(QString(), run);
    connect(browseIn, &QPushButton::clicked, this, [this] {
        const QString p = fileChooser().openFileName(this, QStringLiteral("打开坐标文件"), kTextFilter);
        if (!p.isEmpty()) m_inFile->setText(p);
    });
    connect(browseOut, &QPushButton::clicked, this, [this] {
        const QString p = fileChooser().saveFileName(this, QStringLiteral("保存转换结果"), kTextFilter, QStringLiteral("txt"));
        if (!p.isEmpty()) m_outFile->setText(p);
    });
    connect(run, &QPushButton::clicked, this, &TransitWindow::runBatch);
    return page;
}

QWidget* TransitWindow::buildEstimatePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    auto* load = new QPushButton(QStringLiteral("载入公共点"), page);
    m_model = new QComboBox(page);
    m_model->addItems({QStringLiteral("七参数"), QStringLiteral("四参数")});
    auto* compute = new QPushButton(QStringLiteral("计算参数"), page);
    auto* use = new QPushButton(QStringLiteral("采用该参数"), page);
    row->addWidget(load);
    row->addWidget(m_model);
    row->addWidget(compute);
    row->addWidget(use);
    layout->addLayout(row);
    m_common = new QTableWidget(0, 5, page);
    m_common->setHorizontalHeaderLabels({QStringLiteral("参与计算"), QStringLiteral("点名"), QStringLiteral("残差1(米)"),
                                         QStringLiteral("残差2(米)"), QStringLiteral("残差3(米)")});
    m_common->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_common);
    m_rms = new QLabel(QStringLiteral("中误差："), page);
    m_rms->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_rms);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString p = fileChooser().openFileName(this, QStringLiteral("打开公共点文件"), kTextFilter);
        if (!p.isEmpty()) loadCommonPoints(p);
    });
    connect(compute, &QPushButton::clicked, this, &TransitWindow::estimate);
    // The adopt button works only after a successful estimate. setParams also switches the editors
    // to the systems stored in the parameters, when they are named.
    connect(use, &QPushButton::clicked, this, [this] {
        if (m_estimate.ok)
            setParams(m_estimate.params);
    });
    return page;
}

void TransitWindow::updateLabels()
{
    CoordSystem s, t;
    // When a system does not parse, the fields fall back to the plain labels "1", "2", "3".
    const QStringList in = m_source->system(&s, nullptr) ? coordinateLabels(s) : QStringList{"1", "2", "3"};
    const QStringList out = m_target->system(&t, nullptr) ? coordinateLabels(t) : QStringList{"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        m_inLabels[i]->setText(in.at(i) + QStringLiteral("："));
        m_outLabels[i]->setText(QStringLiteral("→ ") + out.at(i) + QStringLiteral("："));
    }
}

TransformParams TransitWindow::params() const
{
    TransformParams p;
    p.model = TransformParams::Model(m_paramModel->currentIndex());
    p.convention = m_convention->currentIndex() == 1 ? TransformParams::Convention::PositionVector
                                                     : TransformParams::Convention::CoordinateFrame;
    // Pointers to the seven fields, in spin-box order, so one loop can fill them.
    double* v[] = {&p.dx, &p.dy, &p.dz, &p.rx, &p.ry, &p.rz, &p.ppm};
    for (int i = 0; i < 7; ++i)
        *v[i] = m_values.at(i)->value();
    // The current system names are stored in the parameters, so saved parameter files carry them
    // and setParams can restore them.
    p.from = m_source->systemName();
    p.to = m_target->systemName();
    return p;
}

void TransitWindow::setParams(const TransformParams& p)
{
    m_paramModel->setCurrentIndex(int(p.model));
    m_convention->setCurrentIndex(p.convention == TransformParams::Convention::PositionVector ? 1 : 0);
    const double v[] = {p.dx, p.dy, p.dz, p.rx, p.ry, p.rz, p.ppm};
    for (int i = 0; i < 7; ++i)
        m_values.at(i)->setValue(v[i]);
    // An empty name leaves the editor as it is. setSystemName's result is ignored, so an
    // unparsable name also leaves the editor unchanged.
    if (!p.from.isEmpty())
        m_source->setSystemName(p.from);
    if (!p.to.isEmpty())
        m_target->setSystemName(p.to);
}

bool TransitWindow::prepare(Transformer& t)
{
    CoordSystem s, d;
    QString error;
    // The checks short-circuit, so only the first failing step sets error and its text is shown.
    if (!m_source->system(&s, &error) || !m_target->system(&d, &error) || !t.setup(s, d, params(), &error)) {
        m_sink.message(error, IMessageSink::Icon::Warning);
        return false;
    }
    return true;
}

bool TransitWindow::convertPoint()
{
    Transformer t;
    if (!prepare(t))
        return false;
    Point3 in, out;
    QString error;
    // readPoint reads the three texts according to the source system. The outputs are written only
    // when both reading and transforming succeed, so a failure leaves the previous result visible.
    if (!readPoint(t.from(), m_in[0]->text(), m_in[1]->text(), m_in[2]->text(), &in, &error)
        || !t.transform(in, &out, &error)) {
        m_sink.message(error, IMessageSink::Icon::Warning);
        return false;
    }
    const QStringList texts = writePoint(t.to(), out);
    for (int i = 0; i < 3; ++i)
        m_out[i]->setText(texts.at(i));
    return true;
}

void TransitWindow::runBatch()
{
    Transformer t;
    if (!prepare(t))
        return;
    const QString out = m_outFile->text().trimmed();
    // File mode needs both an input and an output path before anything runs.
    if (m_fromFile->isChecked()) {
        if (m_inFile->text().trimmed().isEmpty() || out.isEmpty()) {
            m_sink.message(QStringLiteral("请选择输入文件和输出文件"), IMessageSink::Icon::Warning);
            return;
        }
        transformCoordinateFile(t, m_inFile->text().trimmed(), out, m_layout->currentIndex(), m_separator->currentIndex(), m_sink);
        return;
    }
    // Table mode needs somewhere to put results: either write-back or an output file.
    if (!m_backToTable->isChecked() && out.isEmpty()) {
        m_sink.message(QStringLiteral("请选择输出文件，或勾选“结果写回坐标表”"), IMessageSink::Icon::Warning);
        return;
    }
    // A database connection is opened for each run. Connect failures are reported through the
    // m_sink given to db, so the method just returns.
    ProjectDatabase db(m_dbPath, &m_sink);
    if (!db.Connect())
        return;
    // An empty output path passed here selects write-back to the table.
    transformCoordinateTable(t, db, m_backToTable->isChecked() ? QString() : out, m_layout->currentIndex(),
                             m_separator->currentIndex(), m_sink);
}

bool TransitWindow::loadCommonPoints(const QString& path)
{
    CoordSystem s, d;
    QString error;
    // Both systems must parse first because parseCommonPoints reads each point's coordinates in
    // them.
    if (!m_source->system(&s, &error) || !m_target->system(&d, &error)) {
        m_sink.message(error, IMessageSink::Icon::Warning);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
        return false;
    }
    QStringList errors;
    const QList<CommonPoint> points = parseCommonPoints(decodeFileText(f.readAll()), s, d, &errors);
    // Any parse error rejects the whole file and lists at most the first 20 errors. m_points and
    // the table keep their previous contents.
    if (!errors.isEmpty()) {
        m_sink.message(QStringLiteral("公共点文件有误：\n") + errors.mid(0, 20).join(QLatin1Char('\n')), IMessageSink::Icon::Warning);
        return false;
    }
    // Table row i corresponds to m_points[i]; estimate relies on this when it reads the check
    // boxes and writes residuals.
    m_points = points;
    m_common->setRowCount(int(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        auto* use = new QTableWidgetItem;
        // The use cell is checkable but not editable, and every point starts checked.
        use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        use->setCheckState(Qt::Checked);
        m_common->setItem(i, 0, use);
        m_common->setItem(i, 1, new QTableWidgetItem(points.at(i).name));
        for (int c = 2; c < 5; ++c)
            m_common->setItem(i, c, new QTableWidgetItem);
    }
    // Clears the previous summary, which belonged to the old point set. The residual cells above
    // start empty.
    m_rms->setText(QStringLiteral("中误差："));
    return true;
}

bool TransitWindow::estimate()
{
    CoordSystem s, d;
    QString error;
    if (!m_source->system(&s, &error) || !m_target->system(&d, &error)) {
        m_sink.message(error, IMessageSink::Icon::Warning);
        return false;
    }
    for (int i = 0; i < m_points.size(); ++i)
        m_points[i].use = m_common->item(i, 0)->checkState() == Qt::Checked;
    const auto model = m_model->currentIndex() == 0 ? TransformParams::Model::Seven : TransformParams::Model::Four;
    m_estimate = estimateParams(model, s, d, m_points,
                                m_convention->currentIndex() == 1 ? TransformParams::Convention::PositionVector
                                                                  : TransformParams::Convention::CoordinateFrame);
    if (!m_estimate.ok) {
        m_sink.message(m_estimate.error, IMessageSink::Icon::Warning);
        return false;
    }
    // A seven-parameter fit gives three residual components per point and a four-parameter fit
    // gives two. The third column is blanked for four parameters.
    const int perPoint = model == TransformParams::Model::Seven ? 3 : 2;
    for (int i = 0; i < m_estimate.residuals.size(); ++i)
        for (int c = 0; c < 3; ++c)
            m_common->item(i, 2 + c)->setText(c < perPoint ? metresText(m_estimate.residuals.at(i).v[c]) : QString());
    const TransformParams& p = m_estimate.params;
    // The seven-parameter summary shows all values. The four-parameter summary shows only dx as
    // ΔN, dy as ΔE, rz as α, and the scale.
    QString text = model == TransformParams::Model::Seven
        ? QString::asprintf("ΔX=%.4f米 ΔY=%.4f米 ΔZ=%.4f米 εX=%.6f″ εY=%.6f″ εZ=%.6f″ 尺度=%.6fppm", p.dx, p.dy, p.dz, p.rx,
                            p.ry, p.rz, p.ppm)
        : QString::asprintf("ΔN=%.4f米 ΔE=%.4f米 α=%.6f″ 尺度=%.6fppm", p.dx, p.dy, p.rz, p.ppm);
    // The second line gives the number of points used, the point RMS and σ0, each in metres.
    text += QString::asprintf("\n参与计算%d点  点位中误差RMS=%.4f米  单位权中误差σ0=%.4f米", m_estimate.used, m_estimate.rms,
                              m_estimate.sigma0);
    m_rms->setText(text);
    return true;
}

void TransitWindow::loadParams()
{
    const QString path = fileChooser().openFileName(this, QStringLiteral("载入转换参数"), kParamFilter);
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
        return;
    }
    TransformParams p;
    QString error;
    // The file bytes go through decodeFileText before parsing. On success setParams replaces every
    // field, and the systems too when they are named.
    if (!parseParams(decodeFileText(f.readAll()), &p, &error)) {
        m_sink.message(error, IMessageSink::Icon::Warning);
        return;
    }
    setParams(p);
}

void TransitWindow::saveParams()
{
    const QString path = fileChooser().saveFileName(this, QStringLiteral("保存转换参数"), kParamFilter, QStringLiteral("txt"));
    // Saves a snapshot from params(), which includes the current system names, written out through
    // toText.
    if (!path.isEmpty())
        writeTextFile(path, params().toText(), m_sink);
}

} // namespace kestrel::transit
