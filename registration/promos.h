#pragma once

#include <QAbstractButton>
#include <QWidget>

struct AppContext;

// The orange "Ver Promociones" button: a yellow star with a dark shadow star behind it, a gap
// and the white text, centred, with 8 units of space around.
class PromosButton : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QColor background{0xFFF26522};

    explicit PromosButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The promotions strip at the foot of the registration screens. It asks the service whether
// promotions are on when it is created and each time the application becomes active again,
// and shows its button only while the last answer said yes. While hidden it takes no height.
class Promos : public QWidget {
    Q_OBJECT
public:
    explicit Promos(AppContext& context, QWidget* parent = nullptr);

    // The promotions query: the service answers exactly "1" while promotions are on.
    void mostrar_promo();
    // Opens the staff discounts page in the browser.
    void abrirliga();

    bool offered() const { return m_offered; }

private:
    void redraw();

    AppContext& m_context;
    PromosButton* m_button;
    bool m_offered = false;
};
