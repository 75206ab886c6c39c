/*
 * Shows the received branches as buttons and turns a click into a stored branch and an open
 * registration screen. The constructor builds an empty scrolling list and then waits for the
 * design; designRead() prepares the entries the first time and draws the cards every time. Cards
 * know only their position, which choose() splits again into mode, identifier and name.
 * m_branchStored carries the outcome to the destructor, which clears the stored session while it
 * is still false.
 */
#include "layout_sucursales.h"

#include "core/console.h"
#include "core/session.h"
#include "ui/app_context.h"
#include "ui/focus_chain.h"
#include "ui/navigator.h"
#include "ui/session_actions.h"
#include "ui/text_budget.h"
#include "ui/theme.h"
#include "ui/title_band.h"

#include <algorithm>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

Layout_Sucursales::Layout_Sucursales(AppContext& context, QStringList received, QWidget* parent)
    : DesignedPage(context, {.leading = TitleBar::Control::Close}, parent),
      m_received(std::move(received)) {
    setObjectName(QStringLiteral("layoutSucursales"));
    setAccessibleName(QStringLiteral("Selecciona una Sucursal"));
    auto* band = new TitleBand(QStringLiteral("Selecciona una Sucursal"), this);
    band->setObjectName(QStringLiteral("branchesBand"));
    body()->addWidget(band);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("branchList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 12, 16, 12);
    m_listLayout->setSpacing(8);
    // The trailing stretch keeps the cards at the top; redraw() inserts them before it.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    body()->addWidget(scroll, 1);

    // Comes last because drawing the cards needs m_list and its layout.
    esperar_diseno();
}

// The branch list is taken over with the first design read, in the same redraw.
Layout_Sucursales::~Layout_Sucursales() {
    // The session is used here, so the context must outlive this page.
    if (!m_branchStored)
        m_context.session.borrar_prefs();
}

void Layout_Sucursales::designRead() {
    // Prepared once only: later designs redraw the same entries, so positions keep their meaning.
    if (!m_entriesPrepared) {
        m_entries = prepareEntries(m_received);
        m_entriesPrepared = true;
    }
    redraw();
}

Layout_Sucursales::Branch Layout_Sucursales::separar(int position) const {
    // value() gives an empty string for a position out of range, where indexing would be
    // undefined.
    return splitBranch(m_entries.value(position));
}

void Layout_Sucursales::redraw() {
    // Deleting a card also takes it out of the layout. It happens at once, so this must not run
    // from a card's own click handler.
    for (QPushButton* card : std::as_const(m_cards))
        delete card;
    m_cards.clear();
    const QFont font = theme::regularFont(16);
    for (int i = 0; i < m_entries.size(); ++i) {
        const Branch branch = separar(i);
        const QString name = text_budget::fit(branch.name, text_budget::kName);
        auto* card = new QPushButton(name, m_list);
        card->setObjectName(QStringLiteral("branch%1").arg(i));
        card->setAccessibleName(name);
        // A name wider than the card is clipped, never widening the list past the window.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        card->setFont(font);
        card->setAutoDefault(false);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(56);
        // Focus swaps the 1px border for a wider one and shrinks the padding to match: 1 + 16 =
        // 17, so a 2px frame leaves 15 and the text does not shift.
        card->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 0 16px; background: white;"
                           " color: #212121; border: 1px solid #dddddd; border-radius: 6px; }"
                           "QPushButton:hover { background: #eef3f8; }"
                           "QPushButton:focus { background: #eef3f8; border: %1px solid %2;"
                           " padding: 0 %3px; }"
                           "QPushButton:disabled { color: #9e9e9e; }")
                .arg(theme::focusFrameWidth)
                .arg(theme::focusFrame.name())
                .arg(17 - theme::focusFrameWidth));
        // An entry without its mode and identifier cannot be chosen: storing it would leave a
        // half-configured branch behind.
        card->setEnabled(branch.complete);
        connect(card, &QPushButton::clicked, this, [this, i] { choose(i); });
        m_listLayout->insertWidget(i, card);
        m_cards.append(card);
    }
    // The first branch that can be chosen has the focus.
    const auto choosable = std::find_if(m_cards.cbegin(), m_cards.cend(),
                                        [](const QPushButton* card) { return card->isEnabled(); });
    // With no complete entry the focus is left as it was.
    if (choosable != m_cards.cend())
        focus_chain::adopt(this, *choosable, titleBar());
    emit redrawn();
}

void Layout_Sucursales::choose(int position) {
    const Branch branch = separar(position);
    // Disabled cards send no clicks; this also covers a position that holds no complete entry.
    if (!branch.complete)
        return;
    const QString mode = branch.mode;
    guardar_prefs_sucursales_configuracion(mode, branch.id, branch.name, [this, mode] {
        m_context.sessionActions.openRegistrationScreen(mode);
    });
}

void Layout_Sucursales::guardar_prefs_sucursales_configuracion(const QString& mode,
                                                               const QString& sucursal,
                                                               const QString& nsucursal,
                                                               std::function<void()> done) {
    m_context.session.saveBranch(mode, sucursal, nsucursal);
    // Set before done(), which opens the next screen: if that destroys this page, the destructor
    // must already see the branch as stored.
    m_branchStored = true;
    done();
}
