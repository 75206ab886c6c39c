/*
 * Builds a page with a title bar, a heading band and a scrolling list of cards, and redraws it
 * when the design arrives by signal. The constructor draws once with default design values and no
 * cards, then esperar_diseno() creates a Diseno whose listo signal fills m_entradas from
 * m_recibidas and calls redraw(). Each card carries only its position, and elegir() splits the
 * entry again from m_entradas, so cards and entries must keep the same order. A complete choice
 * goes through guardar_prefs_sucursales_configuracion(), whose callback replaces the route.
 */
#include "layout_sucursales.h"

#include "core/console.h"
#include "core/diseno.h"
#include "core/platform/preference_store.h"
#include "core/preference_keys.h"
#include "core/registration_mode.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

Layout_Sucursales::Layout_Sucursales(AppContext& context, QStringList recibidas, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_recibidas(std::move(recibidas)),
      m_ciconos(Diseno::defaultIconos), m_cfondo(Diseno::defaultFondo) {
    setObjectName(QStringLiteral("layoutSucursales"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titleBar =
        new TitleBar(m_ctx.images, TitleBar::Control::Close, TitleBar::Control::None, this);
    connect(m_titleBar, &TitleBar::leadingClicked, this, [this] { m_ctx.navigator.remove(this); });
    layout->addWidget(m_titleBar);

    auto* band = new QLabel(QStringLiteral("Selecciona una Sucursal"), this);
    band->setObjectName(QStringLiteral("sucursalesBand"));
    band->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("rregular"));
    font.setPixelSize(18);
    band->setFont(font);
    band->setStyleSheet(
        QStringLiteral("QLabel { background: #e6e6e6; color: #033f75; padding: 14px; }"));
    layout->addWidget(band);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("sucursalesList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 12, 16, 12);
    m_listLayout->setSpacing(8);
    // The stretch stays last and takes the spare height, so that a few cards keep to the top of
    // the list.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    layout->addWidget(scroll, 1);

    // m_entradas is still empty here, so this pass only gives the title bar its default values.
    // The redrawn signal it emits comes before a caller can have connected to it.
    redraw();
    esperar_diseno();
}

// Can be called again: deleting the previous Diseno also drops its connection, so only the newest
// one can trigger a redraw. The prepared entries are kept, because m_preparadas lets them be built
// only once.
void Layout_Sucursales::esperar_diseno() {
    delete m_diseno;
    m_diseno = new Diseno(m_ctx.preferences, this);
    connect(m_diseno, &Diseno::listo, this, [this] {
        m_ciconos = m_diseno->ciconos;
        m_cfondo = m_diseno->cfondo;
        m_imglogo = m_diseno->imglogo;
        if (!m_preparadas) {
            m_entradas = prepararEntradas(m_recibidas);
            m_preparadas = true;
        }
        redraw();
    });
}

Layout_Sucursales::Sucursal Layout_Sucursales::separar(int posicion) const {
    return separarSucursal(m_entradas.value(posicion));
}

// Deletes the old cards and builds new ones, so a pointer taken earlier from cards() is invalid
// after this call. A deleted card also leaves the layout, which lets the positions start again at
// 0.
void Layout_Sucursales::redraw() {
    m_titleBar->setDesign(m_ciconos, m_cfondo, m_imglogo);
    for (QPushButton* card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    QFont font(QStringLiteral("rregular"));
    font.setPixelSize(16);
    for (int i = 0; i < m_entradas.size(); ++i) {
        const Sucursal sucursal = separar(i);
        auto* card = new QPushButton(sucursal.nombre, m_list);
        card->setObjectName(QStringLiteral("sucursal%1").arg(i));
        card->setAccessibleName(sucursal.nombre);
        card->setFont(font);
        card->setAutoDefault(false);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(56);
        card->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; padding: 0 16px; background: white; color: #212121;"
            " border: 1px solid #dddddd; border-radius: 6px; }"
            "QPushButton:hover, QPushButton:focus { background: #eef3f8; }"
            "QPushButton:disabled { color: #9e9e9e; }"));
        // An entry without its mode and identifier cannot be chosen: storing it would leave a
        // half-configured branch behind.
        card->setEnabled(sucursal.completa);
        connect(card, &QPushButton::clicked, this, [this, i] { elegir(i); });
        // Inserting at i keeps the cards in front of the stretch: with three entries they take
        // places 0, 1 and 2, and the stretch moves to 3.
        m_listLayout->insertWidget(i, card);
        m_cards.append(card);
    }
    emit redrawn();
}

void Layout_Sucursales::elegir(int posicion) {
    const Sucursal sucursal = separar(posicion);
    if (!sucursal.completa)
        return;
    const QString modo = sucursal.modo;
    // `modo` is captured by value for the callback. A code that forCode() does not know leaves
    // this screen open, with the choice already stored.
    guardar_prefs_sucursales_configuracion(modo, sucursal.id, sucursal.nombre, [this, modo] {
        if (const RegistrationMode* mode = RegistrationMode::forCode(modo))
            m_ctx.navigator.replaceRoute(mode->route);
    });
}

// Calls `done` before returning, even without a preference store or after a failed flush, so
// `done` is no proof that the values were saved.
void Layout_Sucursales::guardar_prefs_sucursales_configuracion(const QString& modo,
                                                               const QString& sucursal,
                                                               const QString& nombre,
                                                               std::function<void()> done) {
    PreferenceStore* prefs = m_ctx.preferences;
    if (prefs) {
        const std::pair<const QString&, const QString&> writes[] = {
            {keys::tipoChecador, modo}, {keys::sucursal, sucursal}, {keys::nsucursal, nombre}};
        // Each key is flushed by itself, so the console line names the write after which the flush
        // failed, and the remaining keys are still tried.
        for (const auto& [key, value] : writes) {
            prefs->write(key, value);
            if (!prefs->flush())
                m_ctx.console.line(QStringLiteral("No se pudo guardar la preferencia ") + key);
        }
    }
    done();
}
