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
    static constexpr int cameraGap = 20;

    RegistrationView(AppContext& context, const ScreenMode& mode, QWidget* parent = nullptr);

    // Shows the screen's state.
    void apply(const RegistrationState& state);

    TitleBar* titleBar() const { return m_titleBar; }
    CameraBox* cameraBox() const { return m_cameraBox; }

signals:
    void menuClicked();
    void entryClicked();
    void exitClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createContent(AppContext& context);
    TwelveColumnRow* createCameraRow(QWidget* content, AppContext& context);
    TwelveColumnRow* createControlsRow(QWidget* content);
    QWidget* createLocationNotice();
    void fitCameraBox();

    const ScreenMode& m_mode;
    TitleBar* m_titleBar;
    QScrollArea* m_scroll;
    QLabel* m_branchBand;
    TwelveColumnRow* m_controlsRow;
    TwelveColumnRow* m_buttonsRow;
    QWidget* m_locationNotice;
    QLabel* m_locationNoticeText;
    QLabel* m_locationNoticeHint;
    QWidget* m_locationNoticeProgress;
    ImageButton* m_entryButton;
    ImageButton* m_exitButton;
    CameraBox* m_cameraBox = nullptr;
    TwelveColumnRow* m_cameraRow = nullptr;
    Promos* m_promos;
};
