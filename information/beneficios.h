#pragma once

#include "ui/designed_page.h"

class Diseno;

// The company's benefits for its employees: a title band under a fixed dark blue title bar
// with the app's own logo, and the side menu on the right edge.
class Beneficios : public DesignedPage {
    Q_OBJECT
public:
    explicit Beneficios(AppContext& context, QWidget* parent = nullptr);

    // The company design, read only for the side menu.
    Diseno* diseno() const { return m_diseno; }

    // Slides the side menu in from the right edge, drawn with this screen's design.
    void openMenu();

private:
    // The back arrow shows only while another screen lies below this one.
    void updateBackControl();

    Diseno* m_diseno;
};
