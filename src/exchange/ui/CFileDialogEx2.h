#pragma once
#include <QFileDialog>

class QComboBox;

namespace kestrel {

/// The save dialog of the general export: a save-as dialog with the separator list
/// and the layout list of the shown data kind below it.
class CFileDialogEx2 : public QFileDialog {
    Q_OBJECT
public:
    CFileDialogEx2(int kind, QWidget* parent = nullptr);

    int separator() const { return m_separator; }
    int layoutIndex() const { return m_layout; }
    QString path() const;

    QComboBox* separatorList() const { return m_separatorList; }
    QComboBox* layoutList() const { return m_layoutList; }

private:
    QComboBox* m_separatorList;
    QComboBox* m_layoutList;
    int m_separator = 0, m_layout = 0;
};

} // namespace kestrel
