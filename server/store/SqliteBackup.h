#pragma once

#include <string>

namespace kelpa::server {

// Consistent copies of a SQLite database with SQLite's online backup: a backup reads one
// snapshot while the service goes on writing; a restore writes the copy back into place
// (with the service stopped). Both throw std::runtime_error with a message for the operator.
class SqliteBackup {
public:
    // Copies the database at `database` to `file` (written beside it, then renamed in place).
    static void backup(const std::string& database, const std::string& file);
    // Checks that `file` is a whole Kelpa database, then makes `database` a copy of it.
    static void restore(const std::string& file, const std::string& database);
};

}  // namespace kelpa::server
