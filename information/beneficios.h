#pragma once

#include "ui/designed_page.h"

#include <QPointer>

class Menu;

// The company's benefits for its employees: a title band under a fixed dark blue title bar
// with the app's own logo, and the side menu on the right edge.
class Beneficios : public DesignedPage {
    Q_OBJECT
public:
    explicit Beneficios(AppContext& context, QWidget* parent = nullptr);

    // Slides the side menu in from the right edge, drawn with this screen's design.
    void openMenu();

protected:
    // The company design is read only for the side menu; the bar keeps the app's own look.
    void designRead() override;

private:
    // The back arrow shows only while another screen lies below this one.
    void updateBackControl();

    QPointer<Menu> m_menu;
};
