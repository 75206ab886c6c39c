#pragma once

#include <optional>
#include <QColor>
#include <QObject>
#include <QString>

class PreferenceStore;

// Turns a colour text into a colour: every "#" removed, the rest read as hexadecimal after an
// optional "0x"; the low 32 bits are alpha, red, green, blue. nullopt when the text is not a
// hexadecimal number.
std::optional<QColor> colorFromText(const QString& text);
// The same, with "0xff" put in front first, as the service's "#RRGGBB" texts are stored.
std::optional<QColor> colorFromServiceText(const QString& text);
// A colour text that is not hexadecimal falls back to `fallback`.
QColor colorOr(const QString& text, const QColor& fallback);
// A colour that the service sends with an answer (a record's "colre" and "coldif", a notice's
// "coltit" and "fondotit"), read like the stored design colours: every "#" removed, "0xff" put
// in front. A text that is empty, blank or not hexadecimal gives `fallback`, so that a broken
// colour never turns into a transparent one.
QColor serviceColor(const QString& text, const QColor& fallback);

// The company design: four colour texts and two image texts with their defaults, read from the
// preference store by ver_diseno. Each holder reads the store for itself.
class Diseno : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultFondo = QStringLiteral("0xff033f75");
    static inline const QString defaultBoton = QStringLiteral("0xff18c2b2");
    static inline const QString defaultTxtBoton = QStringLiteral("0xffffffff");
    static inline const QString defaultIconos = QStringLiteral("0xffffffff");

    // Sets the defaults, then starts ver_diseno without waiting for it.
    explicit Diseno(PreferenceStore* store, QObject* parent = nullptr);

    QString cfondo = defaultFondo;
    QString cboton = defaultBoton;
    QString ctxtboton = defaultTxtBoton;
    QString ciconos = defaultIconos;
    QString imglogin;
    QString imglogo;

    bool leido() const { return m_leido; }

signals:
    // ver_diseno has considered all six keys.
    void listo();

private:
    void ver_diseno();

    PreferenceStore* m_store;
    bool m_leido = false;
};
