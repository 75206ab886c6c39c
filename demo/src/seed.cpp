/*
 * Fills the database with a fixed set of demo companies, branches and employees, one notice, and a
 * short attendance history dated relative to a given day. The constant lists refer to each other
 * by id texts: a branch names its company, an employee names a company and branches. seedDemoData
 * stores the lists first, then derives the history from the employees and hands it over in one
 * piece, all inside a single transaction call.
 */
#include "seed.h"

#include <cstdio>
#include <string>
#include <vector>

namespace demo {
namespace {

using namespace std::chrono;

// Zero padding gives a fixed shape such as 2024-03-01, so that the texts sort in date order.
std::string isoDay(year_month_day d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()),
                  unsigned(d.day()));
    return buf;
}

// The subtraction is done on sys_days, a plain count of days, so month ends, leap days and year
// ends come out right: one day before 2024-03-01 is 2024-02-29.
std::string daysBefore(year_month_day today, int n) {
    return isoDay(year_month_day{sys_days{today} - days{n}});
}

const std::vector<Company>& companies() {
    static const std::vector<Company> list{
        // Its own colours and pictures, served by this service under /img/.
        {"100", "Cafetería Aurora", "1", "#5D2E8C", "#F2A900", "#1A1A1A", "#FFD54F",
         "/img/login_100.png", "/img/logo_100.png", "08:00:00", "16:00:00"},
        // The service's default design.
        {"200", "Servicios Norte", "1", "#033f75", "#18c2b2", "#ffffff", "#ffffff",
         "imagenes/login.png", "imagenes/logo.png", "09:00:00", "18:00:00"},
    };
    return list;
}

// The ids are what employees() lists and what sample looks up, so a renamed id has to change in
// both places. The mode given here also decides whether a sample record carries coordinates.
const std::vector<Branch>& branches() {
    static const std::vector<Branch> list{
        {"11", "100", "Aurora Centro", "1", "Av. Juárez 120, Col. Centro, Guadalajara"},
        {"12", "100", "Aurora Terminal", "3", "Calzada Norte 45, Terminal de Autobuses"},
        {"13", "100", "Aurora Aeropuerto", "4", "Terminal 1, Local 8, Aeropuerto"},
        {"14", "100", "Aurora Mercado", "2", "Mercado San Juan, Pasillo 3"},
        {"21", "200", "Almacén Norte", "2", "Carretera a Saltillo km 12, Monterrey"},
        {"22", "200", "Oficina Matriz", "3", "Av. Constitución 300, Monterrey"},
        {"23", "200", "Trabajo en campo", "4", "Zona metropolitana de Monterrey"},
        {"24", "200", "Sucursal Sur", "1", "Av. Garza Sada 1500, Monterrey"},
    };
    return list;
}

// Pairs an employee with the ids of the branches they belong to. The order matters: sample files
// all of a person's records under the first one.
struct DemoEmployee {
    Employee employee;
    std::vector<std::string> branches;
};

// The branch ids of each entry belong to that employee's own company, and nothing here checks this
// when an entry is added.
const std::vector<DemoEmployee>& employees() {
    static const std::vector<DemoEmployee> list{
        {{"5001", "100", "ana.lopez@aurora.demo", "1001", "demo123", "", "Ana López Ruiz",
          "Barista", "33 1234 5678", "33 3600 1000", "México", "Jalisco", "Guadalajara",
          "Calle Morelos 88, Col. Centro"},
         {"11"}},
        {{"5002", "100", "bruno.diaz@aurora.demo", "1002", "demo123", "", "Bruno Díaz Peña",
          "Supervisor de turno", "33 2345 6789", "33 3600 1001", "México", "Jalisco", "Zapopan",
          "Av. Patria 2100, Col. Jardines"},
         {"11", "12", "13", "14"}},
        {{"5003", "100", "carla.ruiz@aurora.demo", "1003", "demo123",
          "Tu cuenta está suspendida. Comunícate con tu supervisor", "Carla Ruiz Soto", "Cajera",
          "33 3456 7890", "", "México", "Jalisco", "Tlaquepaque", "Calle Independencia 12"},
         {"11"}},
        {{"6001", "200", "diego.mora@norte.demo", "2001", "demo123", "", "Diego Mora Treviño",
          "Almacenista", "81 1111 2222", "81 8300 2000", "México", "Nuevo León", "Monterrey",
          "Calle Hidalgo 450, Col. Obispado"},
         {"21"}},
        {{"6002", "200", "elena.sanz@norte.demo", "2002", "demo123", "", "Elena Sanz Garza",
          "Auxiliar administrativa", "81 2222 3333", "81 8300 2001", "México", "Nuevo León",
          "San Pedro Garza García", "Av. Vasconcelos 210"},
         {"22"}},
        {{"6003", "200", "fabian.gil@norte.demo", "2003", "demo123", "", "Fabián Gil Ochoa",
          "Técnico de campo", "81 3333 4444", "", "México", "Nuevo León", "Guadalupe",
          "Calle Juárez 77"},
         {"23"}},
        {{"6004", "200", "gabriela.vega@norte.demo", "2004", "Señal 2024&=ok", "",
          "Gabriela Vega Luna", "Gerente de sucursal", "81 4444 5555", "81 8300 2002", "México",
          "Nuevo León", "Monterrey", "Av. Garza Sada 1500"},
         {"24"}},
    };
    return list;
}

// Builds one record at the employee's first branch, taking the mode from it. Employee 5001 gets
// branch 11 with mode "1" and therefore coordinates; 6002 gets branch 22 with mode "3" and empty
// ones. If no branch matches, the record has mode "1", coordinates and an empty branch id.
NewRecord sample(const DemoEmployee& e, const std::string& fecha, const char* hora,
                 const char* kind) {
    const Branch* first = nullptr;
    for (const auto& b : branches())
        if (!e.branches.empty() && b.id == e.branches.front())
            first = &b;
    const std::string mode = first ? first->mode : "1";
    const bool located = mode == "1" || mode == "2";
    return {e.employee.id,
            located ? "19.432608" : "",
            located ? "-99.133209" : "",
            kind,
            first ? first->id : "",
            mode,
            fecha,
            hora,
            std::nullopt,
            std::nullopt};
}

} // namespace

void seedDemoData(Db& db, year_month_day today) {
    // Companies go in before the branches that name them, and employees come after both, so every
    // id is stored before something refers to it. The lambda captures by reference, which lets it
    // use db and today directly.
    db.transaction([&] {
        for (const auto& c : companies())
            db.putCompany(c);
        for (const auto& b : branches())
            db.putBranch(b);
        for (const auto& e : employees())
            db.putEmployee(e.employee, e.branches);

        db.putNotice("100", "1",
                     {"#FFFFFF", "#1E88E5", "¡Buen inicio de jornada!",
                      "<p>Hola, te damos la <b>bienvenida</b> a Cafetería Aurora.</p>"
                      "<p>Antes de abrir caja recuerda:</p>"
                      "<ul><li>Lavarte las manos.</li><li>Portar el uniforme completo.</li>"
                      "<li>Revisar el tablero de pedidos.</li></ul>"
                      "<p><i>¡Que tengas un excelente día!</i></p>"});

        // The sample history: yesterday, three days ago, and five days ago with four records
        // stored out of time order on purpose (the history lists them as stored).
        std::vector<NewRecord> history;
        const std::string yesterday = daysBefore(today, 1);
        const std::string threeDaysAgo = daysBefore(today, 3);
        const std::string fiveDaysAgo = daysBefore(today, 5);
        for (const auto& e : employees()) {
            // Employees with a refusal text get no history. One of the seven has such a text, so
            // six people with eight records each make 48.
            if (!e.employee.refusal.empty())
                continue;
            // Picks times that fit the company's hours: 07:58:12 is just before Aurora's 08:00
            // start, 08:57:40 just before the other company's 09:00. A third company would get the
            // second set.
            const bool aurora = e.employee.company == "100";
            history.push_back(sample(e, yesterday, aurora ? "07:58:12" : "08:57:40", "1"));
            history.push_back(sample(e, yesterday, aurora ? "16:04:30" : "18:05:02", "2"));
            history.push_back(sample(e, threeDaysAgo, aurora ? "08:12:45" : "09:10:00", "1"));
            history.push_back(sample(e, threeDaysAgo, aurora ? "15:40:00" : "17:50:00", "2"));
            // Sorted by time these four would alternate between kinds "1" and "2", from the
            // morning to the evening record. Keep the push order as it stands, because it is the
            // point of this day's data.
            history.push_back(sample(e, fiveDaysAgo, aurora ? "16:02:10" : "18:02:10", "2"));
            history.push_back(sample(e, fiveDaysAgo, aurora ? "07:55:00" : "08:55:00", "1"));
            history.push_back(sample(e, fiveDaysAgo, "12:00:00", "2"));
            history.push_back(sample(e, fiveDaysAgo, "12:45:30", "1"));
        }
        // Called once with the whole list, after the loop, since a call for each employee would
        // pass only that person's records.
        db.replaceSeededRecords(history);
    });
}

} // namespace demo
