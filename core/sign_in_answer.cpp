#include "sign_in_answer.h"

RespuestaIngreso leerRespuestaIngreso(const QString& answer) {
    RespuestaIngreso result;
    const QStringList campos = answer.split(QStringLiteral("##"));
    if (campos.first() != QLatin1String("1")) {
        result.resultado = RespuestaIngreso::Resultado::Rechazado;
        result.mensaje = campos.first();
        return result;
    }
    if (campos.size() < kCamposIngreso) {
        // Storing part of a session would leave a half-signed-in employee behind.
        result.resultado = RespuestaIngreso::Resultado::Incompleto;
        result.mensaje = kRespuestaIncompleta;
        return result;
    }
    result.campos = campos.mid(1, 7);
    result.modo = campos[8];
    result.variasSucursales = campos[9] == QLatin1String("1");
    if (result.variasSucursales) {
        // Counted before splitting, so that a huge list never becomes a huge list of texts, and
        // counted as the split finds them: "----" is one separator, not two.
        const QString separador = QStringLiteral("---");
        qsizetype entries = 0;
        for (qsizetype at = campos[10].indexOf(separador); at >= 0;
             at = campos[10].indexOf(separador, at + separador.size()))
            ++entries;
        if (entries > kMaxSucursales) {
            result.resultado = RespuestaIngreso::Resultado::Desmesurado;
            result.mensaje = QStringLiteral("El servicio envió %1 sucursales; el máximo es %2.")
                                 .arg(entries)
                                 .arg(kMaxSucursales);
            return result;
        }
        result.sucursales = campos[10].split(separador);
    } else {
        result.sucursal = campos[10];
    }
    result.resultado = RespuestaIngreso::Resultado::Aceptado;
    return result;
}

QStringList prepararEntradas(const QStringList& recibidas) {
    QStringList entradas = recibidas;
    if (!entradas.isEmpty())
        entradas.removeLast(); // the text after the last "---"
    entradas.prepend(QStringLiteral("Ninguna**1**"));
    return entradas;
}

Sucursal separarSucursal(const QString& entrada) {
    const QStringList segmentos = entrada.split(QStringLiteral("**"));
    Sucursal sucursal;
    sucursal.nombre = segmentos.value(0);
    sucursal.modo = segmentos.value(1);
    sucursal.id = segmentos.value(2);
    sucursal.completa = segmentos.size() >= 3;
    return sucursal;
}
