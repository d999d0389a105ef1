#pragma once

class QTableView;

namespace kestrel {

/// Keeps the point-name columns of a list wide enough for their names: a column whose
/// header names points ("点名", "测站名", "后视点名", ...) grows from the width its column
/// set gives it to the widest name among the first rows, up to `limit` pixels. The set
/// width stays the minimum, so an empty list looks as before. Follows every change of
/// the view's model (filled, appended to, reset).
void fitNameColumns(QTableView* view, int limit = 240);

} // namespace kestrel
