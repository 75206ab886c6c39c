#include "historial.h"

#include "core/console.h"
#include "core/diseno.h"
#include "core/platform/preference_store.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "tarjeta_registro.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/title_band.h"
#include "ui/title_bar.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

Historial::Historial(AppContext& context, const QString& day, QWidget* parent)
    : QWidget(parent), m_context(context), m_day(day), m_ciconos(Diseno::defaultIconos),
      m_cfondo(Diseno::defaultFondo) {
    setObjectName(QStringLiteral("historial"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TitleBar(context.images, TitleBar::Control::Back);
    connect(m_titleBar, &TitleBar::leadingClicked, this,
            [this] { m_context.navigator.remove(this); });
    layout->addWidget(m_titleBar);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    layout->addLayout(m_body, 1);

    m_spinnerArea = new QWidget(this);
    auto* spinnerLayout = new QVBoxLayout(m_spinnerArea);
    auto* spinner = new Spinner(36, m_spinnerArea);
    spinner->setObjectName(QStringLiteral("spinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_spinnerArea, 1);

    preferencias([this](std::optional<QList<Registro>> registros) {
        if (registros)
            m_registros += *registros;
        redraw();
    });
    esperar_diseno();
}

void Historial::preferencias(std::function<void(std::optional<QList<Registro>>)> done) {
    const QString usuario =
        m_context.preferences ? m_context.preferences->text(keys::usuario) : QString();
    const FormFields fields{{QStringLiteral("usuario"), usuario}, {QStringLiteral("fecha"), m_day}};
    m_context.client.postForm(paths::registros, fields, false, this,
                              [this, done](HttpResult result) {
                                  const RespuestaHistorial answer = leerHistorial(result);
                                  if (!answer.ok)
                                      return fail(answer.error);
                                  m_loading = false;
                                  m_sinRegistros = answer.sinRegistros;
                                  if (answer.sinRegistros)
                                      return done(std::nullopt);
                                  done(answer.registros);
                              });
}

void Historial::fail(const QString& error) {
    m_context.errors.unhandled(error);
}

void Historial::esperar_diseno() {
    m_diseno = new Diseno(m_context.preferences, this);
    connect(m_diseno, &Diseno::listo, this, [this] {
        m_ciconos = m_diseno->ciconos;
        m_cfondo = m_diseno->cfondo;
        m_imglogo = m_diseno->imglogo;
        m_titleBar->setDesign(m_ciconos, m_cfondo, m_imglogo);
    });
}

void Historial::redraw() {
    if (m_loading || m_content)
        return;
    m_spinnerArea->hide();

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contenido"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* dayBand = new TitleBand(m_day, m_content);
    dayBand->setObjectName(QStringLiteral("dia"));
    column->addWidget(dayBand);

    if (m_sinRegistros) {
        auto* none = new QLabel(QStringLiteral("No tienes ningún registro este día"), m_content);
        none->setObjectName(QStringLiteral("sinRegistros"));
        none->setFont(theme::regularFont(16));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 16, 0, 16);
        column->addWidget(none);
    }

    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("lista"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("tarjetas"));
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 12, 16, 12);
    cards->setSpacing(12);
    for (const Registro& registro : std::as_const(m_registros))
        cards->addWidget(new TarjetaRegistro(registro, list));
    cards->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_body->addWidget(m_content, 1);
    m_content->show();
}
