// The profile answer: a JSON object whose eleven keys hold texts.

#include "core/profile_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HttpResult result = fuzzAnswer(data, size);
    const RespuestaPerfil respuesta = leerPerfil(result);
    if (!respuesta.ok) {
        FUZZ_CHECK(!respuesta.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.answered());
    FUZZ_CHECK(respuesta.texto.has_value());
    FUZZ_CHECK(respuesta.datos.size() == kClavesPerfil.size());
    for (const QString& clave : kClavesPerfil)
        FUZZ_CHECK(respuesta.datos.contains(clave));
    return 0;
}
