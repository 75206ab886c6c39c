#include "registration_view.h"

#include "camera_box.h"
#include "core/registration_mode.h"
#include "image_button.h"
#include "registration_state.h"
#include "screen_mode.h"
#include "twelve_column_row.h"
#include "ui/app_context.h"
#include "ui/promos.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

#include <cmath>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QLabel* banda(const QString& text, const QString& objectName, const char* background,
              QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText); // the branch name is the service's text
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(theme::regularFont(18));
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: #424242; padding: 12px; }")
                             .arg(QLatin1String(background)));
    return label;
}
} // namespace

RegistrationView::RegistrationView(AppContext& context, const ScreenMode& mode, QWidget* parent)
    : QWidget(parent), m_mode(mode) {
    setObjectName(QStringLiteral("readyView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titleBar =
        new TitleBar(context.images, TitleBar::Control::Menu, TitleBar::Control::None, this);
    connect(m_titleBar, &TitleBar::leadingClicked, this, &RegistrationView::menuPulsado);
    layout->addWidget(m_titleBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("registroScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to its controls, not to the area
    auto* contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("registroContenido"));
    auto* columna = new QVBoxLayout(contenido);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);

    // Question band and branch band: all 12 columns.
    columna->addWidget(banda(QStringLiteral("¿Quieres registrar?"), QStringLiteral("preguntaBand"),
                             "#E0E0E0", contenido));
    m_sucursal = banda(QString(), QStringLiteral("sucursalBand"), "#F2F2F2", contenido);
    m_sucursal->hide();
    columna->addWidget(m_sucursal);

    // Camera box: the middle 4 columns, ten twelfths of that width.
    if (m_mode.mode.photo) {
        columna->addSpacing(espacioCamara);
        m_filaCamara = new TwelveColumnRow(contenido);
        m_filaCamara->setObjectName(QStringLiteral("filaCamara"));
        const QColor background = m_mode.cameraBoxShade == ScreenMode::CameraBoxShade::White
                                      ? QColor(0xFFFFFFFF)
                                      : QColor(0xFFE0E0E0);
        m_cajaCamara = new CameraBox(context.camera, background, context.console);
        m_filaCamara->colocar(m_cajaCamara, 4, 4, 10.0 / 12.0);
        columna->addWidget(m_filaCamara);
    }

    // Entry and exit buttons: the middle 10 columns, split again into 2, 3, 2, 3, 2.
    columna->addSpacing(m_mode.buttonsGap());
    m_filaControles = new TwelveColumnRow(contenido);
    m_filaControles->setObjectName(QStringLiteral("filaControles"));
    m_controles = new TwelveColumnRow;
    m_controles->setObjectName(QStringLiteral("controles"));
    m_entrada =
        new ImageButton(QStringLiteral(":/assets/btnentrada.png"), QStringLiteral("Entrada"));
    m_entrada->setObjectName(QStringLiteral("btnEntrada"));
    m_salida = new ImageButton(QStringLiteral(":/assets/btnsalida.png"), QStringLiteral("Salida"));
    m_salida->setObjectName(QStringLiteral("btnSalida"));
    m_controles->colocar(m_entrada, 2, 3);
    m_controles->colocar(m_salida, 7, 3);
    connect(m_entrada, &QAbstractButton::clicked, this, &RegistrationView::entradaPulsada);
    connect(m_salida, &QAbstractButton::clicked, this, &RegistrationView::salidaPulsada);
    m_filaControles->colocar(m_controles, 1, 10);
    m_aviso = crearAvisoUbicacion();
    m_filaControles->colocar(m_aviso, 1, 10);
    m_aviso->setVisible(m_mode.mode.location);
    m_controles->setVisible(!m_mode.mode.location);
    columna->addWidget(m_filaControles);
    columna->addStretch(1);

    m_scroll->setWidget(contenido);
    layout->addWidget(m_scroll, 1);

    m_promos = new Promos(context, this);
    layout->addWidget(m_promos);
}

namespace {
const QString kTomandoUbicacion = QStringLiteral("Tomando Ubicación");
const QString kSinUbicacion = QStringLiteral("No se pudo obtener la ubicación");
} // namespace

QWidget* RegistrationView::crearAvisoUbicacion() {
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("avisoUbicacion"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_avisoTexto = new QLabel(kTomandoUbicacion, notice);
    m_avisoTexto->setObjectName(QStringLiteral("tomandoUbicacion"));
    m_avisoTexto->setAlignment(Qt::AlignCenter);
    m_avisoTexto->setFont(theme::regularFont(14));
    layout->addWidget(m_avisoTexto);
    auto* barra = new QProgressBar(notice);
    barra->setObjectName(QStringLiteral("progresoUbicacion"));
    barra->setAccessibleName(kTomandoUbicacion);
    barra->setRange(0, 0); // no known end
    barra->setTextVisible(false);
    barra->setFixedSize(250, 10);
    layout->addWidget(barra, 0, Qt::AlignHCenter);
    m_avisoProgreso = barra;
    // Shown instead of the bar when no position came: what to check, and when it is tried again.
    m_avisoPista = new QLabel(QStringLiteral("Revisa que la ubicación de la computadora esté "
                                             "activada en la configuración del sistema. Se "
                                             "volverá a intentar al regresar a la aplicación."),
                              notice);
    m_avisoPista->setObjectName(QStringLiteral("pistaUbicacion"));
    m_avisoPista->setAlignment(Qt::AlignCenter);
    m_avisoPista->setWordWrap(true);
    m_avisoPista->setFont(theme::regularFont(13));
    m_avisoPista->setVisible(false);
    layout->addWidget(m_avisoPista);
    return notice;
}

void RegistrationView::aplicar(const RegistrationState& estado) {
    m_sucursal->setVisible(estado.haySucursal);
    m_sucursal->setText(estado.session.nsucursal);
    // In the location modes the buttons wait for the first position.
    const bool botones = !m_mode.mode.location || estado.ubicacionLista;
    m_controles->setVisible(botones);
    m_aviso->setVisible(!botones);
    const bool sinUbicacion = !botones && estado.ubicacionNoDisponible;
    m_avisoTexto->setText(sinUbicacion ? kSinUbicacion : kTomandoUbicacion);
    m_avisoProgreso->setVisible(!sinUbicacion);
    m_avisoPista->setVisible(sinUbicacion);
    m_filaControles->actualizar();
    if (m_cajaCamara) {
        m_cajaCamara->setCameraId(estado.camaraId.value_or(QString()));
        m_cajaCamara->setHeldPhoto(estado.fotoRetenida, estado.capturas);
    }
}

void RegistrationView::ajustarCajaCamara() {
    if (!m_cajaCamara)
        return;
    const QWidget* ventana = window();
    m_cajaCamara->setFixedHeight(int(std::lround(ventana->height() * 0.29)));
    m_cajaCamara->setMaximumWidth(int(ventana->width() * 0.9));
    m_filaCamara->actualizar();
}

void RegistrationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ajustarCajaCamara();
}

void RegistrationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ajustarCajaCamara();
}
