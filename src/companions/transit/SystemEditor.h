#pragma once
#include <QWidget>

#include "geo/CoordSystem.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace kestrel::transit {

/// Chooses one coordinate system: datum, kind, zone or central meridian, zone number in
/// front of the easting, projection height, or an EPSG code / PROJ text. It composes
/// the system name that the command line takes, so both read systems the same way.
class SystemEditor : public QWidget {
    Q_OBJECT
public:
    explicit SystemEditor(const QString& title, QWidget* parent = nullptr);
    /// The system name of the current choices.
    QString systemName() const;
    /// The system; false with *error set when the choices do not make one.
    bool system(geo::CoordSystem* out, QString* error) const;
    /// Sets the choices from a system name (false when it is not one).
    bool setSystemName(const QString& name);

    QComboBox* datumBox() const { return m_datum; }
    QComboBox* kindBox() const { return m_kind; }
    QLineEdit* zoneEdit() const { return m_zone; }
    QCheckBox* prefixBox() const { return m_prefix; }

signals:
    void changed();

private:
    void updateEnabled();
    QComboBox* m_datum;
    QComboBox* m_kind;
    QLineEdit* m_zone;
    QCheckBox* m_prefix;
    QLineEdit* m_height;
    QLineEdit* m_custom;
};

} // namespace kestrel::transit
