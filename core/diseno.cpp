#include "diseno.h"

#include "core/platform/preference_store.h"
#include "preference_keys.h"

#include <QPointer>
#include <QTimer>

std::optional<QColor> colorFromText(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7f)
            return std::nullopt;
    // Only the low 32 bits count: the last eight hexadecimal digits.
    bool ok = false;
    const uint value = digits.right(8).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(value);
}

std::optional<QColor> colorFromServiceText(const QString& text) {
    QString stripped = text;
    stripped.remove(QLatin1Char('#'));
    return colorFromText(QStringLiteral("0xff") + stripped);
}

QColor colorOr(const QString& text, const QColor& fallback) {
    return colorFromText(text).value_or(fallback);
}

QColor serviceColor(const QString& text, const QColor& fallback) {
    // Without a digit of its own, "0xff" alone would read as a transparent blue.
    if (QString(text).remove(QLatin1Char('#')).trimmed().isEmpty())
        return fallback;
    return colorFromServiceText(text).value_or(fallback);
}

Diseno::Diseno(PreferenceStore* store, QObject* parent) : QObject(parent), m_store(store) {
    QTimer::singleShot(0, this, &Diseno::ver_diseno);
}

void Diseno::ver_diseno() {
    auto colour = [this](const QString& key, QString& target) {
        const QString stored = m_store ? m_store->text(key) : QString();
        if (!stored.isEmpty())
            target = QStringLiteral("0xff") + QString(stored).remove(QLatin1Char('#'));
    };
    auto image = [this](const QString& key, QString& target) {
        const QString stored = m_store ? m_store->text(key) : QString();
        if (!stored.isEmpty())
            target = stored;
    };
    colour(keys::cfondo, cfondo);
    colour(keys::cboton, cboton);
    colour(keys::ctxtboton, ctxtboton);
    colour(keys::ciconos, ciconos);
    image(keys::imglogin, imglogin);
    image(keys::imglogo, imglogo);
    m_leido = true;
    emit listo();
}
