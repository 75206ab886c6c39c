/*
 * Keeps companies, branches, employees, notices and clock records in one SQLite file behind a
 * single connection. Opening a Db creates the tables, and each public query or write then locks
 * mutex_, prepares a Statement, binds its values, steps it and copies any rows into plain structs.
 * A failure in SQLite surfaces as std::runtime_error, while a lookup that matches nothing gives
 * nullopt or an empty vector. A write made of several statements is all-or-nothing only when it
 * runs inside transaction().
 */
#include "db.h"

#include <sqlite3.h>
#include <stdexcept>

namespace demo {
namespace {

// Runs at every open, so each statement has IF NOT EXISTS. A table that already exists is left as
// it is: a column added here does not reach an older file. In registros only foto and foto_ancho
// may be NULL, recibido is filled by its default because no insert names it, and semilla = 1 marks
// the rows that replaceSeededRecords deletes.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS empresas (
    id TEXT PRIMARY KEY, nombre TEXT NOT NULL, modo TEXT NOT NULL,
    cfondo TEXT NOT NULL, cboton TEXT NOT NULL, ctxtboton TEXT NOT NULL, ciconos TEXT NOT NULL,
    imglogin TEXT NOT NULL, imglogo TEXT NOT NULL,
    entrada TEXT NOT NULL, salida TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sucursales (
    id TEXT PRIMARY KEY, empresa TEXT NOT NULL REFERENCES empresas(id),
    nombre TEXT NOT NULL, modo TEXT NOT NULL, direccion TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS empleados (
    id TEXT PRIMARY KEY, empresa TEXT NOT NULL REFERENCES empresas(id),
    correo TEXT NOT NULL, numero TEXT NOT NULL, clave TEXT NOT NULL, rechazo TEXT NOT NULL,
    nombre TEXT NOT NULL, puesto TEXT NOT NULL, telmovil TEXT NOT NULL, telfijo TEXT NOT NULL,
    pais TEXT NOT NULL, estado TEXT NOT NULL, ciudad TEXT NOT NULL, direccion TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS empleado_sucursal (
    empleado TEXT NOT NULL, sucursal TEXT NOT NULL, orden INTEGER NOT NULL,
    PRIMARY KEY (empleado, sucursal));
CREATE TABLE IF NOT EXISTS avisos (
    empresa TEXT NOT NULL, es TEXT NOT NULL, coltit TEXT NOT NULL, fondotit TEXT NOT NULL,
    titulo TEXT NOT NULL, mensaje TEXT NOT NULL, PRIMARY KEY (empresa, es));
CREATE TABLE IF NOT EXISTS registros (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    empleado TEXT NOT NULL, fecha TEXT NOT NULL, hora TEXT NOT NULL, tipo TEXT NOT NULL,
    latitud TEXT NOT NULL, longitud TEXT NOT NULL, sucursal TEXT NOT NULL, modo TEXT NOT NULL,
    foto BLOB, foto_ancho INTEGER, recibido TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    semilla INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS registros_dia ON registros (empleado, fecha);
)sql";

// One prepared statement; finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // If this throws, the destructor does not run, but a failed prepare leaves no statement to
        // finalize. The length -1 means the SQL is read up to its terminating zero.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1, matching ?1 in the SQL, whereas column indexes start at 0.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the value may die before step(). Returns
    // *this so that bindings can be chained.
    Statement& text(int index, const std::string& value) {
        check(sqlite3_bind_text(stmt_, index, value.data(), int(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& integer(int index, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    // No value is stored as NULL, but a present empty string is stored as a blob of zero bytes, so
    // the two stay distinct.
    Statement& optionalBlob(int index, const std::optional<std::string>& value) {
        check(value ? sqlite3_bind_blob(stmt_, index, value->data(), int(value->size()),
                                        SQLITE_TRANSIENT)
                    : sqlite3_bind_null(stmt_, index));
        return *this;
    }
    Statement& optionalInteger(int index, const std::optional<int>& value) {
        check(value ? sqlite3_bind_int(stmt_, index, *value) : sqlite3_bind_null(stmt_, index));
        return *this;
    }

    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        // Any other code, including a lock still held by another connection when the busy timeout
        // ends, becomes an exception, so false means only that the rows are finished.
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    }
    // For statements that return no rows: a single step carries an INSERT or DELETE to its end.
    void run() { step(); }

    std::string column(int index) const {
        // The text must be fetched before its byte count, since fetching may convert the value and
        // change its length. Using the count keeps embedded zero bytes. NULL comes back as an
        // empty string.
        const auto* p = sqlite3_column_text(stmt_, index);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               std::size_t(sqlite3_column_bytes(stmt_, index)))
                 : std::string();
    }
    std::int64_t columnInteger(int index) const { return sqlite3_column_int64(stmt_, index); }

private:
    void check(int rc) {
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The order is a contract with readEmployee, which reads by position: id is column 0, clave 4,
// direccion 13. Change both together, along with the field order of Employee.
constexpr const char* kEmployeeColumns =
    "id, empresa, correo, numero, clave, rechazo, nombre, puesto, telmovil, telfijo, pais, "
    "estado, ciudad, direccion";

// The statement must be standing on a row, that is, step() has just returned true.
Employee readEmployee(const Statement& s) {
    return {s.column(0),  s.column(1),  s.column(2),  s.column(3), s.column(4),
            s.column(5),  s.column(6),  s.column(7),  s.column(8), s.column(9),
            s.column(10), s.column(11), s.column(12), s.column(13)};
}

} // namespace

Db::Db(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed. The text is copied first because closing frees it; a null handle means that
        // SQLite could not allocate one.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    // Set before the first statement, so that the journal switch and the schema also wait up to
    // 5000 ms for another connection's lock.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL;");
    exec(kSchema);
}

Db::~Db() {
    // sqlite3_close refuses while statements are unfinalized. Here each Statement is local to one
    // method, so none is left by now.
    sqlite3_close(db_);
}

void Db::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and then released before the throw.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

// Holds mutex_ for the whole of work, so other threads cannot slip statements into the
// transaction. When work calls this class's other methods, the same thread locks mutex_ again,
// which requires a recursive mutex. Calls must not nest: SQLite rejects a BEGIN inside an open
// transaction.
void Db::transaction(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
    // halfway through work. It stands outside the try because a failed BEGIN leaves nothing to
    // roll back.
    exec("BEGIN IMMEDIATE;");
    try {
        work();
        exec("COMMIT;");
    } catch (...) {
        exec("ROLLBACK;");
        throw;
    }
}

void Db::putCompany(const Company& c) {
    // Declared before the Statement, as in the other methods, so the statement is finalized before
    // the mutex is released. The row with the same id, if there is one, is replaced whole.
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT OR REPLACE INTO empresas (id, nombre, modo, cfondo, cboton, ctxtboton, "
                "ciconos, imglogin, imglogo, entrada, salida) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    s.text(1, c.id).text(2, c.name).text(3, c.mode).text(4, c.cfondo).text(5, c.cboton);
    s.text(6, c.ctxtboton).text(7, c.ciconos).text(8, c.imglogin).text(9, c.imglogo);
    s.text(10, c.entrada).text(11, c.salida).run();
}

void Db::putBranch(const Branch& b) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT OR REPLACE INTO sucursales (id, empresa, nombre, modo, direccion) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)");
    s.text(1, b.id).text(2, b.company).text(3, b.name).text(4, b.mode).text(5, b.address).run();
}

// Stores the employee and makes branchIds the complete list of their branches: old links are
// deleted, then one is inserted per id. A repeated id breaks the primary key (empleado, sucursal)
// and throws.
void Db::putEmployee(const Employee& e, const std::vector<std::string>& branchIds) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT OR REPLACE INTO empleados (id, empresa, correo, numero, clave, "
                     "rechazo, nombre, puesto, telmovil, telfijo, pais, estado, ciudad, direccion) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    s.text(1, e.id).text(2, e.company).text(3, e.email).text(4, e.number).text(5, e.password);
    s.text(6, e.refusal).text(7, e.name).text(8, e.position).text(9, e.mobile).text(10, e.phone);
    s.text(11, e.country).text(12, e.state).text(13, e.city).text(14, e.address).run();

    Statement clear(db_, "DELETE FROM empleado_sucursal WHERE empleado = ?1");
    clear.text(1, e.id).run();
    for (std::size_t i = 0; i < branchIds.size(); ++i) {
        // Prepared anew on each pass, as Statement has no reset. orden is the position in the
        // list: for {"B", "A"}, B gets 0 and A gets 1, and branchesOf returns them in that order.
        Statement link(db_, "INSERT INTO empleado_sucursal (empleado, sucursal, orden) "
                            "VALUES (?1, ?2, ?3)");
        link.text(1, e.id).text(2, branchIds[i]).integer(3, std::int64_t(i)).run();
    }
}

// One notice is kept for each pair of company and es; a second put for the same pair replaces the
// first.
void Db::putNotice(const std::string& company, const std::string& es, const Notice& n) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "INSERT OR REPLACE INTO avisos (empresa, es, coltit, fondotit, titulo, "
                     "mensaje) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    s.text(1, company).text(2, es).text(3, n.coltit).text(4, n.fondotit).text(5, n.titulo);
    s.text(6, n.mensaje).run();
}

// Takes no lock itself: the caller must already hold mutex_.
void Db::insertRecord(const NewRecord& r, bool seeded) {
    Statement s(db_, "INSERT INTO registros (empleado, fecha, hora, tipo, latitud, longitud, "
                     "sucursal, modo, foto, foto_ancho, semilla) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    s.text(1, r.employee).text(2, r.fecha).text(3, r.hora).text(4, r.kind);
    s.text(5, r.latitude).text(6, r.longitude).text(7, r.branch).text(8, r.mode);
    s.optionalBlob(9, r.photo).optionalInteger(10, r.photoWidth).integer(11, seeded ? 1 : 0);
    s.run();
}

// Touches only rows with semilla = 1, so records added through addRecord survive. An empty vector
// just removes the seeded ones.
void Db::replaceSeededRecords(const std::vector<NewRecord>& records) {
    std::lock_guard lock(mutex_);
    exec("DELETE FROM registros WHERE semilla = 1;");
    for (const auto& r : records)
        insertRecord(r, true);
}

std::int64_t Db::addRecord(const NewRecord& r) {
    std::lock_guard lock(mutex_);
    insertRecord(r, false);
    // The last row id belongs to the connection, not to the statement, so it has to be read under
    // the same lock as the insert.
    return sqlite3_last_insert_rowid(db_);
}

std::optional<Employee> Db::employee(const std::string& id) {
    std::lock_guard lock(mutex_);
    // The joined SQL is a temporary that lives until the end of this declaration, which is enough
    // because the constructor compiles it at once.
    Statement s(
        db_, (std::string("SELECT ") + kEmployeeColumns + " FROM empleados WHERE id = ?1").c_str());
    s.text(1, id);
    if (!s.step())
        return std::nullopt;
    return readEmployee(s);
}

// Finds an employee of the company by email, ignoring case (ASCII letters only with SQLite's
// built-in lower), or by exact number. If several match, the lowest id wins, compared as text, so
// "10" comes before "9". clave and rechazo are returned but not checked here.
std::optional<Employee> Db::employeeForLogin(const std::string& login, const std::string& company) {
    std::lock_guard lock(mutex_);
    Statement s(db_, (std::string("SELECT ") + kEmployeeColumns +
                      " FROM empleados WHERE empresa = ?2 AND "
                      "(lower(correo) = lower(?1) OR numero = ?1) ORDER BY id LIMIT 1")
                         .c_str());
    s.text(1, login).text(2, company);
    if (!s.step())
        return std::nullopt;
    return readEmployee(s);
}

std::optional<Company> Db::company(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, nombre, modo, cfondo, cboton, ctxtboton, ciconos, imglogin, "
                     "imglogo, entrada, salida FROM empresas WHERE id = ?1");
    s.text(1, id);
    if (!s.step())
        return std::nullopt;
    return Company{s.column(0), s.column(1), s.column(2), s.column(3), s.column(4), s.column(5),
                   s.column(6), s.column(7), s.column(8), s.column(9), s.column(10)};
}

std::optional<Branch> Db::branch(const std::string& id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, empresa, nombre, modo, direccion FROM sucursales WHERE id = ?1");
    s.text(1, id);
    if (!s.step())
        return std::nullopt;
    return Branch{s.column(0), s.column(1), s.column(2), s.column(3), s.column(4)};
}

// The inner join drops links whose branch has no row in sucursales, so the result may be shorter
// than the list given to putEmployee.
std::vector<Branch> Db::branchesOf(const std::string& employeeId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT s.id, s.empresa, s.nombre, s.modo, s.direccion "
                     "FROM empleado_sucursal es JOIN sucursales s ON s.id = es.sucursal "
                     "WHERE es.empleado = ?1 ORDER BY es.orden");
    s.text(1, employeeId);
    std::vector<Branch> out;
    while (s.step())
        out.push_back({s.column(0), s.column(1), s.column(2), s.column(3), s.column(4)});
    return out;
}

std::optional<Notice> Db::notice(const std::string& company, const std::string& es) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT coltit, fondotit, titulo, mensaje FROM avisos "
                     "WHERE empresa = ?1 AND es = ?2");
    s.text(1, company).text(2, es);
    if (!s.step())
        return std::nullopt;
    return Notice{s.column(0), s.column(1), s.column(2), s.column(3)};
}

// fecha is matched as exact text, so it must be written just as it was stored. The index
// registros_dia covers this filter, and ordering by id gives the order of insertion, not of hora.
// The photo is not loaded.
std::vector<StoredRecord> Db::records(const std::string& employee, const std::string& fecha) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT id, fecha, hora, tipo, latitud, longitud, sucursal FROM registros "
                     "WHERE empleado = ?1 AND fecha = ?2 ORDER BY id");
    s.text(1, employee).text(2, fecha);
    std::vector<StoredRecord> out;
    while (s.step())
        out.push_back({s.columnInteger(0), s.column(1), s.column(2), s.column(3), s.column(4),
                       s.column(5), s.column(6)});
    return out;
}

} // namespace demo
