#pragma once

#include "core/diseno.h"
#include "core/photo.h"
#include "core/registration_mode.h"
#include "record_submission.h"
#include "registration_state.h"
#include "screen_mode.h"
#include "ui/navigator.h"

#include <functional>
#include <QPointer>
#include <QWidget>

struct AppContext;
class CameraBox;
struct RecordData;
class DialogOverlay;
class LocationFetcher;
class PhotoCapture;
class Menu;
class MultipartUploader;
class TitleBar;
class RegistrationView;
class QStackedLayout;

// The registration screen, shared by its four modes. It reads the stored employee, branch and
// mode, shows a loading view until they are read and then the ready view, where the entry and
// exit buttons start a registration. What differs between the modes is their ScreenMode and its
// RegistrationMode.
// Its ready view cannot be left by a back request (the Back key, Alt+Left, the mouse's back
// button): the screen stays and the app ends, as closing the window ends it. Escape does
// nothing there; the loading view leaves both to the stack.
class RegistrationScreen : public QWidget, public BackHandler, private SubmissionHost {
    Q_OBJECT
public:
    ~RegistrationScreen() override;

    // The mode the screen was opened with.
    const RegistrationMode& mode() const { return m_screenMode.mode; }
    const RegistrationState& state() const { return m_state; }
    // Whether the company design has been read.
    bool hasDesign() const { return m_hasDesign; }
    // Start step of the photo modes: the location first in Completo, then the first camera.
    // Run again after every upload answer.
    void inicio() override;
    // The location step; its permission retries and position bound.
    LocationFetcher& location() const { return *m_location; }

signals:
    // The screen has been redrawn after a change of its state.
    void redrawn();

protected:
    RegistrationScreen(AppContext& context, const ScreenMode& screenMode,
                       QWidget* parent = nullptr);

    // Shows the current state; every change of state ends with it.
    void redraw();

    AppContext& m_context;
    RegistrationState m_state;

private:
    // Reads the stored session (employee, branch, mode) into the state and leaves the loading
    // view. The session store answers on the event loop.
    void mostrar_campos();
    // Shows the loading overlay; the step that ends the operation closes it.
    void mostrar_loading() override;
    // Ends the overlay of mostrar_loading while the screen is on the stack; off it, the overlay
    // shown is another's (dismissOwnOverlay has cleared this screen's).
    void hideLoading() override;

    // Whether the screen still lies in the stack. A screen taken off it is deleted once control
    // returns to the event loop; results already on their way may reach it before that. From
    // the moment it leaves, it opens nothing and goes on with none of its operations.
    bool isOnStack() const override;

    // Location modes: the location's getPermission and getCurrentLocation; the position they
    // fetch is held in the state.
    void getPermission(std::function<void(bool ok)> done = {});
    void getCurrentLocation(std::function<void(bool ok)> done = {});

    // Takes, prepares and holds the photo for `word` (through the capture), then calls
    // enviar_registro with the same arguments. `stack` is the screen stack that its dialogs
    // open on. The overlay is shown at once.
    void foto(const QString& word, Navigator& stack);
    // Asks for confirmation, on `stack`, and sends the record of kind `word`.
    void enviar_registro(const QString& word, Navigator& stack);
    // Photo modes: the submission's subir_imagen with the held photo. Run by the
    // confirmation's "Aceptar", once it is closed.
    void subir_imagen(const QString& word);
    // Modes without photo: the submission's subir_registro. Run by the confirmation's
    // "Aceptar", once it is closed.
    void subir_registro(const QString& word);
    // The message dialog titled with the app's name, with `text` and "Aceptar"; returns at once.
    void mensaje_final(const QString& text) override;

    // A tap on the entry (code "1", "Entrada") or exit (code "2", "Salida") button.
    void startRecord(const QString& code, const QString& word);

    bool handleBackRequest(BackInput input) override;

    void onResume();
    void holdPosition(const GeoPosition& position);
    void listCameras();
    void holdPhoto(const QString& path);
    void openMenu();
    void applyDesign();
    QWidget* createLoadingView();
    void createReadyView();
    void photoFailed(const QString& error);
    // subir_imagen and subir_registro read the record from the state.
    RecordData recordData() const;
    // Drops the held photo; the box shows the live camera again.
    void dropPhoto() override;
    // Removes the top overlay, if one is shown, as one of this screen's: the step under both
    // hideLoading and the clean-up when the screen leaves the stack.
    void dismissOwnOverlay();
    // The loading overlays this screen has shown and not yet removed; they are removed when
    // the screen leaves the stack with an operation still running.
    void onStackChanged();

    const ScreenMode& m_screenMode;
    Diseno m_design;
    bool m_hasDesign = false;
    QPointer<Menu> m_menu;
    QStackedLayout* m_views;
    TitleBar* m_loadingBar = nullptr;
    RegistrationView* m_view = nullptr;
    RecordSubmission* m_submission;
    LocationFetcher* m_location;
    PhotoCapture* m_capture = nullptr;
    QPointer<DialogOverlay> m_overlay;
    int m_loadings = 0;
    // The photo file that "Cancelar" left on disk: removed when the next capture is held or
    // when the screen goes.
    QString m_leftPhoto;
};
