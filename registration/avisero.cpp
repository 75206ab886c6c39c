#include "avisero.h"

#include "core/console.h"
#include "core/diseno.h"
#include "core/service_client.h"
#include "ui/accessible_role.h"
#include "ui/app_context.h"
#include "ui/dialog_overlay.h"
#include "ui/focus_chain.h"
#include "ui/inert_html_view.h"
#include "ui/navigator.h"
#include "ui/text_budget.h"
#include "ui/theme.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

void avisero(AppContext& context, const QString& usuario, const QString& es, QWidget* screen,
             std::function<void(QString)> mensaje_final) {
    const FormFields fields{{QStringLiteral("usuario"), usuario}, {QStringLiteral("es"), es}};
    AppContext* ctx = &context;
    // Without a screen the answer is tied to the stack, which lives as long as the app.
    QObject* owner = screen ? static_cast<QObject*>(screen) : &context.navigator;
    context.client.postForm(
        paths::notice, fields, Timing::Timed, owner,
        [ctx, screen, mensaje_final = std::move(mensaje_final)](HttpResult result) {
            // A screen taken off the stack is deleted shortly after; until then it hears
            // nothing either.
            if (screen && !ctx->navigator.contains(screen))
                return;
            const ServiceAnswer<NoticeAnswer> answer = readNoticeAnswer(result);
            if (answer.ok()) {
                ctx->console.line(answer->respuesta);
                if (answer->outcome == NoticeAnswer::Outcome::Notice)
                    ctx->navigator.pushFullScreenDialog(new Avisero(*ctx, answer->notice));
                return;
            }
            if (ctx->overlay.isShowing())
                ctx->overlay.dismissTop();
            writeFailureLines(ctx->console, answer.failure());
            if (mensaje_final)
                mensaje_final(answer.failure().text());
        });
}

// A full-screen dialog page: its title bar closes it with a close mark.
Avisero::Avisero(AppContext& context, Notice notice, QWidget* parent)
    : DesignedPage(context, {.leading = TitleBar::Control::Close}, parent),
      m_notice(std::move(notice)),
      // A title colour that is missing or not hexadecimal draws white on the app's dark blue.
      m_titleColor(serviceColor(m_notice.coltit, theme::white)),
      m_titleBackground(serviceColor(m_notice.fondotit, theme::darkBlue)) {
    setObjectName(QStringLiteral("avisero"));
    // A full-screen dialog: announced as one, by the notice's title.
    accessible_role::set(this, QAccessible::Dialog);
    setAccessibleName(m_notice.titulo.trimmed().isEmpty()
                          ? QStringLiteral("Aviso")
                          : text_budget::fit(m_notice.titulo, text_budget::kTitle));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("noticeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(createContent());
    body()->addWidget(scroll, 1);
    // The page opens on "Cerrar".
    focus_chain::adopt(this, m_closeButton, titleBar());

    esperar_diseno();
}

// The page's body, under its title bar: the title band, the message and "Cerrar".
QWidget* Avisero::createContent() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("noticeBody"));
    content->setAutoFillBackground(true);
    content->setPalette(palette());
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 16);
    list->setSpacing(16);

    list->addWidget(createTitleBand(content));
    list->addWidget(createMessageView(content));
    list->addWidget(createCloseButton(content), 0, Qt::AlignHCenter);
    list->addStretch(1);
    return content;
}

QLabel* Avisero::createTitleBand(QWidget* content) {
    m_titleBand = new QLabel(text_budget::fit(m_notice.titulo, text_budget::kTitle), content);
    m_titleBand->setObjectName(QStringLiteral("noticeTitle"));
    m_titleBand->setTextFormat(Qt::PlainText);
    m_titleBand->setAlignment(Qt::AlignCenter);
    m_titleBand->setWordWrap(true);
    m_titleBand->setMargin(16);
    m_titleBand->setFont(theme::regularFont(20));
    m_titleBand->setAutoFillBackground(true);
    QPalette band = m_titleBand->palette();
    band.setColor(QPalette::Window, m_titleBackground);
    band.setColor(QPalette::WindowText, m_titleColor);
    m_titleBand->setPalette(band);
    return m_titleBand;
}

InertHtmlView* Avisero::createMessageView(QWidget* content) {
    // The HTML view: the fragment, rebuilt from an allow-list, takes 16 px "rregular" from the
    // view's font at its root; links are drawn as links but lead nowhere; its http(s) pictures
    // load through the app's image loader, and nothing else it names is ever loaded.
    m_messageView = new InertHtmlView(m_context.images, content);
    m_messageView->setObjectName(QStringLiteral("noticeMessage"));
    m_messageView->setAccessibleName(QStringLiteral("Mensaje del aviso"));
    m_messageView->setFont(theme::regularFont(16));
    m_messageView->setContentsMargins(16, 0, 16, 0);
    m_messageView->setFragment(m_notice.mensaje);
    return m_messageView;
}

QPushButton* Avisero::createCloseButton(QWidget* content) {
    m_closeButton = new QPushButton(QStringLiteral("Cerrar"), content);
    m_closeButton->setObjectName(QStringLiteral("noticeCloseButton"));
    m_closeButton->setFont(theme::regularFont(16));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 6px; padding: 10px 28px; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(theme::darkBlue.name(), theme::teal.name()));
    // The page's one button has the focus from the start: Enter (or Space) closes it, as
    // Escape does.
    m_closeButton->setAutoDefault(true);
    connect(m_closeButton, &QPushButton::clicked, this, &Avisero::dismiss);
    return m_closeButton;
}

void Avisero::dismiss() {
    m_context.navigator.remove(this);
}
