#include "perfil.h"

#include "core/console.h"
#include "core/profile_answer.h"
#include "core/service_client.h"
#include "core/session.h"
#include "ui/app_context.h"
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

// The profile's texts are the service's: each shown within a field's budget.
QLabel* textLabel(const QString& text, int size, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text_budget::fit(text, text_budget::kField), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = theme::regularFont(size);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

void setTextColor(QWidget* widget, const QColor& colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}
} // namespace

Perfil::Perfil(AppContext& context, QWidget* parent)
    : DesignedPage(context, {.spinner = true}, parent) {
    setObjectName(QStringLiteral("perfil"));
    esperar_diseno();
    mostrardatos();
}

void Perfil::mostrardatos() {
    m_context.session.read(this, [this](const Session& session) {
        m_context.client.postForm(paths::profileData,
                                  {{QStringLiteral("usuario"), session.usuario}}, false, this,
                                  [this](HttpResult result) {
                                      const ProfileAnswer answer = readProfile(result);
                                      if (answer.text)
                                          m_context.console.line(*answer.text);
                                      if (!answer.ok)
                                          return m_context.errors.unhandled(answer.error);
                                      m_values = answer.values;
                                      m_waiting = false;
                                      redraw();
                                  });
    });
}

void Perfil::redraw() {
    if (m_waiting || m_content)
        return;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("contenido"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = scroll;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    column->addWidget(new TitleBand(QStringLiteral("Perfil"), page));

    m_photo = new ImageView(qMax(1, width() / 3), qMax(1, width() / 3), page);
    m_photo->setObjectName(QStringLiteral("foto"));
    m_photo->setAccessibleName(QStringLiteral("Fotografía"));
    if (!value(QStringLiteral("imagen")).isEmpty())
        m_photo->setUrl(value(QStringLiteral("imagen")), m_context.images);
    column->addWidget(m_photo, 0, Qt::AlignHCenter);

    auto* name = textLabel(value(QStringLiteral("nombre")), 20, page);
    name->setObjectName(QStringLiteral("nombre"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);

    auto* label = textLabel(QStringLiteral("ID Quelvan:"), 16, page);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    auto* id = textLabel(value(QStringLiteral("idquelvan")), 16, page, true);
    id->setObjectName(QStringLiteral("idquelvan"));
    id->setAlignment(Qt::AlignCenter);
    setTextColor(id, theme::darkBlue);
    column->addWidget(id);

    const struct {
        const char* key;
        const char* icon;
    } rows[] = {
        {"puesto", "person"}, {"correo", "envelope"}, {"telmovil", "smartphone"},
        {"telfijo", "phone"}, {"pais", "globe"},      {"estado", "building"},
        {"ciudad", "city"},   {"direccion", "pin"},
    };
    auto* list = new QVBoxLayout;
    list->setContentsMargins(24, 8, 24, 0);
    list->setSpacing(0);
    for (const auto& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(8, 10, 8, 10);
        line->setSpacing(16);
        auto* icon = new QLabel(page);
        icon->setObjectName(key + QStringLiteral("Icono"));
        icon->setPixmap(
            tintedPixmap(QString::fromLatin1(row.icon), theme::darkBlue, 24, devicePixelRatioF()));
        icon->setFixedSize(24, 24);
        line->addWidget(icon);
        auto* text = textLabel(value(key), 16, page);
        text->setObjectName(key);
        setTextColor(text, theme::darkGrey);
        line->addWidget(text, 1);
        list->addLayout(line);
        auto* rule = new QWidget(page);
        rule->setFixedHeight(1);
        rule->setAutoFillBackground(true);
        QPalette ruleColours = rule->palette();
        ruleColours.setColor(QPalette::Window, kRuleGrey);
        rule->setPalette(ruleColours);
        list->addWidget(rule);
    }
    column->addLayout(list);
    column->addStretch(1);
    scroll->setWidget(page);
    showContent(scroll);
}

void Perfil::resizeEvent(QResizeEvent* event) {
    DesignedPage::resizeEvent(event);
    // The photo takes the middle third of the width.
    if (m_photo && width() > 0)
        m_photo->setDisplayWidth(width() / 3);
}
