#include "beneficios.h"

#include "core/diseno.h"
#include "ui/app_context.h"
#include "ui/menu.h"
#include "ui/navigator.h"
#include "ui/title_band.h"

#include <QToolButton>
#include <QVBoxLayout>

Beneficios::Beneficios(AppContext& context, QWidget* parent)
    : DesignedPage(context,
                   {.leading = TitleBar::Control::Back,
                    .trailing = TitleBar::Control::Menu,
                    .fixedBar = true},
                   parent),
      m_diseno(new Diseno(context.preferences, this)) {
    setObjectName(QStringLiteral("beneficios"));
    connect(titleBar(), &TitleBar::trailingClicked, this, &Beneficios::openMenu);
    body()->addWidget(new TitleBand(QStringLiteral("Beneficios"), this));
    body()->addStretch(1);

    titleBar()->leadingButton()->setVisible(false);
    connect(&context.navigator, &Navigator::changed, this, &Beneficios::updateBackControl);
}

void Beneficios::openMenu() {
    m_context.navigator.showPanel(new Menu(m_context, m_diseno), Qt::RightEdge);
}

void Beneficios::updateBackControl() {
    const Navigator& navigator = m_context.navigator;
    bool below = false;
    for (int i = 1; i < navigator.depth(); ++i)
        if (navigator.at(i) == this)
            below = true;
    titleBar()->leadingButton()->setVisible(below);
}
