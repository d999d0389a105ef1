#pragma once
#include <QDialog>
#include <memory>

#include "comm/Conversations.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrel {

class CKestrelApp;
class CKestrelView;
class CTransferWorker;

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
    bool isRunning() const;

Q_SIGNALS:
    void uploadFinished();

protected:
    void reject() override;

private:
    void finish();

    CKestrelApp& m_app;
    CKestrelView* m_list;
    QComboBox* m_type = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_upload = nullptr;
    QProgressBar* m_progress = nullptr;
    int m_nType = 0;
    int m_nCategory = 0;
    CTransferWorker* m_worker = nullptr;
    std::shared_ptr<TransferResult> m_outcome; ///< how the running or last upload ended
};

} // namespace kestrel
