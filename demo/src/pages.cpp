/*
 * Builds two fixed Spanish web pages from constant text and keeps them for the life of the
 * process. Both go through one template function that supplies the head, the styles and the
 * heading, so a change of look is made there once. Callers get a reference to the stored text, not
 * a copy of their own.
 */
#include "pages.h"

namespace demo {
namespace {

// The title is used twice, in the title element and in the h1. Title and body are joined in as
// they are, without escaping, so they must already be valid HTML in UTF-8, the charset that the
// head declares.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title +
           "</title>\n<style>body{font-family:sans-serif;max-width:46em;margin:2em auto;"
           "padding:0 1em;color:#263238;line-height:1.5}h1{color:#033f75}"
           ".aviso{background:#fff3e0;border-left:4px solid #f26522;padding:.5em 1em}"
           "table{border-collapse:collapse;width:100%}td,th{border:1px solid #cfd8dc;"
           "padding:.4em .6em;text-align:left}th{background:#eceff1}</style>\n</head>\n<body>\n"
           "<h1>" +
           title + "</h1>\n" + body + "</body>\n</html>\n";
}

} // namespace

// The text is built on the first call; C++ makes the initialisation of a local static thread-safe,
// so simultaneous first requests build it once. The reference stays valid until the program's
// statics are destroyed.
const std::string& privacyPage() {
    static const std::string html = page(
        "Política de Privacidad",
        "<p class=\"aviso\">Página de demostración: los datos de este servicio son "
        "ficticios.</p>\n"
        "<h2>Datos que recabamos</h2>\n"
        "<p>Al registrar tu entrada o salida, el reloj checador envía tu número de empleado, la "
        "sucursal, la fecha y la hora y, según la modalidad de tu empresa, una fotografía tomada "
        "con la cámara de tu equipo y la ubicación aproximada del equipo.</p>\n"
        "<h2>Para qué los usamos</h2>\n"
        "<p>Únicamente para llevar el control de asistencia que tu empresa nos encarga. No "
        "vendemos ni compartimos tus datos con terceros.</p>\n"
        "<h2>Cuánto tiempo los guardamos</h2>\n"
        "<p>Los registros se conservan mientras tu empresa mantenga el servicio contratado o "
        "hasta que solicites su eliminación conforme a la ley.</p>\n"
        "<h2>Tus derechos</h2>\n"
        "<p>Puedes pedir el acceso, la rectificación, la cancelación u oposición al tratamiento "
        "de tus datos con el área de Recursos Humanos de tu empresa.</p>\n");
    return html;
}

// Kept in the same way as privacyPage. The "aviso" class on the first paragraph must match the
// style rule in page, or the notice loses its coloured box.
const std::string& discountsPage() {
    static const std::string html =
        page("Descuentos para trabajadores",
             "<p class=\"aviso\">Página de demostración: las promociones son ficticias.</p>\n"
             "<p>Presenta tu credencial de empleado en los comercios participantes.</p>\n"
             "<table>\n<tr><th>Comercio</th><th>Beneficio</th><th>Vigencia</th></tr>\n"
             "<tr><td>Óptica Visión Clara</td><td>20&nbsp;% en armazones y lentes</td>"
             "<td>Todo el año</td></tr>\n"
             "<tr><td>Gimnasio Fuerza Total</td><td>Inscripción gratis y 15&nbsp;% en la "
             "mensualidad</td><td>Hasta fin de mes</td></tr>\n"
             "<tr><td>Librería El Pergamino</td><td>10&nbsp;% en libros y papelería</td>"
             "<td>Todo el año</td></tr>\n"
             "<tr><td>Cine Estrella</td><td>2×1 en boletos de martes a jueves</td>"
             "<td>Todo el año</td></tr>\n</table>\n");
    return html;
}

} // namespace demo
