/*
 * Draws a full-width promotions button and shows it only while the service says promotions are on.
 * The strip asks the service when it is built and again at each resume of the app; the answer
 * arrives later in a callback, which sets m_mostrar and then has redibujar apply it. A click takes
 * a separate path: it opens the discounts address through the platform's URL opener. Failures on
 * both paths go to the context's error log and leave the strip's visibility alone.
 */
#include "promos.h"

#include "app_context.h"
#include "app_lifecycle.h"
#include "core/console.h"
#include "core/platform/url_opener.h"
#include "core/service_client.h"
#include "icons.h"
#include "theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
const QString kTexto = QStringLiteral("Ver Promociones");
constexpr int kPadding = 8;
constexpr int kEstrella = 22;
constexpr int kHueco = 5;

QFont fuenteBoton() {
    return theme::mediumFont(17);
}
} // namespace

BotonPromos::BotonPromos(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("verPromociones"));
    setText(kTexto);
    setAccessibleName(kTexto);
    setFont(fuenteBoton());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The star and the text share one row, so the taller sets the height: a font 20 high gives 8 * 2 +
// 22 = 38.
QSize BotonPromos::sizeHint() const {
    const QFontMetrics metrics(font());
    const int content = qMax(kEstrella, metrics.height());
    return {kPadding * 2 + kEstrella + kHueco + metrics.horizontalAdvance(text()),
            kPadding * 2 + content};
}

void BotonPromos::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), isDown() ? fondo.darker(110) : fondo);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int contentWidth = kEstrella + kHueco + textWidth;
    // Centres star, gap and text as one block: at width 300 with text 150 wide, the block is 177
    // and starts at 61. In a button narrower than the block, x turns negative and both ends are
    // cut.
    const int x = (width() - contentWidth) / 2;
    const int starY = (height() - kEstrella) / 2;
    // The shadow star lies slightly down and to the right of the yellow one.
    painter.drawPixmap(x + 1, starY + 2,
                       tintedPixmap(QStringLiteral("star"), QColor(0xFF3E2723), kEstrella));
    painter.drawPixmap(x, starY,
                       tintedPixmap(QStringLiteral("star"), QColor(0xFFFFEB3B), kEstrella));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRect(x + kEstrella + kHueco, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so -3
        // leaves the same two-pixel margin as on the left and top.
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

Promos::Promos(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("promos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_boton = new BotonPromos(this);
    layout->addWidget(m_boton);
    connect(m_boton, &QAbstractButton::clicked, this, &Promos::abrirliga);
    connect(&m_context.lifecycle, &AppLifecycle::resumed, this, &Promos::mostrar_promo);
    redibujar();
    mostrar_promo();
}

void Promos::mostrar_promo() {
    const QUrl url = m_context.client.config().httpsUrl(paths::promotions);
    m_context.client.get(url, true, AnswerKind::Text, this, [this](HttpResult result) {
        if (result.outcome != HttpResult::Outcome::Answered) {
            // Nobody handles a failed query: it goes to the log and the strip stays as it was.
            m_context.errors.unhandled(result.error.isEmpty() ? kHttpConnectionError
                                                              : result.error);
            return;
        }
        // Exactly "1", with nothing around it, means promotions are on; the status is not
        // looked at.
        m_mostrar = result.body == QByteArrayLiteral("1");
        // An answer such as "1" plus a line break, or an empty one, counts as off and hides a
        // strip already showing.
        redibujar();
    });
}

void Promos::abrirliga() {
    const QUrl url = m_context.client.config().httpsUrl(paths::discounts);
    UrlOpener* opener = m_context.urlOpener;
    // A null opener and a refused address both fall through to the log entry below.
    if (opener && opener->canOpen(url)) {
        opener->open(url);
        return;
    }
    m_context.errors.unhandled(QStringLiteral("Could not launch ") + url.toString());
}

void Promos::redibujar() {
    // The layout gives a hidden button no room, and with zero margins the strip then asks for no
    // height.
    m_boton->setVisible(m_mostrar);
}
