#pragma once
#include <QDialog>
#include <memory>

#include "comm/Conversations.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrel {

class CKestrelApp;
class CKestrelDoc;
class CKestrelView;
class CTransferWorker;
struct DownloadOutcome;
struct DownloadRow;

/// "下载数据": picks the instrument and category (the list view follows the data
/// kind they select) and receives one transfer on a worker thread. "解析下载" hands
/// the text to the category's parser, which replaces the tables only when the
/// transfer succeeded; "下载原始数据" saves the text to a file. One transfer at a
/// time in the whole program; while one runs both buttons are disabled and a stop
/// button and the bytes received are shown. Closing the dialog stops its worker.
/// A parse download that stores records closes the dialog and puts their number in
/// the status bar; one that stores none leaves the tables and the dialog as they were.
/// The instrument and category chosen last are remembered (QSettings).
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
    bool isRunning() const;
    /// The chosen download category.
    int category() const { return m_nCategory; }

Q_SIGNALS:
    /// A transfer has ended and its results have been shown (for tests and the frame).
    void transferFinished();

protected:
    void reject() override;

private:
    void selectInstrument(int index);
    void selectCategory(int index);
    void remember() const;
    void start(bool raw);
    void finish();
    void setRunning(bool running);
    /// The download choice becomes the list's current kind.
    void chooseKind(int kind);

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
    int m_nCategory = 0;
    CTransferWorker* m_worker = nullptr;
    // The transfer running or last run: its row, whether it is raw, and how it ended.
    const DownloadRow* m_row = nullptr;
    bool m_rawRunning = false;
    std::shared_ptr<DownloadOutcome> m_outcome;
};

} // namespace kestrel
