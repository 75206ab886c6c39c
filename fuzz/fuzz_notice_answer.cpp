// The notice answer: a JSON object, decoded by the charset its Content-Type names.

#include "core/notice_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HttpResult result = fuzzAnswer(data, size);
    const RespuestaAviso respuesta = leerRespuestaAviso(result);
    using R = RespuestaAviso::Resultado;
    FUZZ_CHECK((respuesta.resultado == R::TiempoAgotado) ==
               (result.outcome == HttpResult::Outcome::TimedOut));
    if (!result.answered())
        FUZZ_CHECK(respuesta.resultado == R::TiempoAgotado || respuesta.resultado == R::Fallo);
    if (respuesta.resultado == R::Fallo || respuesta.resultado == R::TiempoAgotado)
        FUZZ_CHECK(!respuesta.error.isEmpty());
    if (respuesta.resultado == R::Aviso)
        FUZZ_CHECK(respuesta.respuesta == QLatin1String("1"));
    else
        FUZZ_CHECK(respuesta.aviso.titulo.isEmpty() && respuesta.aviso.mensaje.isEmpty());
    return 0;
}
