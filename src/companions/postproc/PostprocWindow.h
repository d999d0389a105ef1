#pragma once
#include <QWidget>

#include "base/Messages.h"
#include "cogo/BatchForward.h"
#include "db/ProjectDatabase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kestrel {

/// Batch forward computation ("坐标批量正算"): computes the side shots of a downloaded
/// measurement table of the project database, shows them, and writes them into the
/// coordinate table. Messages (stations without orientation, database errors) go to
/// the message pane rather than to boxes.
class CPostprocWindow : public QWidget {
    Q_OBJECT
public:
    explicit CPostprocWindow(const QString& dbPath = QString(), QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QPlainTextEdit* messages() const { return m_messages; }

public slots:
    void OnCalculate();
    void OnStore();

private:
    void showMessages(const QStringList& lines);

    RecordingSink m_sink;
    ProjectDatabase m_db;
    cogo::ForwardResult m_result;
    QComboBox* m_source = nullptr;
    QComboBox* m_angles = nullptr;
    QCheckBox* m_oriented = nullptr;
    QPushButton* m_store = nullptr;
    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_messages = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace kestrel
