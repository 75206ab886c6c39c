/*
 * Answers the service's paths from the database and sets up one httplib server to do so. Each
 * request first goes through refused(), which either announces its body length to the connection
 * code or answers it and ends the connection. A handler of the shared Routes object then reads the
 * form fields, looks up rows and writes text, JSON or a PNG. The handlers from installAnswering
 * finish the answer and log it. The refusal reason travels to the log line in a thread-local, so
 * check and log line must run on the same thread.
 */
#include "handlers.h"

#include "connection.h"
#include "db.h"
#include "guard.h"
#include "images.h"
#include "json.h"
#include "log.h"
#include "pages.h"
#include "png.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace demo {
namespace {

// Also the type of the "##"-separated answers, since text() sends them too.
const char* const kHtml = "text/html; charset=UTF-8";
const char* const kJson = "application/json; charset=utf-8";

// In registros these colours carry two separate meanings: entry or exit in "colre", on time or not
// in "coldif".
const char* const kGreen = "#2E7D32";
const char* const kRed = "#C62828";

// A form field, whether the body was url-encoded or multipart.
std::string field(const httplib::Request& req, const std::string& name) {
    // Parameters win over multipart parts of the same name. A missing field gives an empty text,
    // so handlers can't tell it from one sent empty.
    if (req.has_param(name))
        return req.get_param_value(name);
    if (req.has_file(name))
        return req.get_file_value(name).content;
    return {};
}

void text(httplib::Response& res, const std::string& body) {
    res.set_content(body, kHtml);
}

// "http://host:port" of this server as the client addressed it.
std::string baseUrl(const httplib::Request& req, const std::string& scheme, int port) {
    std::string host = req.get_header_value("Host");
    const bool usable =
        !host.empty() && host.size() < 256 &&
        host.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") == std::string::npos;
    if (!usable)
        host = "127.0.0.1:" + std::to_string(port);
    return scheme + "://" + host;
}

// A company picture: the service's default path as it is, a path of this service made absolute.
std::string pictureAddress(const std::string& stored, const std::string& base) {
    return !stored.empty() && stored.front() == '/' ? base + stored : stored;
}

struct LocalNow {
    std::string day, time;
};

LocalNow localNow() {
    // Day and time come from one reading of the clock, so they can't fall on different sides of
    // midnight. localtime_r fills a local tm, where localtime would share one buffer among the
    // worker threads.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char day[16], time[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
    std::strftime(time, sizeof time, "%H:%M:%S", &tm);
    return {day, time};
}

std::optional<std::chrono::year_month_day> parseDay(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    // The size and the two dashes fix the shape, which sscanf alone would not: it would take
    // "2025-1-5". The extra %c catches a stray last character: "2025-12-1x" converts four items
    // instead of three.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m},
                                          std::chrono::day{d}};
    // The shape can be right and the day still not exist, as with 2025-02-30.
    if (!ymd.ok())
        return std::nullopt;
    return ymd;
}

// "lunes 15 de diciembre de 2025"
std::string longSpanishDate(const std::string& isoDay) {
    // The order follows c_encoding, which counts from Sunday as 0: 2025-12-15 is a Monday, so
    // index 1 gives "lunes". Months count from 1, hence the minus 1 below.
    static const char* const weekdays[] = {"domingo", "lunes",   "martes", "miércoles",
                                           "jueves",  "viernes", "sábado"};
    static const char* const months[] = {"enero",      "febrero", "marzo",     "abril",
                                         "mayo",       "junio",   "julio",     "agosto",
                                         "septiembre", "octubre", "noviembre", "diciembre"};
    const auto ymd = parseDay(isoDay);
    // A day that can't be parsed is shown as it was stored.
    if (!ymd)
        return isoDay;
    const std::chrono::weekday wd{std::chrono::sys_days{*ymd}};
    return std::string(weekdays[wd.c_encoding()]) + " " + std::to_string(unsigned(ymd->day())) +
           " de " + months[unsigned(ymd->month()) - 1] + " de " + std::to_string(int(ymd->year()));
}

// "08:05:00" gives 8 * 3600 + 5 * 60 = 29100. Parts that sscanf can't read keep their 0, so an
// empty text counts as midnight.
int secondsOfDay(const std::string& hhmmss) {
    int h = 0, m = 0, s = 0;
    std::sscanf(hhmmss.c_str(), "%d:%d:%d", &h, &m, &s);
    return h * 3600 + m * 60 + s;
}

// "00:05:00", "-00:10:00"
std::string signedDuration(int seconds) {
    // The sign is taken off first, because / and % on a negative number would put a minus in
    // several parts. For -600, a is 600: 0 hours, 10 minutes, 0 seconds, and the sign goes in
    // front once.
    const int a = seconds < 0 ? -seconds : seconds;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s%02d:%02d:%02d", seconds < 0 ? "-" : "", a / 3600,
                  a / 60 % 60, a % 60);
    return buf;
}

// Capital initials of the first two words, for the photo stand-in.
std::string initials(const std::string& name) {
    std::string out;
    bool atWordStart = true;
    for (char c : name) {
        if (c == ' ') {
            atWordStart = true;
            continue;
        }
        // Only the first character of a word can count: "Ana Ruiz Soto" gives "AR", and "4x4 Ruiz"
        // gives "R", because the 4 uses up its word.
        if (atWordStart && out.size() < 2 && std::isalpha(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        atWordStart = false;
    }
    return out;
}

// The last word of the company name in capitals ("Cafetería Aurora" gives "AURORA").
std::string brandLabel(const std::string& name) {
    // A name without a space is used whole. Characters that are not letters are dropped, so "Bar
    // 24h" gives "H".
    const auto space = name.find_last_of(' ');
    std::string out;
    for (char c : name.substr(space == std::string::npos ? 0 : space + 1))
        if (std::isalpha(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

// Holds the handlers that need the database. One object serves all requests of a server, possibly
// at the same time, so its members stay unchanged after construction and each request's data lives
// in local variables. It keeps a reference to the Db, which must outlive the server's handlers.
class Routes {
public:
    Routes(Db& db, std::string scheme, int port)
        : db_(db), scheme_(std::move(scheme)), port_(port) {}

    // Sign-in: "1##employee##4 colours##2 pictures##mode##several##branches" or a message.
    void ingresar(const httplib::Request& req, httplib::Response& res) {
        const std::string login = field(req, "correo");
        const std::string password = field(req, "pass");
        const std::string companyId = field(req, "idemp");

        // The company comes first because it has its own error message, its id narrows the
        // employee lookup, and its colours and pictures fill the answer.
        const auto company = db_.company(companyId);
        if (!company)
            return text(res, "La empresa no existe, revisa tu Id de Empresa");
        const auto employee = db_.employeeForLogin(login, companyId);
        // An empty login is refused even if the lookup finds a row. An unknown login and a wrong
        // password get the same text, so the answer doesn't tell which one it was.
        if (!employee || login.empty() || employee->password != password)
            return text(res, "Usuario o contraseña incorrectos");
        // Tested after the password, so this message reaches only someone who has signed in
        // correctly. The "##" after it makes the message the first field for a client that splits
        // on "##".
        if (!employee->refusal.empty())
            return text(res, employee->refusal + "##");

        const auto branches = db_.branchesOf(employee->id);
        const bool several = branches.size() > 1;
        // The first branch's mode takes precedence, and the company's counts only for an employee
        // without branches. With several branches, each mode also goes into the list below.
        std::string mode = branches.empty() ? company->mode : branches.front().mode;
        std::string branchField;
        // Several branches are sent as "name**mode**id---" one after another, with a "---" after
        // the last one too. A single branch is sent as its bare id, and no branch as an empty
        // field.
        if (several) {
            for (const auto& b : branches)
                branchField += b.name + "**" + b.mode + "**" + b.id + "---";
        } else if (!branches.empty()) {
            branchField = branches.front().id;
        }

        const std::string base = baseUrl(req, scheme_, port_);
        // The answer has no field names, so the position alone tells a client what a value is.
        // Adding or moving an entry shifts the ones after it.
        const std::string fields[] = {"1",
                                      employee->id,
                                      company->cfondo,
                                      company->cboton,
                                      company->ctxtboton,
                                      company->ciconos,
                                      pictureAddress(company->imglogin, base),
                                      pictureAddress(company->imglogo, base),
                                      mode,
                                      several ? "1" : "0",
                                      branchField};
        std::string answer;
        // The separator depends on answer being empty, which holds only before the leading "1".
        // Later empty fields therefore keep their place: without branches the answer ends in
        // "0##".
        for (const auto& f : fields)
            answer += (answer.empty() ? "" : "##") + f;
        text(res, answer);
    }

    // A record, with or without photo: "1" when stored.
    void subirMedia(const httplib::Request& req, httplib::Response& res) {
        NewRecord r;
        r.employee = field(req, "value1");
        r.latitude = field(req, "value2");
        r.longitude = field(req, "value3");
        r.kind = field(req, "value4");
        r.branch = field(req, "value6");
        r.mode = field(req, "value7");

        // This check and the next come before anything is stored, so a refused record leaves no
        // trace in the database.
        if (r.employee.empty() || !db_.employee(r.employee))
            return text(res, "Empleado no encontrado");
        // "1" is an entry and "2" an exit. Another value must not get in, because registros shows
        // everything but "1" as "Salida".
        if (r.kind != "1" && r.kind != "2")
            return text(res, "Tipo de registro no válido");

        if (req.has_file("file")) {
            const auto file = req.get_file_value("file");
            // An empty file part counts as no photo: photo and photoWidth both stay unset.
            if (!file.content.empty()) {
                r.photo = file.content;
                r.photoWidth = pngWidth(file.content);
            }
        }
        // The record gets the server's local day and time; the form's fields have no say in them.
        // registros later looks records up by this same day format.
        const auto now = localNow();
        r.fecha = now.day;
        r.hora = now.time;
        db_.addRecord(r);
        text(res, "1");
    }

    // The notice for an accepted record, or {"respuesta":"0"}.
    void avisero(const httplib::Request& req, httplib::Response& res) {
        const auto employee = db_.employee(field(req, "usuario"));
        // An unknown employee and a company without a notice for this "es" both end as no notice,
        // and so get the same "0" answer.
        const auto notice =
            employee ? db_.notice(employee->company, field(req, "es")) : std::nullopt;
        if (!notice)
            return res.set_content(jsonObject({{"respuesta", "0"}}), kJson);
        res.set_content(jsonObject({{"respuesta", "1"},
                                    {"coltit", notice->coltit},
                                    {"fondotit", notice->fondotit},
                                    {"titulo", notice->titulo},
                                    {"mensaje", notice->mensaje}}),
                        kJson);
    }

    // The records of one day in the order they were stored, or "null" when there are none.
    void registros(const httplib::Request& req, httplib::Response& res) {
        const std::string day = field(req, "fecha");
        const auto employee = db_.employee(field(req, "usuario"));
        const auto company = employee ? db_.company(employee->company) : std::nullopt;
        // An unknown employee, a missing company or an impossible day gives an empty list here,
        // which is answered like a day without records. Past the next check, employee and company
        // are therefore known to hold values.
        const auto records = employee && company && parseDay(day) ? db_.records(employee->id, day)
                                                                  : std::vector<StoredRecord>{};
        if (records.empty())
            return res.set_content("null", kJson);

        // Remembers the branches looked up for this answer, so that many records of one branch
        // cost one query. A branch that wasn't found is kept as an empty optional and isn't
        // queried again either.
        std::map<std::string, std::optional<Branch>> branches;
        std::string out{"["};
        for (const auto& r : records) {
            if (!branches.contains(r.branch))
                branches[r.branch] = db_.branch(r.branch);
            const auto& branch = branches[r.branch];

            const bool entry = r.kind == "1";
            // Positive means later than scheduled. An entry at 08:05:00 against 08:00:00 gives
            // 300, shown as "00:05:00" in red; an exit at 16:50:00 against 17:00:00 gives -600,
            // shown as "-00:10:00", also in red. Being exactly on time is green for both.
            const int diff =
                secondsOfDay(r.hora) - secondsOfDay(entry ? company->entrada : company->salida);
            const bool onTime = entry ? diff <= 0 : diff >= 0;

            std::string address = branch ? branch->address : "Sin sucursal";
            // The text "null" counts as no position, just like an empty latitude.
            if (!r.latitude.empty() && r.latitude != "null")
                address += " (" + r.latitude + ", " + r.longitude + ")";

            // out starts with "[", so a size above 1 means that an object is already in it and a
            // comma is due.
            if (out.size() > 1)
                out.push_back(',');
            out += jsonObject({{"id", std::to_string(r.id)},
                               {"nombre", employee->name},
                               {"fecha", longSpanishDate(r.fecha)},
                               {"colre", entry ? kGreen : kRed},
                               {"registro", entry ? "Entrada" : "Salida"},
                               {"hora", r.hora},
                               {"coldif", onTime ? kGreen : kRed},
                               {"diferencia", signedDuration(diff)},
                               {"sucursal", branch ? branch->name : "Ninguna"},
                               {"direccion", address}});
        }
        out.push_back(']');
        res.set_content(out, kJson);
    }

    // The profile: eleven texts, or {} for an unknown employee.
    void datosPerfil(const httplib::Request& req, httplib::Response& res) {
        const auto e = db_.employee(field(req, "usuario"));
        if (!e)
            return res.set_content("{}", kJson);
        // The picture address leads back to this server's /img/perfil_ path, where profilePhoto
        // draws the image when it is asked for.
        res.set_content(
            jsonObject({{"imagen", baseUrl(req, scheme_, port_) + "/img/perfil_" + e->id + ".png"},
                        {"nombre", e->name},
                        {"idquelvan", e->id},
                        {"puesto", e->position},
                        {"correo", e->email},
                        {"telmovil", e->mobile},
                        {"telfijo", e->phone},
                        {"pais", e->country},
                        {"estado", e->state},
                        {"ciudad", e->city},
                        {"direccion", e->address}}),
            kJson);
    }

    void companyPicture(const httplib::Request& req, httplib::Response& res) {
        // The groups belong to the pattern in installRoutes: 1 is "login" or "logo", 2 the company
        // id. A change to that pattern must be followed here.
        const auto company = db_.company(req.matches[2]);
        if (!company)
            return notFound(res);
        const std::string label = brandLabel(company->name);
        res.set_content(req.matches[1] == "logo"
                            ? drawLogo(label, "#FFFFFF", company->cboton)
                            : drawLoginImage(label, "#FFFFFF", company->cboton),
                        "image/png");
    }

    void profilePhoto(const httplib::Request& req, httplib::Response& res) {
        static const char* const palette[] = {"#1E88E5", "#43A047", "#F4511E",
                                              "#8E24AA", "#00897B", "#6D4C41"};
        const auto e = db_.employee(req.matches[1]);
        if (!e)
            return notFound(res);
        // The colour follows from the id, so an employee keeps it from one request to the next.
        // For the id "12" the bytes add up to 49 + 50 = 99, and 99 % 6 = 3 picks "#8E24AA".
        unsigned sum = 0;
        for (char c : e->id)
            sum += static_cast<unsigned char>(c);
        res.set_content(drawProfilePhoto(initials(e->name), palette[sum % std::size(palette)]),
                        "image/png");
    }

    // Writes its own body, so the error handler, which fills in only empty ones, leaves it alone.
    static void notFound(httplib::Response& res) {
        res.status = 404;
        text(res, "Página no encontrada");
    }

private:
    Db& db_;
    std::string scheme_;
    int port_;
};

// Why the request that the calling worker serves was refused, for its log line.
thread_local std::string tRefusal;

// The answer says that its connection ends, once.
void announceClose(httplib::Response& res) {
    // The headers are a multimap and set_header adds to it, so old values must go first or the
    // answer would carry two Connection headers. This also lets the function run twice on one
    // answer.
    res.headers.erase("Connection");
    res.headers.erase("Keep-Alive");
    res.set_header("Connection", "close");
}

// Lets a request through to the paths, or answers it with the refusal and ends the connection
// without reading its body; true when refused.
bool refused(const httplib::Request& req, httplib::Response& res, const std::string& scheme,
             int port) {
    const Verdict verdict = screenRequest(req, scheme, port);
    if (verdict.status == 0) {
        // Has to happen before the body is read, as it tells the connection code how many bytes
        // this request announced.
        allowRequestBody(verdict.bodyBytes);
        // A worker thread serves many requests; without this, a reason left by an earlier one
        // could end up in this request's log line.
        tRefusal.clear();
        return false;
    }
    res.status = verdict.status;
    res.set_content(verdict.text, "text/plain; charset=UTF-8");
    announceClose(res);
    // The refused body is still unread on the connection. Were the connection kept, those bytes
    // would be taken for the start of the next request.
    closeAfterThisRequest();
    tRefusal = verdict.reason;
    return true;
}

// Texts for answers that arrive without a body of their own, such as httplib's 404 for a path that
// no route matches.
const char* errorText(int status) {
    switch (status) {
    case 404:
        return "Página no encontrada";
    case 408:
        return "Tiempo de espera agotado";
    case 431:
        return "Encabezados demasiado grandes";
    default:
        return "Solicitud no válida";
    }
}

using Req = const httplib::Request&;
using Res = httplib::Response&;

// How every answer ends: a cut request's status, an error's text, the connection kept or
// closed, an exception's answer, and one safe log line.
void installAnswering(httplib::Server& server, const std::string& scheme) {
    server.set_error_handler([](Req, Res res) {
        // A request that ran out of time or bytes is answered so, and ends its connection.
        if (const int cut = requestCutOffStatus()) {
            // The body is emptied so that the text below is chosen for the new status, not left
            // over from the answer that was cut short.
            res.status = cut;
            res.body.clear();
            announceClose(res);
        }
        // A refusal, notFound and the exception handler bring their own text, which stays.
        if (res.body.empty())
            text(res, errorText(res.status));
    });
    // The connection stays open only after an answer to a whole request that the guard let
    // through (see keepConnectionAfter); every other answer says that it ends the connection,
    // and does not offer to keep it.
    server.set_post_routing_handler([](Req, Res res) {
        if (res.get_header_value("Connection") == "close" || !keepConnectionAfter(res.status)) {
            announceClose(res);
            closeAfterThisRequest();
        }
    });
    server.set_exception_handler([](Req req, Res res, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            // Rethrowing a null exception_ptr is undefined, hence the test. An exception that
            // isn't a std::exception keeps the text "unknown error".
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        logLine("demo-service: error on " + logSafe(req.path) + ": " + logSafe(what));
        // The client gets a fixed text; what the exception said goes to the log alone.
        res.status = 500;
        text(res, "Error interno del servicio de demostración");
    });
    // Method and path only, made safe: form values (among them the password) never reach the
    // log, and no request can write a line break or a terminal escape sequence into it.
    server.set_logger([scheme](Req req, const httplib::Response& res) {
        // An empty method or path is written as "-", so that the fields of the line keep their
        // places. A typical line is "demo-service: http GET /privacidad.php 200".
        std::string line =
            "demo-service: " + scheme + " " + (req.method.empty() ? "-" : logSafe(req.method, 20)) +
            " " + (req.path.empty() ? "-" : logSafe(req.path)) + " " + std::to_string(res.status);
        if (!tRefusal.empty())
            line += " (" + tRefusal + ")";
        // Cleared once used, so that the reason appears in one line only.
        tRefusal.clear();
        logLine(line);
    });
}

} // namespace

void installRoutes(httplib::Server& server, Db& db, const std::string& scheme, int port) {
    // The route lambdas each hold a copy of this pointer, so the object lives as long as the
    // server keeps them. The Db is held by reference and has to outlive them.
    auto routes = std::make_shared<Routes>(db, scheme, port);
    using Handled = httplib::Server::HandlerResponse;

    // Every request is checked once its headers are in, before any byte of its body is read;
    // a client that asks to send its body only when welcome hears the refusal instead.
    server.set_pre_routing_handler([scheme, port](Req req, Res res) {
        // Handled ends the routing with the answer that refused() wrote; Unhandled lets httplib go
        // on to the paths below.
        return refused(req, res, scheme, port) ? Handled::Handled : Handled::Unhandled;
    });
    // 100 tells the client to send its body. A request welcomed here still passes through the
    // pre-routing check, which reaches the same verdict from the same headers.
    server.set_expect_100_continue_handler([scheme, port](Req req, Res res) {
        return refused(req, res, scheme, port) ? res.status : 100;
    });

    // These three answers don't depend on the database or the request, so they do without the
    // Routes object.
    server.Get("/privacidad.php", [](Req, Res res) { text(res, privacyPage()); });
    server.Get("/descuentos_trabajadores.php", [](Req, Res res) { text(res, discountsPage()); });
    server.Get("/php/mostrar_promos.php", [](Req, Res res) { text(res, "1"); });

    server.Post("/trabenu/php/ingresar.php", [routes](Req q, Res s) { routes->ingresar(q, s); });
    server.Post("/trabenu/php/datos_perfil.php",
                [routes](Req q, Res s) { routes->datosPerfil(q, s); });
    server.Post("/quelvandesktop/php/subir_media.php",
                [routes](Req q, Res s) { routes->subirMedia(q, s); });
    server.Post("/quelvandesktop/php/avisero.php",
                [routes](Req q, Res s) { routes->avisero(q, s); });
    server.Post("/quelvandesktop/php/registros.php",
                [routes](Req q, Res s) { routes->registros(q, s); });

    // The whole path must match, so an id with characters other than letters and digits finds no
    // route and ends as a 404.
    server.Get(R"(/img/(login|logo)_([0-9A-Za-z]+)\.png)",
               [routes](Req q, Res s) { routes->companyPicture(q, s); });
    server.Get(R"(/img/perfil_([0-9A-Za-z]+)\.png)",
               [routes](Req q, Res s) { routes->profilePhoto(q, s); });

    installAnswering(server, scheme);
}

} // namespace demo
