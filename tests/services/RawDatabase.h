#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace servicestest {

// A plain SQLite connection to a services database file, opened beside the services' own, as
// another process or an older build opens it. Closed with the object.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // Runs SQL statements; SQLite's result code.
    int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first column of the first row a query answers, as text (empty without a row).
    std::string Query(const std::string& sql) {
        std::string out;
        sqlite3_exec(
            db_, sql.c_str(),
            [](void* first, int, char** values, char**) {
                *static_cast<std::string*>(first) = values[0] ? values[0] : "";
                return 1;  // one row is enough
            },
            &out, nullptr);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace servicestest
