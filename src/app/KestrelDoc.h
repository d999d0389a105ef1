#pragma once
#include <QObject>

namespace kestrel {

/// The document holds no data (everything lives in the database); it only tells its
/// views to rebuild when the data kind changed.
class CKestrelDoc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void UpdateAllViews() { Q_EMIT viewsUpdated(); }
Q_SIGNALS:
    void viewsUpdated();
};

} // namespace kestrel
