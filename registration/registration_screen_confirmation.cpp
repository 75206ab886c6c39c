// The registration screen's confirmation before a record is sent, the hand-over to the
// submission, and mensaje_final.

#include "core/console.h"
#include "core/upload.h"
#include "registration_screen.h"
#include "ui/app_context.h"
#include "ui/modal_dialog.h"

#include <QFile>
#include <QTimer>

namespace {
const QString kTitulo = QStringLiteral("Quelvan Desktop");
const QString kAceptar = QStringLiteral("Aceptar");
const QString kCancelar = QStringLiteral("Cancelar");
// After the message's "Aceptar" the form modes remove an overlay still shown this much later.
constexpr int kRetiroCarga = 250;
} // namespace

RecordData RegistrationScreen::datosRegistro() const {
    RecordData record;
    record.usuario = m_estado.session.usuario;
    if (m_mode.location)
        record.position = m_estado.position; // read now: a position received meanwhile counts
    record.kind = m_estado.tipoRegistro ? m_estado.tipoRegistro->codigo : QString();
    record.sucursal = m_estado.session.sucursal;
    // The stored code text, sent back unchanged.
    record.modeCode = m_estado.session.mode.code;
    return record;
}

void RegistrationScreen::soltarFoto() {
    m_estado.fotoRetenida.clear();
    redraw();
}

void RegistrationScreen::enviar_registro(const QString& palabra, Navigator& context) {
    if (!enPila())
        return;
    quitar_loading();
    QPointer<RegistrationScreen> self(this);
    QPointer<Navigator> nav(&context);
    // The dialog is closed before its handler runs; only its buttons close it.
    showModalDialog(context, kTitulo, QStringLiteral("Realmente quieres registrar tu ") + palabra,
                    {kAceptar, kCancelar}, false, [self, nav, palabra](int button) {
                        if (!self || !nav)
                            return;
                        if (button == 0) {
                            if (self->m_mode.upload() == RegistrationMode::Upload::Multipart)
                                self->subir_imagen(palabra, *nav);
                            else
                                self->subir_registro(palabra, *nav);
                            return;
                        }
                        // Nothing is sent; the photo file stays until the next capture.
                        self->quitar_loading();
                        if (self->m_mode.photo) {
                            self->m_fotoDejada = self->m_estado.fotoRetenida;
                            self->soltarFoto();
                        }
                    });
}

void RegistrationScreen::subir_imagen(const QString& palabra, Navigator&) {
    m_submission->subir_imagen(palabra, datosRegistro(), m_estado.fotoRetenida);
}

void RegistrationScreen::subir_registro(const QString& palabra, Navigator&) {
    m_submission->subir_registro(palabra, datosRegistro());
}

void RegistrationScreen::mensaje_final(const QString& text) {
    if (!enPila())
        return;
    const bool retira = m_mode.upload() == RegistrationMode::Upload::Form;
    if (retira)
        quitar_loading();
    QPointer<RegistrationScreen> self(this);
    showModalDialog(m_context.navigator, kTitulo, text, {kAceptar}, false, [self, retira](int) {
        if (!self || !retira)
            return;
        RegistrationScreen* pantalla = self;
        QTimer::singleShot(kRetiroCarga, pantalla, [pantalla] {
            pantalla->quitar_loading();
            pantalla->redraw();
        });
    });
}
