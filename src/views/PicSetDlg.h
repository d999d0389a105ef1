#pragma once
#include <QDialog>

class QListWidget;

namespace kestrel {

/// "图片设置": a check list with one item, "点名" (draw the point names).
class CPicSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPicSetDlg(bool showNames, QWidget* parent = nullptr);
    bool showNames() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list;
};

} // namespace kestrel
