/*
 * Copies SQLite databases with SQLite's online backup API. backup checks that the source has a
 * schema_migrations table, copies it into a ".partial" file beside the target, switches that copy
 * to DELETE journal mode, then renames it into place, so an interrupted run never leaves a
 * half-written file under the final name. restore first runs quick_check and the same table check
 * on the file, then copies it over the database. Its short patience makes it fail quickly while
 * another connection keeps the database busy.
 */
#include "server/store/SqliteBackup.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

namespace kelpa::server {
namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Connection open(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle is wrapped before rc is checked, so a handle SQLite allocates on failure is still
    // closed when the exception unwinds.
    Connection connection(db, &sqlite3_close);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    // Each statement on this connection waits up to 10000 ms for a lock before reporting busy.
    sqlite3_busy_timeout(db, 10000);
    return connection;
}

std::string firstValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    // Returns an empty string on a prepare failure, when there is no row, or for a NULL value, so
    // callers comparing against "1" or "ok" treat all of these as failure.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return {};
    std::string value;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
}

// Copies every page of `from` into `to` in one step, so the copy is one snapshot; a busy
// source or destination is tried again for up to `patience`.
void copyPages(sqlite3* from, sqlite3* to, std::chrono::seconds patience, const char* whenBusy) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw std::runtime_error(std::string("backup failed: ") + sqlite3_errmsg(to));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int rc = SQLITE_OK;
    do {
        // A step of -1 asks for all remaining pages at once; a finished copy returns SQLITE_DONE,
        // which ends the loop, as does any other error code.
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_OK) && std::chrono::steady_clock::now() < deadline);
    sqlite3_backup_finish(backup);
    // A result that is still busy or locked once the deadline has passed becomes the caller's
    // operator message.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw std::runtime_error(whenBusy);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("backup failed: ") + sqlite3_errstr(rc));
}

}  // namespace

void SqliteBackup::backup(const std::string& database, const std::string& file) {
    auto source = open(database, SQLITE_OPEN_READWRITE);
    if (firstValue(source.get(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'schema_migrations'") != "1")
        throw std::runtime_error(database + " is not a Kelpa database");
    const std::string partial = file + ".partial";
    // Clears a leftover partial file from an earlier run; the result is ignored because usually no
    // such file exists.
    std::remove(partial.c_str());
    {
        // The copy connection closes at the end of this block, before the rename moves its file.
        auto copy = open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyPages(source.get(), copy.get(), std::chrono::seconds(60), "the database stayed busy: try again");
        // One file, whatever mode the service runs the database in.
        firstValue(copy.get(), "PRAGMA journal_mode=DELETE");
    }
    if (std::rename(partial.c_str(), file.c_str()) != 0) throw std::runtime_error("cannot write " + file);
}

void SqliteBackup::restore(const std::string& file, const std::string& database) {
    auto copy = open(file, SQLITE_OPEN_READONLY);
    if (firstValue(copy.get(), "PRAGMA quick_check") != "ok") throw std::runtime_error(file + " is damaged");
    if (firstValue(copy.get(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'schema_migrations'") != "1")
        throw std::runtime_error(file + " is not a Kelpa database");
    auto target = open(database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copyPages(copy.get(), target.get(), std::chrono::seconds(5), "the database is in use: stop kelpa-server first");
}

}  // namespace kelpa::server
