#pragma once
#include <QFileDialog>

class QComboBox;

namespace kestrel {

/// The import dialog: an open-file dialog with the separator, data-type and format
/// lists below it. Choosing a data type refills the format and separator lists.
class CFileDialogEx : public QFileDialog {
    Q_OBJECT
public:
    explicit CFileDialogEx(QWidget* parent = nullptr);

    int dataType() const { return m_type; }
    int dataFormat() const { return m_format; }
    int separator() const { return m_separator; }
    QString dataTypeText() const { return m_typeText; }
    QString dataFormatText() const { return m_formatText; }
    QString separatorTextChosen() const { return m_separatorText; }
    /// The chosen file ("" when none).
    QString path() const;

    QComboBox* separatorList() const { return m_separatorList; }
    QComboBox* dataTypeList() const { return m_typeList; }
    QComboBox* formatList() const { return m_formatList; }

    /// Formats offered for a data type.
    static QStringList formatsOf(int type);
    static QStringList dataTypeLabels();

private:
    void onTypeChanged(int type);
    QComboBox* m_separatorList;
    QComboBox* m_typeList;
    QComboBox* m_formatList;
    int m_type = 0, m_format = 0, m_separator = 0;
    QString m_typeText, m_formatText, m_separatorText;
};

} // namespace kestrel
