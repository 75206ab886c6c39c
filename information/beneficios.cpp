/*
 * Builds the benefits page and ties its two bar controls to the navigator: the trailing one opens
 * the side menu as a panel, the back arrow follows each change of the screen stack.
 */
#include "beneficios.h"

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
                   parent) {
    setObjectName(QStringLiteral("beneficios"));
    setAccessibleName(QStringLiteral("Beneficios"));
    connect(titleBar(), &TitleBar::trailingClicked, this, &Beneficios::openMenu);
    body()->addWidget(new TitleBand(QStringLiteral("Beneficios"), this));
    body()->addStretch(1);

    titleBar()->leadingButton()->setVisible(false);
    connect(&context.navigator, &Navigator::changed, this, &Beneficios::updateBackControl);
    esperar_diseno();
}

void Beneficios::designRead() {
    // The QPointer is null before the first openMenu and again once the menu is destroyed, so a
    // design read at either time is not passed on.
    if (m_menu)
        m_menu->setDesign(design());
}

void Beneficios::openMenu() {
    m_menu = new Menu(m_context, design());
    m_context.navigator.showPanel(m_menu, Qt::RightEdge);
}

void Beneficios::updateBackControl() {
    const Navigator& navigator = m_context.navigator;
    bool below = false;
    // Starts at 1 because the screen at 0 has none below it: at 1 in a stack of two the arrow
    // shows, at 0 it stays hidden.
    for (int i = 1; i < navigator.depth(); ++i)
        if (navigator.at(i) == this)
            below = true;
    titleBar()->leadingButton()->setVisible(below);
}
