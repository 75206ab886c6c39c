/*
 * Loads a photo from disk and paints it inside rounded corners. showPhoto resets the picture and
 * queues check, which reads the file and settles on Showing or Error; both finish in applyState,
 * which matches the spinner and the error text to m_state and asks for a repaint.
 */
#include "held_photo.h"

#include "ui/spinner.h"
#include "ui/theme.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

HeldPhoto::HeldPhoto(int radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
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
    applyState();
}

void HeldPhoto::showPhoto(const QString& path) {
    m_path = path;
    m_image = QImage();
    // Two quick calls take turns 1 and 2; check(1) then finds m_turn at 2 and returns, so one read
    // is made. An empty path also takes a turn, which keeps a pending check from bringing the old
    // photo back.
    const int turn = ++m_turn;
    if (path.isEmpty()) {
        m_state = State::Empty;
    } else {
        m_state = State::Checking;
        // Checked on the event loop, so that the spinner shows until the file is read.
        QTimer::singleShot(0, this, [this, turn] { check(turn); });
    }
    applyState();
}

void HeldPhoto::check(int turn) {
    if (turn != m_turn)
        return;
    // The bytes as they are on disk now: never a picture decoded earlier from the same path.
    QFile file(m_path);
    QImage image;
    if (file.exists() && file.open(QIODevice::ReadOnly))
        image = QImage::fromData(file.readAll());
    m_image = image;
    // A file that is missing, cannot be opened or cannot be decoded leaves a null image, and all
    // three end in Error.
    m_state = image.isNull() ? State::Error : State::Showing;
    applyState();
}

void HeldPhoto::applyState() {
    m_spinner->setVisible(m_state == State::Checking);
    m_error->setVisible(m_state == State::Error);
    update();
}

QRect HeldPhoto::target() const {
    if (m_image.isNull())
        return {};
    // A 1600 x 1200 photo in a 400 x 400 view becomes 400 x 300, with 50 pixels free above and
    // below. Smaller photos are enlarged the same way.
    QRect target(QPoint(0, 0), m_image.size().scaled(size(), Qt::KeepAspectRatio));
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
    if (m_state != State::Showing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(corners);
    painter.drawImage(target(), m_image);
}
