/*
 * Parses the backup or restore command line, accepts only a sqlite: database, and copies the file
 * in the direction argv[0] chose. Exit codes are CLI11's own for --help or bad arguments, 2 for a
 * non-SQLite database, 1 when the copy throws, and 0 on success.
 */
#include "server/BackupCommand.h"

#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "server/store/SqliteBackup.h"

namespace kelpa::server {

int BackupCommand::run(int argc, char** argv) {
    const std::string command = argv[0];
    // Any command other than "backup" is handled as restore.
    const bool backup = command == "backup";
    CLI::App app{backup ? "kelpa-server backup: a consistent copy of the database, while the service runs"
                        : "kelpa-server restore: puts a copy back; stop the service first"};
    app.name("kelpa-server " + command);
    std::string database = "sqlite:kelpa.db";
    std::string file;
    app.add_option("--db", database, "sqlite:PATH of the service's database")->capture_default_str();
    app.add_option("FILE", file, backup ? "the copy to write" : "the copy to put back")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (!database.starts_with("sqlite:")) {
        std::fprintf(stderr, "kelpa-server %s: only SQLite databases; back PostgreSQL up with pg_dump and restore it "
                             "with pg_restore\n", command.c_str());
        return 2;
    }
    // Drops the seven characters of "sqlite:", so "sqlite:kelpa.db" becomes "kelpa.db".
    const auto path = database.substr(7);
    try {
        if (backup) {
            SqliteBackup::backup(path, file);
            std::printf("backed up %s to %s\n", path.c_str(), file.c_str());
        } else {
            // For restore the arguments swap: the copy is the source and the database path is the
            // destination.
            SqliteBackup::restore(file, path);
            std::printf("restored %s from %s\n", path.c_str(), file.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelpa-server %s: %s\n", command.c_str(), e.what());
        return 1;
    }
    return 0;
}

}  // namespace kelpa::server
