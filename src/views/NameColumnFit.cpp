#include "views/NameColumnFit.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace kestrel {

namespace {

// The rows measured: enough for any real job's names, cheap for a very long table.
constexpr int kMeasuredRows = 5000;
// Room around the text inside a cell.
constexpr int kCellPadding = 12;

bool isNameHeader(const QString& header)
{
    return header.endsWith(QStringLiteral("点名")) || header == QStringLiteral("测站名");
}

void fitNow(QTableView* view, int limit)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QFontMetrics fm(view->font());
    const int rows = std::min(model->rowCount(), kMeasuredRows);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!isNameHeader(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()))
            continue;
        int widest = 0;
        for (int r = 0; r < rows; ++r)
            widest = std::max(widest, fm.horizontalAdvance(model->data(model->index(r, c)).toString()));
        const int wanted = std::min(limit, widest + kCellPadding);
        if (widest > 0 && wanted > view->columnWidth(c))
            view->setColumnWidth(c, wanted);
    }
}

} // namespace

void fitNameColumns(QTableView* view, int limit)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // Measured once after the model settles: the view sets the column set's widths
    // right after it resets the model, and rows often arrive in several pieces.
    auto pending = std::make_shared<bool>(false);
    auto schedule = [view, limit, pending] {
        if (*pending)
            return;
        *pending = true;
        QTimer::singleShot(0, view, [view, limit, pending] {
            *pending = false;
            fitNow(view, limit);
        });
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, schedule);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, schedule);
    QObject::connect(model, &QAbstractItemModel::dataChanged, view, schedule);
}

} // namespace kestrel
