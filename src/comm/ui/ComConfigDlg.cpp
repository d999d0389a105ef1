/*
 * Builds the serial-settings dialog, loads the stored COMConfig row into it and writes the
 * controls back on OK. The constructor creates a port combo for COM1 to COM6, a baud combo filled
 * from CSerialPort's eight index-to-rate entries, and four radio groups whose button ids are the
 * stored indexes. It then calls OnInitDialog, which applies defaults and then any stored row.
 * settings() reads the controls back as indexes, and OnOK closes only when saveComSettings reports
 * success. The installer at the end registers the ComConfig command, which opens a fresh dialog
 * each time.
 */
#include "comm/ui/ComConfigDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "comm/SerialPort.h"
#include "db/ProjectDatabase.h"

namespace kestrel {

namespace {

// A group box of radio buttons; button ids are the stored indexes.
QGroupBox* radioGroup(const QString& title, const QList<QPair<QString, int>>& buttons, QButtonGroup* group,
                      const QList<int>& controlIds, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* lay = new QHBoxLayout(box);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto* b = new QRadioButton(buttons[i].first, box);
        // Object names come from the control ids, not from the stored indexes. The data-bit group
        // passes {1009, 1008}, so "8位" (id 0) is named radio1009. controlIds needs at least as
        // many entries as there are buttons.
        b->setObjectName(QStringLiteral("radio%1").arg(controlIds[i]));
        group->addButton(b, buttons[i].second);
        lay->addWidget(b);
    }
    // The button with id 0 is the default choice. Every call here gives its first button id 0; a
    // group without id 0 would make button(0) return null.
    group->button(0)->setChecked(true);
    return box;
}

// The device a port number opens, marked when it does not exist.
QString deviceText(int port)
{
    const QString dev = CSerialPort::devicePath(port);
    // Used both for each port's tooltip and for the label beside the combo, so a missing device is
    // marked in both places.
    return QFileInfo::exists(dev) ? dev : QStringLiteral("%1（不存在）").arg(dev);
}

void checkIndex(QButtonGroup* group, int index)
{
    // A stored value outside the group's set leaves its buttons as they are.
    if (QAbstractButton* b = group->button(index))
        b->setChecked(true);
}

} // namespace

CComConfigDlg::CComConfigDlg(ProjectDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("通讯配置"));
    setObjectName(QStringLiteral("CComConfigDlg"));
    auto* top = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("combo1002"));
    // Items COM1 to COM6 sit at indexes 0 to 5, so the combo index is always the COM number minus
    // one. settings() and showDevice rely on this mapping.
    for (int i = 1; i <= 6; ++i) {
        m_port->addItem(QStringLiteral("COM%1").arg(i));
        m_port->setItemData(i - 1, deviceText(i), Qt::ToolTipRole);
    }
    m_device = new QLabel(this);
    m_device->setObjectName(QStringLiteral("deviceLabel"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port);
    portRow->addWidget(m_device, 1);
    form->addRow(QStringLiteral("串口号："), portRow);
    m_baud = new QComboBox(this);
    m_baud->setObjectName(QStringLiteral("combo1003"));
    // The stored baudRate is this combo index, not the rate itself. Index i shows
    // BaudRateFromIndex(i).
    for (int i = 0; i < 8; ++i)
        m_baud->addItem(QString::number(CSerialPort::BaudRateFromIndex(i)));
    form->addRow(QStringLiteral("波特率："), m_baud);
    top->addLayout(form);

    m_protocol = new QButtonGroup(this);
    m_dataBits = new QButtonGroup(this);
    m_stopBits = new QButtonGroup(this);
    m_parity = new QButtonGroup(this);
    top->addWidget(radioGroup(QStringLiteral("协议"), {{QStringLiteral("None"), 0}, {QStringLiteral("ACK/NAK"), 1}},
                              m_protocol, {1006, 1007}, this));
    // Index 0 is 8 bits, index 1 is 7 bits.
    top->addWidget(radioGroup(QStringLiteral("数据位"), {{QStringLiteral("8位"), 0}, {QStringLiteral("7位"), 1}}, m_dataBits,
                              {1009, 1008}, this));
    top->addWidget(radioGroup(QStringLiteral("停止位"), {{QStringLiteral("1"), 0}, {QStringLiteral("1.5"), 1}, {QStringLiteral("2"), 2}},
                              m_stopBits, {1010, 1011, 1012}, this));
    top->addWidget(radioGroup(QStringLiteral("校验位"),
                              {{QStringLiteral("无校验"), 0}, {QStringLiteral("奇校验"), 1}, {QStringLiteral("偶校验"), 2}},
                              m_parity, {1013, 1014, 1015}, this));

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("button1037"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("button1021"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CComConfigDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Keeps the device label in step with the chosen port. OnInitDialog also calls showDevice once
    // for the starting selection.
    connect(m_port, &QComboBox::currentIndexChanged, this, &CComConfigDlg::showDevice);
    OnInitDialog();
}

void CComConfigDlg::OnInitDialog()
{
    // Defaults are set before reading the table: COM1 and baud index 3. The radio defaults were
    // already checked by radioGroup.
    m_port->setCurrentIndex(0);
    m_baud->setCurrentIndex(3);
    bool stored = false;
    const ComSettings s = loadComSettings(m_db, &stored);
    if (stored) {
        // A stored comPort of 0 gives index -1, which leaves no port selected.
        m_port->setCurrentIndex(s.comPort - 1);
        // A baud index outside 0 to 7 becomes -1 and clears the selection. settings() would then
        // save -1 back.
        m_baud->setCurrentIndex(s.baudRate >= 0 && s.baudRate < 8 ? s.baudRate : -1);
        // An index with no matching button keeps the default id 0 chosen in radioGroup.
        checkIndex(m_protocol, s.protocol);
        checkIndex(m_dataBits, s.dataBit);
        checkIndex(m_stopBits, s.stopBit);
        checkIndex(m_parity, s.parityBit);
    }
    showDevice();
}

void CComConfigDlg::showDevice()
{
    // With no port selected, the label is cleared rather than naming the device for port 0.
    if (m_port->currentIndex() < 0) {
        m_device->clear();
        return;
    }
    m_device->setText(deviceText(m_port->currentIndex() + 1));
}

ComSettings CComConfigDlg::settings() const
{
    ComSettings s;
    // Example: COM3 sits at index 2 and is saved as 3.
    s.comPort = m_port->currentIndex() + 1;
    s.baudRate = m_baud->currentIndex();
    s.protocol = m_protocol->checkedId();
    s.dataBit = m_dataBits->checkedId();
    s.stopBit = m_stopBits->checkedId();
    s.parityBit = m_parity->checkedId();
    return s;
}

void CComConfigDlg::OnOK()
{
    // A failed save leaves the dialog open with the controls unchanged, so the user can retry or
    // cancel.
    if (saveComSettings(m_db, settings()))
        accept();
}

// Registers the ComConfig handler. Each invocation builds a new dialog on the application's
// database, deletes it when it closes and shows it through the frame without blocking.
static CommandInstaller installComConfig([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::ComConfig, [&frame] {
        auto* dlg = new CComConfigDlg(frame.app().db(), &frame);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setWindowFlag(Qt::Dialog);
        frame.showModeless(dlg);
    });
});

} // namespace kestrel
