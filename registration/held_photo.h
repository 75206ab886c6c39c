#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class Spinner;

// The held photo in the camera box: first a check that the file exists (a centred spinner
// meanwhile), then the photo read from the file as it is on disk now, fitted whole keeping its
// proportions, or the text "Error al cargar la imagen". Every call of mostrar reads the bytes
// afresh; no decoded picture is kept between photos.
class HeldPhoto : public QWidget {
    Q_OBJECT
public:
    enum class Estado { Vacio, Comprobando, Mostrando, Error };

    HeldPhoto(int radio, QWidget* parent = nullptr);

    // Shows the photo at `ruta`, read again from the disk; "" empties the view.
    void mostrar(const QString& ruta);

    Estado estado() const { return m_estado; }
    QString ruta() const { return m_ruta; }
    // The picture as it was read from the file; null unless Mostrando.
    QImage imagen() const { return m_imagen; }
    // Where the picture is drawn: fitted whole, centred.
    QRect destino() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void comprobar(int turno);
    void aplicarEstado();

    int m_radio;
    Estado m_estado = Estado::Vacio;
    QString m_ruta;
    QImage m_imagen;
    int m_turno = 0; // a newer photo makes a pending check stale
    Spinner* m_spinner;
    QLabel* m_error;
};
