/*
 * Composes one coordinate system from datum, kind, zone, zone prefix, projection height, or a
 * custom EPSG/PROJ text, and turns these choices into the text name that parseSystem reads.
 * systemName builds that name from the widgets, and system parses it. setSystemName goes the other
 * way, parsing a name and setting the widgets to match. updateEnabled enables only the fields the
 * current kind uses, and every edit emits changed so the owner can refresh.
 */
#include "companions/transit/SystemEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrel::transit {

using namespace kestrel::geo;

namespace {
// The kinds of the list, with the part of the system name each stands for.
struct KindEntry { const char* label; const char* name; };
// Rows of the kind combo box, in the order the enum below numbers them. The custom row has an
// empty name part because systemName returns the custom text directly for it.
constexpr KindEntry kKinds[] = {
    {"大地坐标（十进制度）", "GEO"},  {"大地坐标（D.MMSS）", "GEO:DMS"}, {"大地坐标（度分秒）", "GEO:TEXT"},
    {"空间直角坐标XYZ", "XYZ"},      {"高斯投影3°带", "GK3"},         {"高斯投影6°带", "GK6"},
    {"高斯投影（中央子午线）", "GK"}, {"UTM投影", "UTM"},             {"EPSG代码或PROJ定义", ""},
};
// Row indices of m_kind. This enum and kKinds must be changed together, since updateEnabled,
// systemName and setSystemName compare the current row against these values.
enum { kGeo, kGeoDms, kGeoText, kXyz, kGk3, kGk6, kGkCm, kUtm, kCustom };
}

SystemEditor::SystemEditor(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* box = new QGroupBox(title, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto* form = new QFormLayout(box);
    m_datum = new QComboBox(box);
    // The item data holds datumName, which systemName puts in the name and setSystemName looks up
    // with findData.
    for (Datum d : {Datum::Cgcs2000, Datum::Xian1980, Datum::Beijing1954, Datum::Wgs84})
        m_datum->addItem(datumLabel(d), datumName(d));
    m_kind = new QComboBox(box);
    for (const KindEntry& k : kKinds)
        m_kind->addItem(QString::fromUtf8(k.label), QString::fromUtf8(k.name));
    m_zone = new QLineEdit(box);
    m_zone->setPlaceholderText(QStringLiteral("带号，或中央子午线（度）；UTM如50N"));
    m_prefix = new QCheckBox(QStringLiteral("东坐标前加带号"), box);
    m_height = new QLineEdit(box);
    m_height->setPlaceholderText(QStringLiteral("0"));
    m_custom = new QLineEdit(box);
    m_custom->setPlaceholderText(QStringLiteral("如 EPSG:4527 或 +proj=..."));
    form->addRow(QStringLiteral("基准："), m_datum);
    form->addRow(QStringLiteral("坐标类型："), m_kind);
    form->addRow(QStringLiteral("带号/中央子午线："), m_zone);
    form->addRow(QString(), m_prefix);
    form->addRow(QStringLiteral("投影面高程（米）："), m_height);
    form->addRow(QStringLiteral("EPSG/PROJ："), m_custom);
    for (QComboBox* c : {m_datum, m_kind})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); emit changed(); });
    for (QLineEdit* e : {m_zone, m_height, m_custom})
        connect(e, &QLineEdit::textChanged, this, &SystemEditor::changed);
    connect(m_prefix, &QCheckBox::toggled, this, &SystemEditor::changed);
    // Sets the enabled state for the first row (decimal-degree geographic): zone, prefix, height
    // and custom start disabled.
    updateEnabled();
}

void SystemEditor::updateEnabled()
{
    const int k = m_kind->currentIndex();
    const bool gk = k == kGk3 || k == kGk6 || k == kGkCm;
    // A custom EPSG/PROJ definition carries its own datum, so the datum box is disabled for it.
    m_datum->setEnabled(k != kCustom);
    m_zone->setEnabled(gk || k == kUtm);
    // The zone prefix applies only to numbered 3° and 6° zones, not to the central-meridian form
    // or UTM.
    m_prefix->setEnabled(k == kGk3 || k == kGk6);
    m_height->setEnabled(gk);
    m_custom->setEnabled(k == kCustom);
}

QString SystemEditor::systemName() const
{
    const int k = m_kind->currentIndex();
    // For custom input only the trimmed text is returned. The datum and other fields are ignored.
    if (k == kCustom)
        return m_custom->text().trimmed();
    // The form is "<datum>:<kind>[:zone][,zone][,h=height]". For example, datum name D, kind GK3,
    // zone "39", prefix checked and height "50" give "D:GK3:39,zone,h=50".
    QString name = m_datum->currentData().toString() + QLatin1Char(':') + m_kind->currentData().toString();
    const QString zone = m_zone->text().trimmed();
    if ((k == kGk3 || k == kGk6 || k == kGkCm || k == kUtm) && !zone.isEmpty())
        name += QLatin1Char(':') + zone;
    if ((k == kGk3 || k == kGk6) && m_prefix->isChecked())
        name += QStringLiteral(",zone");
    const QString h = m_height->text().trimmed();
    // Only an empty height or the exact text "0" is dropped, so both give the same name; "0.0" is
    // still appended.
    if ((k == kGk3 || k == kGk6 || k == kGkCm) && !h.isEmpty() && h != QLatin1String("0"))
        name += QStringLiteral(",h=") + h;
    return name;
}

bool SystemEditor::system(CoordSystem* out, QString* error) const
{
    // Parsing the composed name lets the editor and the command line share one reader.
    return parseSystem(systemName(), out, error);
}

bool SystemEditor::setSystemName(const QString& text)
{
    CoordSystem s;
    // The text is parsed first, so an invalid name leaves every widget unchanged.
    if (!parseSystem(text, &s, nullptr))
        return false;
    if (s.kind == SystemKind::Custom) {
        // For a custom system only the kind and custom text are set. The datum, zone and height
        // fields keep their old contents.
        m_kind->setCurrentIndex(kCustom);
        m_custom->setText(s.definition);
        return true;
    }
    // The datum row is found by the datumName stored as item data.
    m_datum->setCurrentIndex(m_datum->findData(datumName(s.datum)));
    int k = kGeo;
    QString zone;
    switch (s.kind) {
    // D.MMSS angles map to kGeoDms, text angles to kGeoText, and any other format to decimal
    // degrees.
    case SystemKind::Geographic: k = s.angles == AngleFormat::Dmmss ? kGeoDms : s.angles == AngleFormat::Text ? kGeoText : kGeo; break;
    case SystemKind::Geocentric: k = kXyz; break;
    case SystemKind::GaussKruger:
        // A zone width of 0 means the central-meridian form, 3 means 3° zones, and any other width
        // is shown as 6°. The zone text is the meridian (12 significant digits), the zone number
        // if positive, or empty.
        k = s.zoneWidth == 0 ? kGkCm : s.zoneWidth == 3 ? kGk3 : kGk6;
        zone = s.zoneWidth == 0 ? QString::number(s.centralMeridian, 'g', 12) : s.zone > 0 ? QString::number(s.zone) : QString();
        break;
    // A UTM zone is written as number plus hemisphere letter, for example zone 50 south → "50S".
    case SystemKind::Utm: k = kUtm; zone = QStringLiteral("%1%2").arg(s.zone).arg(s.south ? 'S' : 'N'); break;
    case SystemKind::Custom: break;
    }
    // Each setter here can emit changed, so listeners may see the intermediate states while the
    // fields are filled.
    m_kind->setCurrentIndex(k);
    m_zone->setText(zone);
    m_prefix->setChecked(s.zonePrefix);
    // A zero height is shown as empty, matching systemName, which leaves out an empty height.
    m_height->setText(s.projectionHeight != 0 ? QString::number(s.projectionHeight, 'g', 12) : QString());
    return true;
}

} // namespace kestrel::transit
