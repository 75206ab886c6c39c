#include "avisero.h"

#include "app/app_context.h"
#include "app/console.h"
#include "app/dialog_overlay.h"
#include "app/navigator.h"
#include "app/title_bar.h"
#include "json_text.h"
#include "session/diseno.h"
#include "session/service_client.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QFont rregular(int pixels) {
    QFont font(QStringLiteral("rregular"));
    font.setPixelSize(pixels);
    return font;
}

// A key of the notice that must hold text; anything else reads as empty.
QString texto(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// The rule of the service's colours ("#" removed, "0xff" in front); an empty or
// non-hexadecimal text keeps the fallback, so that a broken colour never hides the title.
QColor colorAviso(const QString& text, const QColor& fallback) {
    if (QString(text).remove(QLatin1Char('#')).trimmed().isEmpty())
        return fallback;
    return colorFromServiceText(text).value_or(fallback);
}
} // namespace

RespuestaAviso leerRespuestaAviso(const HttpResult& result) {
    RespuestaAviso answer;
    if (result.outcome == HttpResult::Outcome::TimedOut) {
        answer.resultado = RespuestaAviso::Resultado::TiempoAgotado;
        answer.error = kConnectionTimeout;
        return answer;
    }
    if (!result.answered()) {
        answer.error = result.error.isEmpty() ? kHttpConnectionError : result.error;
        return answer;
    }
    const std::optional<QString> text = ServiceClient::decodeText(result.body, result.contentType);
    if (!text) {
        answer.error =
            QStringLiteral("La respuesta del aviso no se pudo leer con su juego de caracteres.");
        return answer;
    }
    QString parseError;
    const std::optional<QJsonValue> value = parseJsonValue(text->toUtf8(), &parseError);
    if (!value) {
        answer.error = QStringLiteral("La respuesta del aviso no es JSON válido: ") + parseError;
        return answer;
    }
    if (!value->isObject()) {
        answer.error = QStringLiteral("La respuesta del aviso es %1 en lugar de un objeto JSON.")
                           .arg(jsonKindName(*value));
        return answer;
    }
    const QJsonObject object = value->toObject();
    const QJsonValue respuesta = object.value(QStringLiteral("respuesta"));
    answer.respuesta = jsonPlainText(respuesta);
    if (!respuesta.isString() || respuesta.toString() != QLatin1String("1")) {
        answer.resultado = RespuestaAviso::Resultado::SinAviso;
        return answer;
    }
    answer.resultado = RespuestaAviso::Resultado::Aviso;
    answer.aviso = {
        texto(object, QStringLiteral("coltit")), texto(object, QStringLiteral("fondotit")),
        texto(object, QStringLiteral("titulo")), texto(object, QStringLiteral("mensaje"))};
    return answer;
}

void avisero(AppContext& context, const QString& usuario, const QString& es, QWidget* screen,
             std::function<void(QString)> mensaje_final) {
    const FormFields fields{{QStringLiteral("usuario"), usuario}, {QStringLiteral("es"), es}};
    AppContext* ctx = &context;
    // Without a screen the answer is tied to the stack, which lives as long as the app.
    QObject* owner = screen ? static_cast<QObject*>(screen) : &context.navigator;
    context.client.postForm(
        paths::avisero, fields, true, owner,
        [ctx, screen, mensaje_final = std::move(mensaje_final)](HttpResult result) {
            // A screen taken off the stack is deleted shortly after; until then it hears
            // nothing either.
            if (screen && !ctx->navigator.contains(screen))
                return;
            const RespuestaAviso answer = leerRespuestaAviso(result);
            switch (answer.resultado) {
            case RespuestaAviso::Resultado::Aviso:
            case RespuestaAviso::Resultado::SinAviso:
                ctx->console.line(answer.respuesta);
                if (answer.resultado == RespuestaAviso::Resultado::Aviso)
                    ctx->navigator.pushFullScreenDialog(new Avisero(*ctx, answer.aviso));
                return;
            case RespuestaAviso::Resultado::TiempoAgotado:
            case RespuestaAviso::Resultado::Fallo:
                break;
            }
            if (ctx->overlay.isShowing())
                ctx->overlay.dismissTop();
            const bool timedOut = answer.resultado == RespuestaAviso::Resultado::TiempoAgotado;
            ctx->console.line(timedOut ? kConnectionTimeout : kHttpConnectionError);
            if (mensaje_final)
                mensaje_final(timedOut ? kConnectionTimeout : answer.error);
        });
}

Avisero::Avisero(AppContext& context, Aviso aviso, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_aviso(std::move(aviso)),
      m_colorTitulo(colorAviso(m_aviso.coltit, defaultColorTitulo)),
      m_colorFondo(colorAviso(m_aviso.fondotit, defaultFondoTitulo)),
      m_ciconos(Diseno::defaultIconos), m_cfondo(Diseno::defaultFondo) {
    setObjectName(QStringLiteral("avisero"));
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A full-screen dialog page: its title bar closes it with a close mark.
    m_titleBar =
        new TitleBar(m_ctx.images, TitleBar::Control::Close, TitleBar::Control::None, this);
    connect(m_titleBar, &TitleBar::leadingClicked, this, &Avisero::cerrar);
    layout->addWidget(m_titleBar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aviseroScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("aviseroBody"));
    body->setAutoFillBackground(true);
    body->setPalette(page);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 16);
    list->setSpacing(16);

    m_banda = new QLabel(m_aviso.titulo, body);
    m_banda->setObjectName(QStringLiteral("aviseroTitulo"));
    m_banda->setTextFormat(Qt::PlainText);
    m_banda->setAlignment(Qt::AlignCenter);
    m_banda->setWordWrap(true);
    m_banda->setMargin(16);
    m_banda->setFont(rregular(20));
    m_banda->setAutoFillBackground(true);
    QPalette band = m_banda->palette();
    band.setColor(QPalette::Window, m_colorFondo);
    band.setColor(QPalette::WindowText, m_colorTitulo);
    m_banda->setPalette(band);
    list->addWidget(m_banda);

    // The HTML view: the fragment's root takes 16 px "rregular" from the view's font; links are
    // drawn as links but lead nowhere.
    m_mensaje = new QLabel(body);
    m_mensaje->setObjectName(QStringLiteral("aviseroMensaje"));
    m_mensaje->setTextFormat(Qt::RichText);
    m_mensaje->setWordWrap(true);
    m_mensaje->setFont(rregular(16));
    m_mensaje->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_mensaje->setContentsMargins(16, 0, 16, 0);
    m_mensaje->setOpenExternalLinks(false);
    m_mensaje->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_mensaje->setText(m_aviso.mensaje);
    list->addWidget(m_mensaje);

    m_cerrar = new QPushButton(QStringLiteral("Cerrar"), body);
    m_cerrar->setObjectName(QStringLiteral("aviseroCerrar"));
    m_cerrar->setFont(rregular(16));
    m_cerrar->setCursor(Qt::PointingHandCursor);
    m_cerrar->setStyleSheet(
        QStringLiteral("QPushButton { background: #033f75; color: white; border: none;"
                       " border-radius: 6px; padding: 10px 28px; }"
                       "QPushButton:focus { border: 2px solid #18c2b2; }"));
    connect(m_cerrar, &QPushButton::clicked, this, &Avisero::cerrar);
    list->addWidget(m_cerrar, 0, Qt::AlignHCenter);
    list->addStretch(1);

    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    m_titleBar->setDesign(m_ciconos, m_cfondo, m_imglogo);
    esperar_diseno();
}

void Avisero::esperar_diseno() {
    delete m_diseno;
    m_diseno = new Diseno(m_ctx.preferences, this);
    connect(m_diseno, &Diseno::listo, this, [this] {
        m_ciconos = m_diseno->ciconos;
        m_cfondo = m_diseno->cfondo;
        m_imglogo = m_diseno->imglogo;
        m_titleBar->setDesign(m_ciconos, m_cfondo, m_imglogo);
        emit disenoAplicado();
    });
}

void Avisero::cerrar() {
    m_ctx.navigator.remove(this);
}
