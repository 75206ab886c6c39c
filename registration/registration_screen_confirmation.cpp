// The registration screen's confirmation before a record is sent, the hand-over to the
// submission, and mensaje_final.

#include "core/console.h"
#include "core/upload.h"
#include "registration_screen.h"
#include "ui/app_context.h"
#include "ui/app_title.h"
#include "ui/modal_dialog.h"

#include <QFile>
#include <QTimer>

namespace {
const QString kAccept = QStringLiteral("Aceptar");
const QString kCancel = QStringLiteral("Cancelar");
// After the message's "Aceptar" the form modes remove an overlay still shown this much later.
constexpr int kLoadingRemovalDelay = 250;
} // namespace

RecordData RegistrationScreen::recordData() const {
    RecordData record;
    record.usuario = m_state.session.usuario;
    if (m_screenMode.mode.location)
        record.position = m_state.position; // read now: a position received meanwhile counts
    record.kind = m_state.recordKind ? m_state.recordKind->code : QString();
    record.sucursal = m_state.session.sucursal;
    // The stored code text, sent back unchanged.
    record.modeCode = m_state.session.mode.code;
    return record;
}

void RegistrationScreen::dropPhoto() {
    m_state.heldPhoto.clear();
    redraw();
}

void RegistrationScreen::enviar_registro(const QString& word, Navigator& stack) {
    if (!isOnStack())
        return;
    hideLoading();
    QPointer<RegistrationScreen> self(this);
    QPointer<Navigator> nav(&stack);
    // The dialog is closed before its handler runs; only its buttons close it.
    showModalDialog(
        stack, appTitle, QStringLiteral("Realmente quieres registrar tu ") + word,
        {kAccept, kCancel}, Navigator::OutsideClick::Ignored, [self, nav, word](int button) {
            if (!self || !nav)
                return;
            if (button == 0) {
                if (self->m_screenMode.mode.upload() == RegistrationMode::Upload::Multipart)
                    self->subir_imagen(word);
                else
                    self->subir_registro(word);
                return;
            }
            // Nothing is sent; the photo file stays until the next capture.
            self->hideLoading();
            if (self->m_screenMode.mode.photo) {
                self->m_leftPhoto = self->m_state.heldPhoto;
                self->dropPhoto();
            }
        });
}

void RegistrationScreen::subir_imagen(const QString& word) {
    m_submission->subir_imagen(word, recordData(), m_state.heldPhoto);
}

void RegistrationScreen::subir_registro(const QString& word) {
    m_submission->subir_registro(word, recordData());
}

void RegistrationScreen::mensaje_final(const QString& text) {
    if (!isOnStack())
        return;
    const bool removesLoading = m_screenMode.mode.upload() == RegistrationMode::Upload::Form;
    if (removesLoading)
        hideLoading();
    QPointer<RegistrationScreen> self(this);
    showModalDialog(m_context.navigator, appTitle, text, {kAccept},
                    Navigator::OutsideClick::Ignored, [self, removesLoading](int) {
                        if (!self || !removesLoading)
                            return;
                        RegistrationScreen* owner = self;
                        QTimer::singleShot(kLoadingRemovalDelay, owner, [owner] {
                            owner->hideLoading();
                            owner->redraw();
                        });
                    });
}
