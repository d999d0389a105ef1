#pragma once
#include <QDialog>
#include <atomic>

#include "comm/Conversations.h"

class QComboBox;
class QLabel;
class QPushButton;
class QThread;

namespace kestrel {

class CKestrelApp;
class CKestrelDoc;
class CKestrelView;

/// "下载数据": picks the instrument and category (the list view follows the data
/// kind they select) and receives one transfer on a worker thread. "解析下载" hands
/// the text to the category's parser, which replaces the tables only when the
/// transfer succeeded; "下载原始数据" saves the text to a file. One transfer at a
/// time in the whole program; while one runs both buttons are disabled and a stop
/// button and the bytes received are shown. Closing the dialog stops its worker.
class CDownloadDlg : public QDialog {
    Q_OBJECT
public:
    CDownloadDlg(CKestrelApp& app, CKestrelDoc& doc, CKestrelView* list, QWidget* parent = nullptr);
    ~CDownloadDlg() override;

    void OnInitDialog();
    void OnInstrumentChanged(int index);
    void OnCategoryChanged(int index);
    void OnParseDownload();
    void OnRawDownload();
    /// Asks a running transfer to stop.
    void OnStop();
    bool isRunning() const { return m_worker != nullptr; }

Q_SIGNALS:
    /// A transfer has ended and its results have been shown (for tests and the frame).
    void transferFinished();

protected:
    void reject() override;

private:
    void start(bool raw);
    void finish(const TransferResult& r, bool raw, int kind, const QStringList& messages,
                const QList<IMessageSink::Icon>& icons);
    void stopAndWait();
    void setRunning(bool running);

    CKestrelApp& m_app;
    CKestrelDoc& m_doc;
    CKestrelView* m_list;
    QComboBox* m_instrument = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_parse = nullptr;
    QPushButton* m_raw = nullptr;
    QPushButton* m_stopButton = nullptr;
    QLabel* m_progress = nullptr;
    int m_nInstrument = 0;
    QThread* m_worker = nullptr;
    std::atomic<bool> m_stop {false};
};

/// The download dialog of the running program, once it was opened.
CDownloadDlg* downloadDialog();

} // namespace kestrel
