/*
 * Builds a page as a title bar above a stretching body, then fills in the company design when the
 * session delivers it. The constructor gives the bar either fixed colours or the default design,
 * so the page can be drawn before any read. esperar_diseno stores the answer, recolours the bar
 * unless it is fixed, and only then runs designRead and emits designApplied, so both find the page
 * up to date.
 */
#include "designed_page.h"

#include "app_context.h"
#include "core/session.h"
#include "navigator.h"
#include "spinner.h"
#include "theme.h"

#include <QVBoxLayout>

DesignedPage::DesignedPage(AppContext& context, const Options& options, QWidget* parent)
    : QWidget(parent), m_context(context), m_fixedBar(options.fixedBar) {
    theme::makeOpaquePage(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TitleBar(context.images, options.leading, options.trailing, this);
    if (m_fixedBar) {
        m_titleBar->setColors(theme::white, theme::darkBlue);
        m_titleBar->setAssetLogo();
    } else {
        m_titleBar->setDesign(m_design);
    }
    connect(m_titleBar, &TitleBar::leadingClicked, this,
            [this] { m_context.navigator.remove(this); });
    layout->addWidget(m_titleBar);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    layout->addLayout(m_body, 1);

    if (options.spinner) {
        m_spinnerArea = new QWidget(this);
        auto* spinnerLayout = new QVBoxLayout(m_spinnerArea);
        auto* spinner = new Spinner(36, m_spinnerArea);
        spinner->setObjectName(QStringLiteral("spinner"));
        spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
        m_body->addWidget(m_spinnerArea, 1);
    }
}

void DesignedPage::esperar_diseno() {
    const int read = ++m_designReads;
    m_context.session.ver_diseno(this, [this, read](const Diseno& design) {
        // Each call takes the next number and only the latest may write: after calls 1 and 2, a
        // late answer to 1 finds the counter at 2 and is dropped, with no signal.
        if (read != m_designReads)
            return;
        m_design = design;
        m_hasDesign = true;
        // A fixed bar skips the design, yet the page's own copy is still updated for designRead
        // and the getters.
        if (!m_fixedBar)
            m_titleBar->setDesign(m_design);
        designRead();
        emit designApplied();
    });
}

void DesignedPage::showContent(QWidget* content) {
    // The spinner area is hidden, not deleted; a hidden widget takes no room in the layout, so the
    // content gets the whole body.
    if (m_spinnerArea)
        m_spinnerArea->hide();
    m_body->addWidget(content, 1);
    content->show();
}
