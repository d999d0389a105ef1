/*
 * Declares the Quill download dialog. It owns the serial port, and a worker runs the browse and
 * download jobs. A shared outcome carries each job's result back to the handler selected by
 * m_browsing.
 */
#pragma once
// "Quill数据下载": browse the level's numbered files and download one or all of them
// into QuillMeas. Both conversations run on a worker with a progress display.
#include <QDialog>
#include <memory>
#include <functional>

#include "level/LevelPort.h"
#include "level/QuillLink.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrel {

class CKestrelApp;
class CKestrelView;
class CTransferWorker;

class CQuillDownloadDlg : public QDialog {
    Q_OBJECT
public:
    // Used only to build the widgets' object names.
    enum ControlId { IDC_BROWSE = 1000, IDC_DOWNLOAD = 1005, IDC_PORT = 1002, IDC_FILE = 1003 };

    CQuillDownloadDlg(CKestrelApp& app, CKestrelView* list, std::unique_ptr<ILevelPort> port, QWidget* parent = nullptr);
    ~CQuillDownloadDlg() override;

    void OnBrowseFiles();
    void OnDownloadData();

    QPushButton* browseButton() const { return m_browse; }
    QPushButton* downloadButton() const { return m_download; }
    QComboBox* portList() const { return m_port; }
    QComboBox* fileList() const { return m_file; }
    QLabel* progressText() const { return m_progressText; }
    bool transferRunning() const;
    // The timing is copied into each job when it starts.
    void setTiming(const QuillTiming& t) { m_timing = t; }

    int m_nFileCount = 0; ///< N of the last browse

signals:
    // Emitted on every job end, after the browse or download handler has updated the controls.
    void transferFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool begin(const QString& progress, const std::function<void(IMessageSink&, std::atomic<bool>&, CTransferWorker&)>& job);
    void end();
    void onBrowseFinished();
    void onDownloadFinished();

    CKestrelApp& m_app;
    CKestrelView* m_list;
    // Owned here; running jobs reach it through a raw pointer, so it must outlive the worker's
    // job.
    std::unique_ptr<ILevelPort> m_serial;
    CTransferWorker* m_worker = nullptr;
    QuillTiming m_timing;
    // Set by the button that started the job; selects onBrowseFinished or onDownloadFinished when
    // the worker finishes.
    bool m_browsing = false;
    // The outcome of the last job started; the job writes it, and the finish handlers read it.
    std::shared_ptr<QuillOutcome> m_outcome;

    QPushButton* m_browse = nullptr;
    QPushButton* m_download = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_file = nullptr;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_busy = nullptr;
};

} // namespace kestrel
