/*
 * Paints a promotions button and shows it according to the service's last readable answer.
 * Construction and each resume start a query; its answer sets m_offered, and redraw() carries that
 * flag over to the button. A click leaves the flag alone and only hands the discounts path to the
 * session actions.
 */
#include "promos.h"

#include "core/console.h"
#include "core/promotions_answer.h"
#include "core/service_client.h"
#include "ui/app_context.h"
#include "ui/app_lifecycle.h"
#include "ui/icons.h"
#include "ui/session_actions.h"
#include "ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
const QString kText = QStringLiteral("Ver Promociones");
constexpr int kPadding = 8;
constexpr int kStarSize = 22;
constexpr int kStarGap = 5;

QFont buttonFont() {
    return theme::mediumFont(17);
}
} // namespace

PromosButton::PromosButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("showPromotions"));
    setText(kText);
    setAccessibleName(kText);
    setFont(buttonFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The taller of star and text sets the height: with text 140 wide and 20 high, the hint is 8 * 2 +
// 22 + 5 + 140 = 183 by 8 * 2 + 22 = 38.
QSize PromosButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int content = qMax(kStarSize, metrics.height());
    return {kPadding * 2 + kStarSize + kStarGap + metrics.horizontalAdvance(text()),
            kPadding * 2 + content};
}

void PromosButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), isDown() ? background.darker(110) : background);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int contentWidth = kStarSize + kStarGap + textWidth;
    // Star, gap and text are centred as one block: at width 360 with text 140 wide, x is (360 -
    // 167) / 2 = 96.
    const int x = (width() - contentWidth) / 2;
    const int starY = (height() - kStarSize) / 2;
    // The shadow star lies slightly down and to the right of the yellow one.
    painter.drawPixmap(x + 1, starY + 2,
                       tintedPixmap(QStringLiteral("star"), QColor(0xFF3E2723), kStarSize));
    // Painted second, so it covers all but the shadow's offset edge.
    painter.drawPixmap(x, starY,
                       tintedPixmap(QStringLiteral("star"), QColor(0xFFFFEB3B), kStarSize));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRect(x + kStarSize + kStarGap, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // A one-pixel pen draws one pixel past the rectangle's width and height, so -3 on the far
        // sides matches 2 on the near ones: at width 360 the outline runs from 2 to 357.
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

Promos::Promos(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("promos"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_button = new PromosButton(this);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &Promos::abrirliga);
    connect(&m_context.lifecycle, &AppLifecycle::resumed, this, &Promos::mostrar_promo);
    // m_offered is still false, so the button stays hidden until a first answer turns it on.
    redraw();
    mostrar_promo();
}

void Promos::mostrar_promo() {
    const QUrl url = m_context.client.config().httpsUrl(paths::promotions);
    m_context.client.get(url, Timing::Timed, AnswerKind::Text, this, [this](HttpResult result) {
        const ServiceAnswer<bool> offered = readPromotionsAnswer(result);
        if (!offered.ok()) {
            // Nobody handles a failed query: it goes to the log and the strip stays as it was.
            m_context.console.unhandled(offered.failure().text());
            return;
        }
        m_offered = offered.value();
        redraw();
    });
}

void Promos::abrirliga() {
    m_context.sessionActions.abrirliga(paths::discounts);
}

// The layout skips a hidden button and has no margins, which lets the strip collapse.
void Promos::redraw() {
    m_button->setVisible(m_offered);
}
