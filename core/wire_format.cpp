#include "wire_format.h"

#include <QRegularExpression>
#include <QStringDecoder>

QByteArray encodeForm(const FormFields& fields) {
    // Unreserved characters stay; everything else is percent-encoded, then %20 becomes "+".
    auto encode = [](const QString& text) {
        QByteArray bytes = text.toUtf8().toPercentEncoding(QByteArray(" "));
        bytes.replace(' ', '+');
        return bytes;
    };
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += encode(name) + '=' + encode(value);
    }
    return body;
}

std::optional<QString> decodeText(const QByteArray& body, const QByteArray& contentType) {
    static const QRegularExpression charsetPattern(
        QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetPattern.match(QString::fromLatin1(contentType));
    std::optional<QStringConverter::Encoding> encoding;
    if (match.hasMatch())
        encoding = QStringConverter::encodingForName(match.captured(1).toLatin1().constData());
    if (!encoding || *encoding == QStringConverter::System)
        return QString::fromLatin1(body);
    // Stateless: a body that ends inside a character is an error, not a rest kept back for
    // bytes that will never come.
    QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
