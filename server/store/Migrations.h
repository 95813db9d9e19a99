#pragma once

#include "server/store/Database.h"

namespace kelpa::server {

// Versioned schema changes, applied in order at start inside one transaction each. A
// version, once released, is never edited: changes go into a new version.
class Migrations {
public:
    static void apply(Database& db);
    // Brings the database to `version` only (for tests of what a later version does to rows).
    static void apply(Database& db, int version);
    static int latestVersion();
};

}  // namespace kelpa::server
