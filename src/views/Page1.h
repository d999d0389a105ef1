#pragma once
#include <QWidget>

class QComboBox;
class QPushButton;

namespace kestrel {

class CKestrelScrollView;

/// The line-connection panel ("连线成图"): choose a from and a to point, "连线" draws a
/// segment between them on the plot; the segment list selects one segment (highlighted
/// in green) or "所有线段", and "删除" removes the selection.
class CPage1 : public QWidget {
    Q_OBJECT
public:
    explicit CPage1(CKestrelScrollView& view, QWidget* parent = nullptr);

    /// Fills the from and to lists with the plot's point names and rebuilds the segment
    /// list; entry 0 is selected in all three.
    void Fill();
    /// "连线".
    void OnConnect();
    /// A new choice in the segment list.
    void OnSelectSegment(int index);
    /// "删除".
    void OnDelete();

    QComboBox* fromList() const { return m_from; }
    QComboBox* toList() const { return m_to; }
    QComboBox* segmentList() const { return m_segments; }
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    void rebuildSegmentList();
    CKestrelScrollView& m_view;
    QComboBox* m_from;
    QComboBox* m_to;
    QComboBox* m_segments;
    QPushButton* m_connect;
    QPushButton* m_delete;
};

} // namespace kestrel
