/*
 * Builds the widgets of the ready view once, in the constructor, and from then on apply switches
 * them to match the RegistrationState it is given. Input goes the other way as signals: the menu,
 * entry and exit clicks are passed on and nothing is decided here. Which rows exist depends on the
 * mode: without photo there is no camera box, and its pointers stay null. The box's size follows
 * the top window rather than the grid alone, so it is set again at each resize and show. After a
 * change of visibility or size, the row concerned is told to lay out its children again.
 */
#include "registration_view.h"

#include "camera_box.h"
#include "core/registration_mode.h"
#include "image_button.h"
#include "promos.h"
#include "registration_state.h"
#include "screen_mode.h"
#include "twelve_column_row.h"
#include "ui/app_context.h"
#include "ui/text_budget.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

#include <cmath>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Word wrap makes a long text raise the band's height instead of widening the column. Plain text
// keeps any markup in the text from being interpreted.
QLabel* band(const QString& text, const QString& objectName, const char* background,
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

// The mode is kept by reference, so the row passed in must outlive the view, as the static rows of
// kScreenModes do. It is bound before the body runs because createContent and its helpers read it.
RegistrationView::RegistrationView(AppContext& context, const ScreenMode& mode, QWidget* parent)
    : QWidget(parent), m_mode(mode) {
    setObjectName(QStringLiteral("readyView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titleBar =
        new TitleBar(context.images, TitleBar::Control::Menu, TitleBar::Control::None, this);
    connect(m_titleBar, &TitleBar::leadingClicked, this, &RegistrationView::menuClicked);
    layout->addWidget(m_titleBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("registrationScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which is what the 12-column rows divide. With
    // the horizontal bar off, content too wide for the viewport could not be scrolled to; the rows
    // allow for this with a minimum size hint of zero.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to its controls, not to the area
    m_scroll->setWidget(createContent(context));
    // The stretch gives the scrolling area all the spare height, so the promotions strip stays at
    // the bottom while the content scrolls above it.
    layout->addWidget(m_scroll, 1);

    m_promos = new Promos(context, this);
    layout->addWidget(m_promos);
}

// What scrolls: the question and branch bands, the camera box in the photo modes, then the
// entry and exit buttons or the location notice.
QWidget* RegistrationView::createContent(AppContext& context) {
    // Created without a parent: QScrollArea::setWidget takes ownership of it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("registrationContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Question band and branch band: all 12 columns.
    column->addWidget(band(QStringLiteral("¿Quieres registrar?"), QStringLiteral("questionBand"),
                           "#E0E0E0", content));
    m_branchBand = band(QString(), QStringLiteral("branchBand"), "#F2F2F2", content);
    // Hidden until apply receives a state with hasBranch on; the text is empty until then.
    m_branchBand->hide();
    column->addWidget(m_branchBand);

    // The only place where the camera row and box are created. In the modes without photo both
    // pointers keep their null default, which apply and fitCameraBox test for.
    if (m_mode.mode.photo) {
        column->addSpacing(cameraGap);
        column->addWidget(createCameraRow(content, context));
    }
    column->addSpacing(m_mode.buttonsGap());
    column->addWidget(createControlsRow(content));
    // Takes the height left over, so the rows stay together at the top of a tall window.
    column->addStretch(1);
    return content;
}

// Camera box: the middle 4 columns, ten twelfths of that width.
TwelveColumnRow* RegistrationView::createCameraRow(QWidget* content, AppContext& context) {
    m_cameraRow = new TwelveColumnRow(content);
    m_cameraRow->setObjectName(QStringLiteral("cameraRow"));
    const QColor background = m_mode.cameraBoxShade == ScreenMode::CameraBoxShade::White
                                  ? QColor(0xFFFFFFFF)
                                  : QColor(0xFFE0E0E0);
    m_cameraBox = new CameraBox(context.camera, background, context.console);
    // In a row 600 wide the cell runs from 200 to 400; ten twelfths of its 200 give 166, centred
    // at x = 217, as long as the box's own width limits allow it.
    m_cameraRow->place(m_cameraBox, 4, 4, 10.0 / 12.0);
    return m_cameraRow;
}

// Entry and exit buttons: the middle 10 columns, split again into 2, 3, 2, 3, 2; in the
// location modes the location notice stands in their place until a position is there.
TwelveColumnRow* RegistrationView::createControlsRow(QWidget* content) {
    m_controlsRow = new TwelveColumnRow(content);
    m_controlsRow->setObjectName(QStringLiteral("controlsRow"));
    m_buttonsRow = new TwelveColumnRow;
    m_buttonsRow->setObjectName(QStringLiteral("buttonsRow"));
    m_entryButton =
        new ImageButton(QStringLiteral(":/assets/btnentrada.png"), QStringLiteral("Entrada"));
    m_entryButton->setObjectName(QStringLiteral("entryButton"));
    m_exitButton =
        new ImageButton(QStringLiteral(":/assets/btnsalida.png"), QStringLiteral("Salida"));
    m_exitButton->setObjectName(QStringLiteral("exitButton"));
    // These columns are twelfths of the inner row, not of the screen. With an outer row of 600 the
    // inner one gets 50 to 550, so 500; the entry button then spans 83 to 208 and the exit button
    // 292 to 417, each 125 wide.
    m_buttonsRow->place(m_entryButton, 2, 3);
    m_buttonsRow->place(m_exitButton, 7, 3);
    connect(m_entryButton, &QAbstractButton::clicked, this, &RegistrationView::entryClicked);
    connect(m_exitButton, &QAbstractButton::clicked, this, &RegistrationView::exitClicked);
    m_controlsRow->place(m_buttonsRow, 1, 10);
    m_locationNotice = createLocationNotice();
    // The notice takes the same cell as the buttons, so the two must never be visible together.
    // This start state and apply both set them to opposite values.
    m_controlsRow->place(m_locationNotice, 1, 10);
    m_locationNotice->setVisible(m_mode.mode.location);
    m_buttonsRow->setVisible(!m_mode.mode.location);
    return m_controlsRow;
}

namespace {
const QString kTakingLocation = QStringLiteral("Tomando Ubicación");
const QString kNoLocation = QStringLiteral("No se pudo obtener la ubicación");
} // namespace

QWidget* RegistrationView::createLocationNotice() {
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("locationNotice"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_locationNoticeText = new QLabel(kTakingLocation, notice);
    m_locationNoticeText->setObjectName(QStringLiteral("takingLocation"));
    m_locationNoticeText->setAlignment(Qt::AlignCenter);
    m_locationNoticeText->setFont(theme::regularFont(14));
    layout->addWidget(m_locationNoticeText);
    auto* bar = new QProgressBar(notice);
    bar->setObjectName(QStringLiteral("locationProgress"));
    bar->setAccessibleName(kTakingLocation);
    bar->setRange(0, 0); // no known end
    bar->setTextVisible(false);
    bar->setFixedSize(250, 10);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    // Kept so that apply can hide the bar while the hint is shown.
    m_locationNoticeProgress = bar;
    // Shown instead of the bar when no position came: what to check, and when it is tried again.
    m_locationNoticeHint =
        new QLabel(QStringLiteral("Revisa que la ubicación de la computadora esté "
                                  "activada en la configuración del sistema. Se "
                                  "volverá a intentar al regresar a la aplicación."),
                   notice);
    m_locationNoticeHint->setObjectName(QStringLiteral("locationHint"));
    m_locationNoticeHint->setAlignment(Qt::AlignCenter);
    m_locationNoticeHint->setWordWrap(true);
    m_locationNoticeHint->setFont(theme::regularFont(13));
    m_locationNoticeHint->setVisible(false);
    layout->addWidget(m_locationNoticeHint);
    return notice;
}

// Everything is derived from the state passed in, so the call can be repeated at any time. Because
// hasPosition is not turned off again, buttons that have appeared stay, even when a later check
// finds no position.
void RegistrationView::apply(const RegistrationState& state) {
    m_branchBand->setVisible(state.hasBranch);
    m_branchBand->setText(text_budget::fit(state.session.nsucursal, text_budget::kName));
    // In the location modes the buttons wait for the first position.
    const bool buttonsShown = !m_mode.mode.location || state.hasPosition;
    m_buttonsRow->setVisible(buttonsShown);
    m_locationNotice->setVisible(!buttonsShown);
    // Failure is shown only while there has been no position at all. With hasPosition off,
    // positionUnavailable selects the hint and otherwise the progress bar; with hasPosition on,
    // the whole notice is hidden and the flag has no effect here.
    const bool noLocation = !buttonsShown && state.positionUnavailable;
    m_locationNoticeText->setText(noLocation ? kNoLocation : kTakingLocation);
    m_locationNoticeProgress->setVisible(!noLocation);
    m_locationNoticeHint->setVisible(noLocation);
    // The row's height comes from its children that are not hidden, and these may just have been
    // swapped. Doing it here gives the new geometry without waiting for a LayoutRequest event.
    m_controlsRow->relayout();
    if (m_cameraBox) {
        // While no camera has been listed the box receives an empty id.
        m_cameraBox->setCameraId(state.cameraId.value_or(QString()));
        m_cameraBox->setHeldPhoto(state.heldPhoto, state.captures);
    }
}

// The height is 29% of the window's and the width at most 90% of it: a window of 1000 by 800 gives
// a height of 232 and a limit of 900. Fixing the height sets both its minimum and maximum, so
// TwelveColumnRow::heightOf ends at that value whatever the box's size hint says.
void RegistrationView::fitCameraBox() {
    if (!m_cameraBox)
        return;
    const QWidget* topWindow = window();
    m_cameraBox->setFixedHeight(int(std::lround(topWindow->height() * 0.29)));
    m_cameraBox->setMaximumWidth(int(topWindow->width() * 0.9));
    // The row reads the box's limits only when it places its children, so the new ones need this
    // call to take effect.
    m_cameraRow->relayout();
}

void RegistrationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCameraBox();
}

// Sized again here because window() is the view itself as long as it has no parent, so an earlier
// resize may have measured something other than the final window.
void RegistrationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitCameraBox();
}
