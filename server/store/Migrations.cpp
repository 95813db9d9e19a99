#include "server/store/Migrations.h"

#include "server/phone/PhoneNumber.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kelpa::server {
namespace {

// Users and groups draw their identifiers from one counter from here on, so an identifier
// names one or the other, never both (a phone advertising user 7 is never read as group 7).
// The counter starts above every identifier given so far; existing rows keep theirs.
void seedObjectIds(Database& db) {
    const auto highest = db.query("SELECT MAX(m) FROM (SELECT COALESCE(MAX(id), 0) AS m FROM users "
                                  "UNION ALL SELECT COALESCE(MAX(id), 0) FROM travel_groups) AS known",
                                  {})
                             .at(0)
                             .integer(0);
    if (db.dialect() == "postgresql") {
        db.query("SELECT setval(pg_get_serial_sequence('object_ids', 'id'), GREATEST($1::BIGINT, 1), $1::BIGINT > 0)",
                 {highest});
    } else if (highest > 0) {
        // AUTOINCREMENT never goes below an identifier it has seen, even once the row is gone.
        db.execute("INSERT INTO object_ids (id) VALUES ($1)", {highest});
        db.execute("DELETE FROM object_ids", {});
    }
}

// Numbers are compared in E.164 form from now on; the ones saved before keep their owner's
// digits in that form. A stored number that does not read as one is left as it was.
void phoneNumbersToE164(Database& db) {
    for (const auto& row : db.query("SELECT id, phone_number FROM users WHERE phone_number <> ''", {})) {
        const auto number = PhoneNumber::parse(row.text(1));
        if (number && *number != row.text(1))
            db.execute("UPDATE users SET phone_number = $2 WHERE id = $1", {row.integer(0), *number});
    }
}

// A version's schema change, and what it does to the rows once the schema is there.
struct Version {
    Version(const char* sql, void (*after)(Database&) = nullptr) : sql(sql), after(after) {}
    std::string sql;
    void (*after)(Database&);
};

// {ID}, {BIG} and {REAL} stand for the engine's spelling of those column types.
const std::vector<Version> kVersions = {
    R"SQL(
CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE users (
  id {ID},
  display_name TEXT NOT NULL,
  email TEXT UNIQUE,
  password_hash TEXT,
  social_type INTEGER,
  social_id TEXT,
  phone_number TEXT NOT NULL DEFAULT '',
  registration_completed INTEGER NOT NULL DEFAULT 0,
  created {BIG} NOT NULL,
  UNIQUE (social_type, social_id)
);
CREATE INDEX users_phone ON users (phone_number);
CREATE TABLE devices (
  id {ID},
  device_key TEXT NOT NULL UNIQUE,
  push_token TEXT,
  current_user_id {BIG} REFERENCES users (id),
  lati {REAL},
  longi {REAL},
  synchronized {BIG}
);
CREATE INDEX devices_current_user ON devices (current_user_id);
CREATE TABLE bindings (
  user_id {BIG} NOT NULL REFERENCES users (id),
  device_id {BIG} NOT NULL REFERENCES devices (id),
  last_used {BIG} NOT NULL,
  PRIMARY KEY (user_id, device_id)
);
CREATE TABLE contacts (
  user_id {BIG} NOT NULL REFERENCES users (id),
  contact_id {BIG} NOT NULL REFERENCES users (id),
  PRIMARY KEY (user_id, contact_id)
);
CREATE TABLE travel_groups (
  id {ID},
  description TEXT NOT NULL,
  created {BIG} NOT NULL,
  group_type INTEGER NOT NULL,
  start_time {BIG} NOT NULL,
  end_time {BIG} NOT NULL,
  word_one TEXT NOT NULL,
  word_two TEXT NOT NULL
);
CREATE INDEX travel_groups_words ON travel_groups (word_one, word_two);
CREATE TABLE members (
  group_id {BIG} NOT NULL REFERENCES travel_groups (id) ON DELETE CASCADE,
  user_id {BIG} NOT NULL REFERENCES users (id),
  is_leader INTEGER NOT NULL DEFAULT 0,
  device_id {BIG} REFERENCES devices (id),
  joined {BIG},
  PRIMARY KEY (group_id, user_id)
);
CREATE INDEX members_user ON members (user_id);
CREATE UNIQUE INDEX members_one_joined ON members (user_id) WHERE joined IS NOT NULL;
CREATE TABLE waypoints (
  id {ID},
  group_id {BIG} NOT NULL REFERENCES travel_groups (id) ON DELETE CASCADE,
  lati {REAL} NOT NULL,
  longi {REAL} NOT NULL,
  number INTEGER NOT NULL
);
CREATE INDEX waypoints_group ON waypoints (group_id);
CREATE TABLE messages (
  id {ID},
  from_user {BIG} NOT NULL REFERENCES users (id),
  to_user {BIG} NOT NULL REFERENCES users (id),
  text TEXT NOT NULL,
  sent {BIG} NOT NULL
);
CREATE INDEX messages_pair ON messages (from_user, to_user, id);
CREATE TABLE sms_log (
  id {ID},
  user_id {BIG} NOT NULL REFERENCES users (id),
  target TEXT NOT NULL,
  sent {BIG} NOT NULL
);
CREATE INDEX sms_log_user ON sms_log (user_id, sent);
CREATE INDEX sms_log_target ON sms_log (target, sent);
)SQL",
    R"SQL(
CREATE TABLE failures (
  key TEXT NOT NULL,
  at {BIG} NOT NULL
);
CREATE INDEX failures_key ON failures (key, at);
CREATE INDEX failures_at ON failures (at);
)SQL",
    // A number counts for address-book matches only once its owner typed the code texted to it.
    R"SQL(
ALTER TABLE users ADD COLUMN phone_verified INTEGER NOT NULL DEFAULT 0;
CREATE TABLE phone_codes (
  user_id {BIG} NOT NULL REFERENCES users (id),
  target TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  sent {BIG} NOT NULL,
  tries INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, target)
);
)SQL",
    // A position belongs to the group it was reported in: it moves from the device to the
    // membership, and the old device positions, shared with whatever group came next, go.
    R"SQL(
ALTER TABLE members ADD COLUMN lati {REAL};
ALTER TABLE members ADD COLUMN longi {REAL};
ALTER TABLE members ADD COLUMN synchronized {BIG};
ALTER TABLE devices DROP COLUMN lati;
ALTER TABLE devices DROP COLUMN longi;
ALTER TABLE devices DROP COLUMN synchronized;
)SQL",
    // Attempts get an identity, so a reserved attempt that succeeds can be taken back.
    R"SQL(
DROP TABLE failures;
CREATE TABLE failures (
  id {ID},
  key TEXT NOT NULL,
  at {BIG} NOT NULL
);
CREATE INDEX failures_key ON failures (key, at);
CREATE INDEX failures_at ON failures (at);
)SQL",
    {R"SQL(
CREATE TABLE object_ids (id {ID});
)SQL",
     seedObjectIds},
    {"", phoneNumbersToE164},
    // Who has a group's live map open, as a lease the map renews.
    R"SQL(
ALTER TABLE members ADD COLUMN watching_until {BIG};
CREATE INDEX members_watching ON members (watching_until) WHERE watching_until IS NOT NULL;
)SQL",
    // The progress along the waypoints a joined member's device reports with its positions.
    R"SQL(
ALTER TABLE members ADD COLUMN trip TEXT;
)SQL",
    // Every fix of a member in a group, kept until a retention after the group's end; a fix
    // a device sends twice is kept once. The purges find ended groups by their end.
    R"SQL(
CREATE TABLE tracks (
  id {ID},
  group_id {BIG} NOT NULL REFERENCES travel_groups (id) ON DELETE CASCADE,
  user_id {BIG} NOT NULL REFERENCES users (id),
  device_id {BIG} NOT NULL REFERENCES devices (id),
  at {BIG} NOT NULL,
  lati {REAL} NOT NULL,
  longi {REAL} NOT NULL,
  UNIQUE (group_id, device_id, at)
);
CREATE INDEX tracks_group ON tracks (group_id, id);
CREATE INDEX travel_groups_end ON travel_groups (end_time);
)SQL",
    // View-only links to a group's live map. The token is in the link its creator was given;
    // the service keeps only its hash.
    R"SQL(
CREATE TABLE share_links (
  id {ID},
  group_id {BIG} NOT NULL REFERENCES travel_groups (id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  created_by {BIG} NOT NULL REFERENCES users (id),
  created_at {BIG} NOT NULL,
  ends_at {BIG} NOT NULL,
  revoked_at {BIG}
);
CREATE INDEX share_links_group ON share_links (group_id, ends_at);
)SQL",
};

std::string forDialect(std::string sql, std::string_view dialect) {
    const bool pg = dialect == "postgresql";
    const auto replaceAll = [&sql](std::string_view from, std::string_view to) {
        for (std::size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at))
            sql.replace(at, from.size(), to), at += to.size();
    };
    replaceAll("{ID}", pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                          : "INTEGER PRIMARY KEY AUTOINCREMENT");
    replaceAll("{BIG}", pg ? "BIGINT" : "INTEGER");
    replaceAll("{REAL}", pg ? "DOUBLE PRECISION" : "REAL");
    return sql;
}

}  // namespace

int Migrations::latestVersion() { return static_cast<int>(kVersions.size()); }

void Migrations::apply(Database& db) { apply(db, latestVersion()); }

void Migrations::apply(Database& db, int version) {
    db.begin();
    try {
        db.lockForMigrations();
        db.execScript("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        const auto rows = db.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations", {});
        for (int v = static_cast<int>(rows.at(0).integer(0)); v < std::min(version, latestVersion()); ++v) {
            const auto& version = kVersions[static_cast<std::size_t>(v)];
            if (!version.sql.empty()) db.execScript(forDialect(version.sql, db.dialect()));
            if (version.after) version.after(db);
            db.query("INSERT INTO schema_migrations (version) VALUES ($1)",
                     {static_cast<std::int64_t>(v + 1)});
        }
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

}  // namespace kelpa::server
