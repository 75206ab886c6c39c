#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class Spinner;

// The held photo in the camera box: first a check that the file exists (a centred spinner
// meanwhile), then the photo read from the file as it is on disk now, fitted whole keeping its
// proportions, or the text "Error al cargar la imagen". Every call of showPhoto reads the bytes
// afresh; no decoded picture is kept between photos.
class HeldPhoto : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Checking, Showing, Error };

    HeldPhoto(int radius, QWidget* parent = nullptr);

    // Shows the photo at `path`, read again from the disk; "" empties the view.
    void showPhoto(const QString& path);

    State state() const { return m_state; }
    QString path() const { return m_path; }
    // The picture as it was read from the file; null unless Showing.
    QImage image() const { return m_image; }
    // Where the picture is drawn: fitted whole, centred.
    QRect target() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void check(int turn);
    void applyState();

    int m_radius;
    State m_state = State::Empty;
    QString m_path;
    QImage m_image;
    int m_turn = 0; // a newer photo makes a pending check stale
    Spinner* m_spinner;
    QLabel* m_error;
};
