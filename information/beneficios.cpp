#include "beneficios.h"

#include "core/diseno.h"
#include "ui/app_context.h"
#include "ui/menu.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/title_band.h"
#include "ui/title_bar.h"

#include <QToolButton>
#include <QVBoxLayout>

Beneficios::Beneficios(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context),
      // Read for the side menu only; this screen's own bar never follows it.
      m_diseno(new Diseno(context.preferences, this)) {
    setObjectName(QStringLiteral("beneficios"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TitleBar(context.images, TitleBar::Control::Back, TitleBar::Control::Menu);
    m_titleBar->setColors(theme::white, theme::darkBlue);
    m_titleBar->setAssetLogo();
    connect(m_titleBar, &TitleBar::leadingClicked, this,
            [this] { m_context.navigator.remove(this); });
    connect(m_titleBar, &TitleBar::trailingClicked, this, &Beneficios::abrirMenu);
    layout->addWidget(m_titleBar);
    layout->addWidget(new TitleBand(QStringLiteral("Beneficios"), this));
    layout->addStretch(1);

    m_titleBar->leadingButton()->setVisible(false);
    connect(&context.navigator, &Navigator::changed, this, &Beneficios::updateBackControl);
}

void Beneficios::abrirMenu() {
    m_context.navigator.showPanel(new Menu(m_context, m_diseno), Qt::RightEdge);
}

void Beneficios::updateBackControl() {
    const Navigator& navigator = m_context.navigator;
    bool below = false;
    for (int i = 1; i < navigator.depth(); ++i)
        if (navigator.at(i) == this)
            below = true;
    m_titleBar->leadingButton()->setVisible(below);
}
