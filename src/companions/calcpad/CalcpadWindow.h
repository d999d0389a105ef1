#pragma once
#include <QWidget>
#include <functional>

#include "cogo/Cogo.h"

class QComboBox;
class QPlainTextEdit;
class QTabWidget;

namespace kestrel {

/// The coordinate calculator ("坐标计算小工具"): one page per computation, each with
/// its input fields, a "计算" button and a result text that can be selected and copied.
/// Every computation is a function of cogo/ in the core; the window only gathers texts.
class CCalcpadWindow : public QWidget {
    Q_OBJECT
public:
    explicit CCalcpadWindow(QWidget* parent = nullptr);
    QTabWidget* pages() const { return m_pages; }
    cogo::AngleUnit angleUnit() const;

private:
    using Compute = std::function<bool(const QStringList& inputs, cogo::Result* out, QString* error)>;
    /// A page of labelled line edits named "<key>.<n>", the button "<key>.calc", the
    /// result text "<key>.result" and the button "<key>.copy".
    void addPage(const QString& key, const QString& title, const QStringList& labels, const QString& hint,
                 Compute compute);
    QWidget* resultArea(const QString& key, QPlainTextEdit** result);

    QTabWidget* m_pages = nullptr;
    QComboBox* m_unit = nullptr;
};

} // namespace kestrel
