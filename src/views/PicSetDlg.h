#pragma once
#include <QDialog>

#include "plot/PlotRenderer.h"

class QListWidget;
class QSpinBox;

namespace kestrel {

/// "图片设置": a check list of what the plot shows — "点名", "高程", "代码" (the point
/// labels), "比例尺" (scale bar) and "指北针" (north arrow) — and the symbol size.
class CPicSetDlg : public QDialog {
    Q_OBJECT
public:
    /// The check list's rows, in order.
    enum Item { Names = 0, Heights, Codes, ScaleBar, NorthArrow };

    explicit CPicSetDlg(const PlotStyle& style, QWidget* parent = nullptr);
    bool showNames() const;
    /// `base` with the choices of the dialog.
    PlotStyle settings(PlotStyle base) const;
    QListWidget* list() const { return m_list; }
    QSpinBox* symbolSize() const { return m_symbolSize; }

private:
    bool checked(Item item) const;

    QListWidget* m_list;
    QSpinBox* m_symbolSize;
};

} // namespace kestrel
