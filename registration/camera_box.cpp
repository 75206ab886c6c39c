/*
 * Draws a rounded box that shows one of three children: the live preview, a text for a missing
 * camera, or the held photo. Signals of the preview and calls from the owner change just two
 * facts, m_unavailable and m_heldPhoto, and then run updateView, which derives every child's
 * visibility from them. A held photo wins over the camera's state. Geometry is set apart from
 * that, in resizeEvent.
 */
#include "camera_box.h"

#include "core/console.h"
#include "held_photo.h"
#include "ui/icons.h"
#include "ui/platform/camera_service.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

CameraBox::CameraBox(CameraService* camera, const QColor& background, Console& console,
                     QWidget* parent)
    : QFrame(parent), m_console(console), m_background(background) {
    setObjectName(QStringLiteral("cameraBox"));

    if (camera) {
        // m_preview stays null without a camera service, so each later use tests it first.
        m_preview = camera->createPreview(this);
        m_preview->setObjectName(QStringLiteral("cameraPreview"));
        m_preview->setAccessibleName(QStringLiteral("Vista de la cámara"));
        // Connected before the handler below, so receivers of the box's signal run before the
        // preview is shown again.
        connect(m_preview, &CameraPreview::controllerReady, this, &CameraBox::controllerReady);
        // A camera opened (again, once plugged in): the live picture comes back.
        connect(m_preview, &CameraPreview::controllerReady, this, [this] {
            m_unavailable = false;
            updateView();
        });
        connect(m_preview, &CameraPreview::unavailable, this, &CameraBox::showUnavailable);
    }

    m_unavailableLabel = new QLabel(QStringLiteral("Cámara no disponible"), this);
    m_unavailableLabel->setObjectName(QStringLiteral("cameraUnavailable"));
    m_unavailableLabel->setAlignment(Qt::AlignCenter);
    m_unavailableLabel->setWordWrap(true);
    m_unavailableLabel->setFont(theme::regularFont(14));
    m_unavailableLabel->setStyleSheet(QStringLiteral("color: #757575;"));

    m_photoArea = new HeldPhoto(radius, this);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("cameraButton"));
    m_button->setAccessibleName(QStringLiteral("Cámara"));
    m_button->setToolTip(QStringLiteral("Cámara"));
    m_button->setFixedSize(buttonDiameter, buttonDiameter);
    m_button->setIcon(tintedIcon(QStringLiteral("camera"), Qt::white));
    m_button->setIconSize(QSize(22, 22));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->setStyleSheet(
        QStringLiteral("QToolButton { background: #2196F3; border: none; border-radius: 20px; }"
                       "QToolButton:focus { border: 2px solid #0D47A1; }"));
    connect(m_button, &QToolButton::clicked, this,
            [this] { m_console.line(QStringLiteral("No hay cámaras disponibles.")); });

    // Without a preview no unavailable signal can arrive, so the flag is raised here.
    if (!m_preview)
        m_unavailable = true;
    updateView();
}

void CameraBox::setCameraId(const QString& id) {
    // Every redraw passes the identifier again; only a change reaches the preview, which would
    // otherwise reopen (and, for some services, decode its picture anew) at each redraw.
    if (!m_preview || (m_cameraIdSet && id == m_cameraId))
        return;
    // m_cameraId starts empty, so without this flag a first call with "" would look unchanged and
    // never reach the preview.
    m_cameraIdSet = true;
    m_cameraId = id;
    m_preview->setCameraId(id);
}

void CameraBox::setHeldPhoto(const QString& path, int capture) {
    // After ("captura.png", 1), the same pair returns here and the spinner does not flash at a
    // redraw, while ("captura.png", 2) reads the file again.
    if (path == m_heldPhoto && capture == m_capture)
        return;
    m_heldPhoto = path;
    m_capture = capture;
    m_photoArea->showPhoto(path);
    updateView();
}

void CameraBox::showUnavailable() {
    // While a photo is held this changes nothing visible; the text appears once the photo is
    // released.
    m_unavailable = true;
    updateView();
}

void CameraBox::updateView() {
    const bool live = m_heldPhoto.isEmpty();
    if (m_preview)
        m_preview->setVisible(live && !m_unavailable);
    m_unavailableLabel->setVisible(live && m_unavailable);
    m_photoArea->setVisible(!live);
    m_button->setVisible(live);
    m_button->raise();
}

void CameraBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const QRect area = rect();
    if (m_preview) {
        m_preview->setGeometry(area);
        // The live picture keeps inside the rounded corners.
        QPainterPath path;
        path.addRoundedRect(QRectF(area), radius, radius);
        // The mask uses the preview's own coordinates, which match the box's because area starts
        // at (0, 0). It has a fixed size, so each resize must rebuild it.
        m_preview->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    m_unavailableLabel->setGeometry(area.adjusted(8, 8, -8, -8));
    m_photoArea->setGeometry(area);
    // In a box of 300 x 200 the button's top left corner lands at (252, 152).
    m_button->move(width() - buttonMargin - buttonDiameter,
                   height() - buttonMargin - buttonDiameter);
}

void CameraBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    // This colour stays visible wherever the fitted photo leaves a margin.
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
