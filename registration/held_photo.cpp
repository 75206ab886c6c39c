#include "held_photo.h"

#include "ui/spinner.h"
#include "ui/theme.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

HeldPhoto::HeldPhoto(int radio, QWidget* parent) : QWidget(parent), m_radio(radio) {
    setObjectName(QStringLiteral("heldPhotoArea"));
    setAccessibleName(QStringLiteral("Foto"));
    m_spinner = new Spinner(36, this);
    m_spinner->setObjectName(QStringLiteral("heldPhotoSpinner"));
    m_spinner->setAccessibleName(QStringLiteral("Cargando"));
    m_error = new QLabel(QStringLiteral("Error al cargar la imagen"), this);
    m_error->setObjectName(QStringLiteral("heldPhotoError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setFont(theme::regularFont(14));
    aplicarEstado();
}

void HeldPhoto::mostrar(const QString& ruta) {
    m_ruta = ruta;
    m_imagen = QImage();
    const int turno = ++m_turno;
    if (ruta.isEmpty()) {
        m_estado = Estado::Vacio;
    } else {
        m_estado = Estado::Comprobando;
        // Checked on the event loop, so that the spinner shows until the file is read.
        QTimer::singleShot(0, this, [this, turno] { comprobar(turno); });
    }
    aplicarEstado();
}

void HeldPhoto::comprobar(int turno) {
    if (turno != m_turno)
        return;
    // The bytes as they are on disk now: never a picture decoded earlier from the same path.
    QFile archivo(m_ruta);
    QImage imagen;
    if (archivo.exists() && archivo.open(QIODevice::ReadOnly))
        imagen = QImage::fromData(archivo.readAll());
    m_imagen = imagen;
    m_estado = imagen.isNull() ? Estado::Error : Estado::Mostrando;
    aplicarEstado();
}

void HeldPhoto::aplicarEstado() {
    m_spinner->setVisible(m_estado == Estado::Comprobando);
    m_error->setVisible(m_estado == Estado::Error);
    update();
}

QRect HeldPhoto::destino() const {
    if (m_imagen.isNull())
        return {};
    QRect target(QPoint(0, 0), m_imagen.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    return target;
}

void HeldPhoto::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize hint = m_spinner->sizeHint();
    m_spinner->setGeometry(
        QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    m_error->setGeometry(rect().adjusted(8, 8, -8, -8));
}

void HeldPhoto::paintEvent(QPaintEvent*) {
    if (m_estado != Estado::Mostrando)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath esquinas;
    esquinas.addRoundedRect(QRectF(rect()), m_radio, m_radio);
    painter.setClipPath(esquinas);
    painter.drawImage(destino(), m_imagen);
}
