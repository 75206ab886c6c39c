#pragma once

#include <QColor>
#include <QWidget>

struct Diseno;

class ImageLoader;
class ImageView;
class QToolButton;

// The design title bar: background colour, the logo 120 wide in its centre, and icon buttons
// (back arrow, close mark or menu) at either end in the icon colour.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    enum class Control { None, Back, Close, Menu };

    TitleBar(ImageLoader& images, Control leading, Control trailing = Control::None,
             QWidget* parent = nullptr);

    // The design's icon and background colours and its logo.
    void setDesign(const Diseno& design);
    // A logo from the app's assets only, whatever the design says.
    void setAssetLogo();
    void setColors(const QColor& icons, const QColor& background);

    QColor backgroundColor() const { return m_background; }
    QColor iconColor() const { return m_icons; }
    ImageView* logo() const { return m_logo; }
    QToolButton* leadingButton() const { return m_leading; }
    QToolButton* trailingButton() const { return m_trailing; }

    static constexpr int barHeight = 56;

signals:
    void leadingClicked();
    void trailingClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* makeButton(Control control);
    void refreshIcons();

    ImageLoader& m_images;
    Control m_leadingKind;
    Control m_trailingKind;
    QToolButton* m_leading = nullptr;
    QToolButton* m_trailing = nullptr;
    ImageView* m_logo;
    QColor m_background;
    QColor m_icons;
};
