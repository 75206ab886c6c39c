#pragma once

#include <optional>
#include <QColor>
#include <QString>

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

// The app's dark blue: the design's default background, and the colour of the app's own bands,
// focus frames and spinner.
inline constexpr QRgb appDarkBlue = 0xFF033F75;

// The company design: four colour texts and two image texts with their defaults, and the four
// colours parsed once from their texts. SessionStore::ver_diseno reads it from the preference
// store; each holder asks for its own.
struct Diseno {
    static inline const QString defaultBackground =
        QStringLiteral("0x") + QString::number(appDarkBlue, 16); // "0xff033f75"
    static inline const QString defaultButton = QStringLiteral("0xff18c2b2");
    static inline const QString defaultButtonText = QStringLiteral("0xffffffff");
    static inline const QString defaultIcons = QStringLiteral("0xffffffff");

    // The design built from the six stored texts: a colour text that is not empty becomes
    // "0xff" followed by the text with every "#" removed, an image text that is not empty is
    // taken as it is; an empty text keeps its default.
    static Diseno fromStored(const QString& cfondo, const QString& cboton, const QString& ctxtboton,
                             const QString& ciconos, const QString& imglogin,
                             const QString& imglogo);

    QString cfondo = defaultBackground;
    QString cboton = defaultButton;
    QString ctxtboton = defaultButtonText;
    QString ciconos = defaultIcons;
    QString imglogin;
    QString imglogo;

    // The colours of the four texts; a text that is not hexadecimal gives its default's colour.
    QColor background = QColor::fromRgba(appDarkBlue);
    QColor button = QColor::fromRgba(0xFF18C2B2);
    QColor buttonText = QColor::fromRgba(0xFFFFFFFF);
    QColor icons = QColor::fromRgba(0xFFFFFFFF);
};
