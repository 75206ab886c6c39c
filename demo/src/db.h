// The demo service's SQLite database: companies, branches, employees, notices and the
// attendance records. One connection, shared by the HTTP and HTTPS threads under a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace demo {

struct Company {
    std::string id, name, mode;
    std::string cfondo, cboton, ctxtboton, ciconos;
    // "imagenes/..." (the service's default pictures) or a path on this service ("/img/...").
    std::string imglogin, imglogo;
    std::string entrada, salida; // scheduled times, "HH:MM:SS"
};

struct Branch {
    std::string id, company, name, mode, address;
};

struct Employee {
    std::string id, company, email, number, password;
    std::string refusal; // non-empty: sign-in is refused with this message
    std::string name, position, mobile, phone, country, state, city, address;
};

struct Notice {
    std::string coltit, fondotit, titulo, mensaje;
};

struct NewRecord {
    std::string employee, latitude, longitude, kind, branch, mode;
    std::string fecha, hora; // local day "yyyy-MM-dd" and time "HH:MM:SS"
    std::optional<std::string> photo;
    std::optional<int> photoWidth;
};

struct StoredRecord {
    std::int64_t id = 0;
    std::string fecha, hora, kind, latitude, longitude, branch;
};

class Db {
public:
    explicit Db(const std::filesystem::path& file); // throws std::runtime_error
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs work inside one transaction; rolls back and rethrows if it throws.
    void transaction(const std::function<void()>& work);

    // Demo definitions (inserted or replaced, so seeding twice changes nothing).
    void putCompany(const Company& c);
    void putBranch(const Branch& b);
    void putEmployee(const Employee& e, const std::vector<std::string>& branchIds);
    void putNotice(const std::string& company, const std::string& es, const Notice& n);

    // The sample history: drops the rows written by an earlier seed and writes these.
    void replaceSeededRecords(const std::vector<NewRecord>& records);

    std::optional<Employee> employee(const std::string& id);
    // Sign-in lookup: the login is the e-mail (any letter case) or the employee number.
    std::optional<Employee> employeeForLogin(const std::string& login, const std::string& company);
    std::optional<Company> company(const std::string& id);
    std::optional<Branch> branch(const std::string& id);
    std::vector<Branch> branchesOf(const std::string& employeeId);
    std::optional<Notice> notice(const std::string& company, const std::string& es);

    std::int64_t addRecord(const NewRecord& r);
    // The records of one employee on one day, in the order they were stored.
    std::vector<StoredRecord> records(const std::string& employee, const std::string& fecha);

private:
    void exec(const char* sql);
    void insertRecord(const NewRecord& r, bool seeded);

    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
};

} // namespace demo
