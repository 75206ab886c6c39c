// The sign-in answer, "1##...##...", and the branch list of field 10 as the branch screen
// prepares and splits it.

#include "core/sign_in_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer = QString::fromUtf8(fuzzBytes(data, size));
    const RespuestaIngreso respuesta = leerRespuestaIngreso(answer);
    const QStringList campos = answer.split(QStringLiteral("##"));
    switch (respuesta.resultado) {
    case RespuestaIngreso::Resultado::Rechazado:
        FUZZ_CHECK(campos.first() != QLatin1String("1"));
        FUZZ_CHECK(respuesta.mensaje == campos.first());
        return 0;
    case RespuestaIngreso::Resultado::Incompleto:
        FUZZ_CHECK(campos.size() < kCamposIngreso);
        return 0;
    case RespuestaIngreso::Resultado::Desmesurado:
        FUZZ_CHECK(campos.value(9) == QLatin1String("1"));
        // More entries than the limit: counted as the list splits, without overlaps.
        FUZZ_CHECK(campos.value(10).split(QStringLiteral("---")).size() - 1 > kMaxSucursales);
        return 0;
    case RespuestaIngreso::Resultado::Aceptado:
        break;
    }
    FUZZ_CHECK(respuesta.aceptado());
    FUZZ_CHECK(respuesta.campos.size() == 7);
    FUZZ_CHECK(respuesta.modo == campos.at(8));
    if (!respuesta.variasSucursales) {
        FUZZ_CHECK(respuesta.sucursales.isEmpty());
        FUZZ_CHECK(respuesta.sucursal == campos.at(10));
        return 0;
    }
    FUZZ_CHECK(respuesta.sucursales.size() <= kMaxSucursales + 1);
    const QStringList entradas = prepararEntradas(respuesta.sucursales);
    FUZZ_CHECK(entradas.size() == qMax<qsizetype>(respuesta.sucursales.size(), 1));
    FUZZ_CHECK(entradas.first() == QLatin1String("Ninguna**1**"));
    for (const QString& entrada : entradas) {
        const Sucursal sucursal = separarSucursal(entrada);
        const qsizetype first = entrada.indexOf(QStringLiteral("**"));
        const bool dosSeparadores =
            first >= 0 && entrada.indexOf(QStringLiteral("**"), first + 2) >= 0;
        FUZZ_CHECK(sucursal.completa == dosSeparadores);
        FUZZ_CHECK(entrada.startsWith(sucursal.nombre));
    }
    return 0;
}
