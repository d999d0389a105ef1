#pragma once
#include <QDialog>

#include "comm/ComConfig.h"

class QButtonGroup;
class QComboBox;
class QLabel;

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// "通讯配置": the serial settings of total-station transfers, kept in COMConfig.
/// Shows the stored row (or the defaults COM1, 9600, None, 8, 1, none when there is
/// none); "确定" replaces the row, "取消" changes nothing. Beside the port list it
/// shows which device the chosen COM number opens and whether it exists.
class CComConfigDlg : public QDialog {
    Q_OBJECT
public:
    CComConfigDlg(ProjectDatabase& db, QWidget* parent = nullptr);

    /// The settings the controls show (port index + 1, baud index, radio indexes).
    ComSettings settings() const;
    /// Reads the table into the controls (the dialog's initialisation).
    void OnInitDialog();
    /// Saves the controls and closes (button 1037).
    void OnOK();

private:
    void showDevice();
    ProjectDatabase& m_db;
    QComboBox* m_port = nullptr;
    QComboBox* m_baud = nullptr;
    QLabel* m_device = nullptr;
    QButtonGroup* m_protocol = nullptr;
    QButtonGroup* m_dataBits = nullptr;
    QButtonGroup* m_stopBits = nullptr;
    QButtonGroup* m_parity = nullptr;
};

} // namespace kestrel
