#pragma once

#include <QWidget>

struct AppContext;
class Diseno;
class TitleBar;

// The company's benefits for its employees: a title band under a fixed dark blue title bar
// with the app's own logo, and the side menu on the right edge.
class Beneficios : public QWidget {
    Q_OBJECT
public:
    explicit Beneficios(AppContext& context, QWidget* parent = nullptr);

    TitleBar* titleBar() const { return m_titleBar; }
    Diseno* diseno() const { return m_diseno; }

    // Slides the side menu in from the right edge, drawn with this screen's design.
    void abrirMenu();

private:
    // The back arrow shows only while another screen lies below this one.
    void updateBackControl();

    AppContext& m_context;
    Diseno* m_diseno;
    TitleBar* m_titleBar;
};
