/*
 * Fetches the signed-in employee's profile and shows it as a scrolling page: photo, name and id on
 * top, then one row per entry of kShownRows. The constructor starts mostrardatos, which reads the
 * session, posts the user and stores the answer; redraw then builds the page once through
 * addHeading and rows. Until a good answer has arrived m_waiting holds redraw back, and a failure
 * goes to the console and leaves it so. Resizing the page later only changes the photo's width.
 */
#include "perfil.h"

#include "core/console.h"
#include "core/profile_answer.h"
#include "core/service_client.h"
#include "core/session.h"
#include "ui/app_context.h"
#include "ui/focus_chain.h"
#include "ui/icons.h"
#include "ui/image_view.h"
#include "ui/text_budget.h"
#include "ui/theme.h"
#include "ui/title_band.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The rules between the rows, lighter than the theme's lines.
const QColor kRuleGrey{0xFFD6D6D6};

enum class Weight { Regular, Bold };

// The profile's texts are the service's: each shown within a field's budget.
QLabel* textLabel(const QString& text, int size, QWidget* parent, Weight weight = Weight::Regular) {
    auto* label = new QLabel(text_budget::fit(text, text_budget::kField), parent);
    // Plain text keeps QLabel from detecting and rendering markup in what the service sent.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = theme::regularFont(size);
    font.setBold(weight == Weight::Bold);
    label->setFont(font);
    return label;
}

// Replaces only WindowText, the role a QLabel draws its text with, in a copy of the widget's
// palette; the other colours stay as they were.
void setTextColor(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

// The thin grey line that closes a row.
QWidget* rule(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A bare QWidget child paints no background of its own, so without this the line would take
    // its pixel of height and show nothing.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, kRuleGrey);
    line->setPalette(colours);
    return line;
}

// The rows of the list, in order: the text under a key of the profile, its icon and what a
// screen reader calls the icon.
struct ShownRow {
    // Serves as the object name of the row's text, and with "Icon" added as that of its icon.
    const char* key;
    // A pointer to member lets the one loop in rows read a different field for each entry, as
    // m_profile.*row.member.
    QString Profile::*member;
    const char* icon;
    // UTF-16, so that accented letters reach QString::fromUtf16 intact; that call reads up to the
    // terminating zero.
    const char16_t* spoken;
};
// The order here is the order on screen, and a new entry adds a row with no other change to the
// drawing code.
constexpr ShownRow kShownRows[] = {
    {"puesto", &Profile::puesto, "person", u"Puesto"},
    {"correo", &Profile::correo, "envelope", u"Correo electrónico"},
    {"telmovil", &Profile::telmovil, "smartphone", u"Teléfono móvil"},
    {"telfijo", &Profile::telfijo, "phone", u"Teléfono fijo"},
    {"pais", &Profile::pais, "globe", u"País"},
    {"estado", &Profile::estado, "building", u"Estado"},
    {"ciudad", &Profile::ciudad, "city", u"Ciudad"},
    {"direccion", &Profile::direccion, "pin", u"Dirección"},
};
} // namespace

Perfil::Perfil(AppContext& context, QWidget* parent)
    : DesignedPage(context, {.spinner = true}, parent) {
    setObjectName(QStringLiteral("perfil"));
    setAccessibleName(QStringLiteral("Perfil"));
    esperar_diseno();
    mostrardatos();
}

void Perfil::mostrardatos() {
    m_context.session.read(this, [this](const Session& session) {
        m_context.client.postForm(
            paths::profileData, {{QStringLiteral("usuario"), session.usuario}}, Timing::Untimed,
            this, [this](HttpResult result) {
                QString body;
                const ServiceAnswer<Profile> answer = readProfile(result, &body);
                // Logged before the answer is checked, so a body that readProfile hands back
                // reaches the console even when the answer counts as a failure.
                if (!body.isNull())
                    m_context.console.line(body);
                if (!answer.ok())
                    return m_context.console.unhandled(answer.failure().text());
                // The profile is stored and the flag cleared before redraw, which returns early
                // while m_waiting is true and fills its labels from m_profile.
                m_profile = answer.value();
                m_waiting = false;
                redraw();
            });
    });
}

void Perfil::redraw() {
    // The page is built once; a later profile would not replace the one on screen.
    if (m_waiting || m_content)
        return;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("content"));
    scroll->setAccessibleName(QStringLiteral("Datos del perfil"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = scroll;
    // Has no parent until setWidget below gives it to the scroll area, which then owns it.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    column->addWidget(new TitleBand(QStringLiteral("Perfil"), page));
    addHeading(page, column);
    // The layout from rows has no parent until it is added here; its labels already belong to the
    // page.
    column->addLayout(rows(page));
    column->addStretch(1);
    scroll->setWidget(page);
    showContent(scroll);
    focus_chain::adopt(this, scroll, titleBar());
}

void Perfil::addHeading(QWidget* page, QVBoxLayout* column) {
    // A third of the width: a 360 pixel page gives a 120 pixel square. Below 3 pixels the division
    // gives 0, which qMax raises to 1.
    m_photo = new ImageView(qMax(1, width() / 3), qMax(1, width() / 3), page);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setAccessibleName(QStringLiteral("Fotografía"));
    // Without an image address nothing is requested, and the view still keeps its place above the
    // name.
    if (!m_profile.imagen.isEmpty())
        m_photo->setUrl(m_profile.imagen, m_context.images);
    column->addWidget(m_photo, 0, Qt::AlignHCenter);

    auto* name = textLabel(m_profile.nombre, 20, page);
    name->setObjectName(QStringLiteral("nombre"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);

    auto* label = textLabel(QStringLiteral("ID Quelvan:"), 16, page);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    auto* id = textLabel(m_profile.idquelvan, 16, page, Weight::Bold);
    id->setObjectName(QStringLiteral("idquelvan"));
    id->setAlignment(Qt::AlignCenter);
    setTextColor(id, theme::darkBlue);
    column->addWidget(id);
}

QVBoxLayout* Perfil::rows(QWidget* page) const {
    auto* list = new QVBoxLayout;
    list->setContentsMargins(24, 8, 24, 0);
    list->setSpacing(0);
    for (const ShownRow& row : kShownRows) {
        const QString key = QString::fromLatin1(row.key);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(8, 10, 8, 10);
        line->setSpacing(16);
        auto* icon = new QLabel(page);
        icon->setObjectName(key + QStringLiteral("Icon"));
        icon->setAccessibleName(QString::fromUtf16(row.spoken));
        icon->setPixmap(
            tintedPixmap(QString::fromLatin1(row.icon), theme::darkBlue, 24, devicePixelRatioF()));
        // The fixed size lines the texts up: each starts 72 pixels from the page's left edge, from
        // margins of 24 and 8, the icon's 24 and the spacing of 16.
        icon->setFixedSize(24, 24);
        line->addWidget(icon);
        // An empty field still gets its row, with the icon and a blank text.
        auto* text = textLabel(m_profile.*row.member, 16, page);
        text->setObjectName(key);
        setTextColor(text, theme::darkGrey);
        // The stretch gives the text all the width left beside the icon, and long values wrap
        // within it.
        line->addWidget(text, 1);
        list->addLayout(line);
        list->addWidget(rule(page));
    }
    return list;
}

void Perfil::resizeEvent(QResizeEvent* event) {
    DesignedPage::resizeEvent(event);
    // The photo takes the middle third of the width.
    if (m_photo && width() > 0)
        m_photo->setDisplayWidth(width() / 3);
}
