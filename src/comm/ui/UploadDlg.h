#pragma once
#include <QDialog>
#include <atomic>

#include "comm/Conversations.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace kestrel {

class CKestrelApp;
class CKestrelView;

/// "上传数据": sends coordinates, codes or the alignment to a total station on a
/// worker thread (UploadThread), with the rows sent shown as progress. "取消" stops
/// a running upload (the worker sends EOT and closes the port) and closes the dialog.
class CUploadDlg : public QDialog {
    Q_OBJECT
public:
    CUploadDlg(CKestrelApp& app, CKestrelView* list, QWidget* parent = nullptr);
    ~CUploadDlg() override;

    void OnInitDialog();
    void OnTypeChanged(int index);
    void OnCategoryChanged(int index);
    void OnUpload();
    /// Cancel: stops a running upload and closes the dialog.
    void OnCancelUpload();
    bool isRunning() const { return m_worker != nullptr; }

Q_SIGNALS:
    void uploadFinished();

protected:
    void reject() override;

private:
    void finish(const TransferResult& r, const QStringList& messages, const QList<IMessageSink::Icon>& icons);
    void stopAndWait();

    CKestrelApp& m_app;
    CKestrelView* m_list;
    QComboBox* m_type = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_upload = nullptr;
    QProgressBar* m_progress = nullptr;
    int m_nType = 0;
    int m_nCategory = 0;
    QThread* m_worker = nullptr;
    std::atomic<bool> m_stop {false};
};

} // namespace kestrel
