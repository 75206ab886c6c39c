#pragma once

#include <QWidget>

struct AppContext;
struct RegistrationState;
struct ScreenMode;
class ImageButton;
class CameraBox;
class TwelveColumnRow;
class Promos;
class QLabel;
class QScrollArea;
class TitleBar;

// The ready view of a registration screen: the title bar with the menu button, a scrolling
// area on a 12-column grid (question band, branch band, camera box, entry and exit buttons or
// the location notice) and the promotions strip under it.
class RegistrationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int espacioCamara = 20;

    RegistrationView(AppContext& context, const ScreenMode& mode, QWidget* parent = nullptr);

    // Shows the screen's state.
    void aplicar(const RegistrationState& estado);

    TitleBar* titleBar() const { return m_titleBar; }
    CameraBox* cajaCamara() const { return m_cajaCamara; }
    ImageButton* entrada() const { return m_entrada; }
    ImageButton* salida() const { return m_salida; }
    QWidget* avisoUbicacion() const { return m_aviso; }
    QLabel* bandaSucursal() const { return m_sucursal; }
    Promos* promos() const { return m_promos; }

signals:
    void menuPulsado();
    void entradaPulsada();
    void salidaPulsada();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* crearAvisoUbicacion();
    void ajustarCajaCamara();

    const ScreenMode& m_mode;
    TitleBar* m_titleBar;
    QScrollArea* m_scroll;
    QLabel* m_sucursal;
    TwelveColumnRow* m_filaControles;
    TwelveColumnRow* m_controles;
    QWidget* m_aviso;
    QLabel* m_avisoTexto;
    QLabel* m_avisoPista;
    QWidget* m_avisoProgreso;
    ImageButton* m_entrada;
    ImageButton* m_salida;
    CameraBox* m_cajaCamara = nullptr;
    TwelveColumnRow* m_filaCamara = nullptr;
    Promos* m_promos;
};
