#pragma once
// "Wren/Sparrow数据通讯": open or close the port, raw and parse download, upload of
// WrenData, stop. The conversations run on a worker; the dialog only gathers choices
// and shows the outcome.
#include <QDialog>
#include <memory>

#include "level/LevelPort.h"
#include "level/WrenLink.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrel {

class CKestrelApp;
class CKestrelView;
class CTransferWorker;

class CWrenLinkDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDC_PORT = 1056, IDC_OPENCLOSE = 1005, IDC_ICON = 1057, IDC_UPLOAD = 1053, IDC_PARSE = 1054, IDC_RAW = 1000,
        IDC_STOP = 1062, IDC_EXIT = 1097, IDC_STATUS = 1059, IDC_PROGRESS = 1055
    };

    CWrenLinkDlg(CKestrelApp& app, CKestrelView* list, std::unique_ptr<ILevelPort> port, QWidget* parent = nullptr);
    ~CWrenLinkDlg() override;

    void OnOpenClosePort();
    void OnParseDownload();
    void OnRawDownload();
    void OnUpload();
    void OnStopTransfer();

    QPushButton* button(int id) const;
    QComboBox* portList() const { return m_port; }
    QLabel* statusText() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    bool portOpen() const;
    bool transferRunning() const;
    void setTiming(const WrenTiming& t) { m_timing = t; }

    QString m_strReceived;   ///< the last received and cleaned download
    int m_nTransferMode = 0; ///< 0 none, 1 raw download, 2 parse download

signals:
    /// A transfer has ended and the dialog shows its outcome.
    void transferFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void openSelectedPort();
    void showPortState(bool open);
    void startReceive(int mode);
    void setTransferButtons(bool enabled);
    void onFinished();

    CKestrelApp& m_app;
    CKestrelView* m_list;
    std::unique_ptr<ILevelPort> m_serial;
    CTransferWorker* m_worker = nullptr;
    WrenTiming m_timing;
    bool m_uploading = false;
    std::shared_ptr<WrenOutcome> m_outcome;

    QComboBox* m_port = nullptr;
    QPushButton* m_openClose = nullptr;
    QLabel* m_icon = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_parse = nullptr;
    QPushButton* m_raw = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace kestrel
