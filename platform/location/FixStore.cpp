/*
 * Keeps each user's location fixes in one SQLite table, where a fix is keyed by user, group and
 * millisecond time. Each call prepares its own FixStatement, binds parameters and reads rows, in
 * kColumns order, into StoredFix. open creates the directory, the file and the schema. The
 * constructor counts the rows once into count_, and add, remove and the pruning steps keep that
 * count current. Each new fix that add stores runs keepWithinLimits. That drops fixes older than
 * maxAge and, once the count passes maxFixes, thins fixes to one a minute before the oldest are
 * deleted.
 */
#include "platform/location/FixStore.h"

#include "platform/Log.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <utility>

namespace kelpa::platform {
namespace {

using Clock = std::chrono::system_clock;

// Whole milliseconds since the epoch, truncated toward zero; this is the unit of the time column.
std::int64_t millis(Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

Clock::time_point fromMillis(std::int64_t ms) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

// One prepared statement, finalized when it goes.
class FixStatement {
public:
    // When preparing fails, sqlite3_prepare_v2 leaves statement_ null, and step then reports no
    // row.
    FixStatement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            log(fmt::format("Fix store: {}", sqlite3_errmsg(db)));
    }
    ~FixStatement() { sqlite3_finalize(statement_); }
    FixStatement(const FixStatement&) = delete;
    FixStatement& operator=(const FixStatement&) = delete;

    FixStatement& bind(int at, std::int64_t value) {
        sqlite3_bind_int64(statement_, at, value);
        return *this;
    }
    FixStatement& bind(int at, double value) {
        sqlite3_bind_double(statement_, at, value);
        return *this;
    }
    FixStatement& bind(int at, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the bound string need not outlive the
        // call.
        sqlite3_bind_text(statement_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there to read.
    bool step() {
        if (!statement_) return false;
        const int rc = sqlite3_step(statement_);
        // An error is logged and ends a row loop the same way SQLITE_DONE does, so callers see
        // fewer rows or none.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) log(fmt::format("Fix store: {}", sqlite3_errmsg(db_)));
        return rc == SQLITE_ROW;
    }
    void run() {
        while (step()) {
        }
    }
    // Makes the statement ready to run again with new bindings, as forEachId needs for each id.
    void reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    std::string text(int column) const {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // A NULL column reads as an empty string.
        return chars ? std::string(chars) : std::string();
    }
    // The column indexes must follow kColumns: id, group_id, time, lati, longi, accuracy,
    // altitude.
    StoredFix fix() const {
        StoredFix out;
        out.id = integer(0);
        out.groupID = text(1);
        out.location.timestamp = fromMillis(integer(2));
        out.location.coordinate.latitude = real(3);
        out.location.coordinate.longitude = real(4);
        out.location.horizontalAccuracy = real(5);
        out.location.altitude = real(6);
        return out;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The UNIQUE key is what lets add drop a repeated fix. fixes_unsent serves the unsent query, and
// fixes_time serves the age and order queries.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS fixes (
    id INTEGER PRIMARY KEY,
    user_id TEXT NOT NULL,
    group_id TEXT NOT NULL,
    time INTEGER NOT NULL,
    lati REAL NOT NULL,
    longi REAL NOT NULL,
    accuracy REAL NOT NULL,
    altitude REAL NOT NULL,
    sent INTEGER NOT NULL DEFAULT 0,
    UNIQUE (user_id, group_id, time)
);
CREATE INDEX IF NOT EXISTS fixes_time ON fixes (time);
CREATE INDEX IF NOT EXISTS fixes_unsent ON fixes (user_id, sent, time);
)SQL";

constexpr const char* kColumns = "id, group_id, time, lati, longi, accuracy, altitude";

// Runs the statement once per id, in one transaction.
void forEachId(sqlite3* db, const char* sql, const std::vector<std::int64_t>& ids) {
    // One transaction for the whole list, so the updates or deletes commit together instead of
    // once per id.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    FixStatement statement(db, sql);
    for (const auto id : ids) {
        statement.bind(1, id).run();
        statement.reset();
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace

std::shared_ptr<FixStore> FixStore::open(const std::filesystem::path& file, Limits limits, std::string* error) {
    std::error_code ignored;
    // Failures here are ignored; sqlite3_open then fails and reports the reason.
    std::filesystem::create_directories(file.parent_path(), ignored);
    sqlite3* db = nullptr;
    // sqlite3_open can return a handle even when it fails, so that handle is closed. A null handle
    // means it could not allocate one.
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        if (error) *error = fmt::format("cannot open {}: {}", file.string(), db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to two seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &message) !=
            SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error) *error = fmt::format("cannot open {}: {}", file.string(), message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    // The constructor is private, so the store is built with new rather than make_shared.
    return std::shared_ptr<FixStore>(new FixStore(db, limits));
}

FixStore::FixStore(sqlite3* db, Limits limits) : db_(db), limits_(limits) { count_ = countRows(); }

FixStore::~FixStore() { sqlite3_close(db_); }

std::int64_t FixStore::countRows() const {
    FixStatement statement(db_, "SELECT COUNT(*) FROM fixes");
    return statement.step() ? statement.integer(0) : 0;
}

std::optional<std::int64_t> FixStore::add(const std::string& userID, const std::string& groupID, const Location& fix) {
    FixStatement insert(db_,
                        "INSERT INTO fixes (user_id, group_id, time, lati, longi, accuracy, altitude) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (user_id, group_id, time) DO NOTHING");
    insert.bind(1, userID)
        .bind(2, groupID)
        .bind(3, millis(fix.timestamp))
        .bind(4, fix.coordinate.latitude)
        .bind(5, fix.coordinate.longitude)
        .bind(6, fix.horizontalAccuracy)
        .bind(7, fix.altitude)
        .run();
    // No change means either that ON CONFLICT skipped a duplicate or that the insert failed; the
    // lookup below tells these apart.
    if (sqlite3_changes(db_) > 0) {
        const auto id = sqlite3_last_insert_rowid(db_);
        ++count_;
        // Age counts back from the new fix's own timestamp, not the clock. With maxAge 168 hours,
        // a fix at noon removes fixes from before noon seven days earlier.
        keepWithinLimits(fix.timestamp);
        return id;
    }
    // The same fix again: the one kept.
    FixStatement find(db_, "SELECT id FROM fixes WHERE user_id = ?1 AND group_id = ?2 AND time = ?3");
    // None when no row holds this user, group and time, as after a failed write.
    if (!find.bind(1, userID).bind(2, groupID).bind(3, millis(fix.timestamp)).step()) return std::nullopt;
    return find.integer(0);
}

void FixStore::markSent(const std::vector<std::int64_t>& ids) {
    forEachId(db_, "UPDATE fixes SET sent = 1 WHERE id = ?1", ids);
}

void FixStore::remove(const std::vector<std::int64_t>& ids) {
    forEachId(db_, "DELETE FROM fixes WHERE id = ?1", ids);
    // Recounted rather than reduced by the list size, since ids that are absent or repeated delete
    // nothing.
    count_ = countRows();
}

std::vector<StoredFix> FixStore::unsent(const std::string& userID, std::size_t limit) const {
    std::vector<StoredFix> out;
    // The oldest unsent fix picks the group, so a batch never mixes groups. Later groups come once
    // this one is marked sent or removed.
    FixStatement oldest(db_, "SELECT group_id FROM fixes WHERE user_id = ?1 AND sent = 0 ORDER BY time, id LIMIT 1");
    if (!oldest.bind(1, userID).step()) return out;
    const auto group = oldest.text(0);
    FixStatement batch(db_, fmt::format("SELECT {} FROM fixes WHERE user_id = ?1 AND group_id = ?2 AND sent = 0 "
                                        "ORDER BY time, id LIMIT ?3",
                                        kColumns)
                                .c_str());
    // A limit of 0 gives an empty batch.
    batch.bind(1, userID).bind(2, group).bind(3, static_cast<std::int64_t>(limit));
    while (batch.step()) out.push_back(batch.fix());
    return out;
}

std::vector<StoredFix> FixStore::fixes(const std::string& userID, const std::string& groupID,
                                       Clock::time_point since) const {
    std::vector<StoredFix> out;
    // Sent and unsent fixes alike; `since` is inclusive.
    FixStatement select(db_, fmt::format("SELECT {} FROM fixes WHERE user_id = ?1 AND group_id = ?2 AND time >= ?3 "
                                         "ORDER BY time, id",
                                         kColumns)
                                 .c_str());
    select.bind(1, userID).bind(2, groupID).bind(3, millis(since));
    while (select.step()) out.push_back(select.fix());
    return out;
}

void FixStore::keepWithinLimits(Clock::time_point now) {
    FixStatement expired(db_, "DELETE FROM fixes WHERE time < ?1");
    expired.bind(1, millis(now - limits_.maxAge)).run();
    // The recount is needed only when the age delete removed rows.
    if (sqlite3_changes(db_) > 0) count_ = countRows();
    if (count_ <= limits_.maxFixes) return;
    // Room for a tenth more before the next round, so a full store is not worked on at every fix.
    const auto target = limits_.maxFixes - limits_.maxFixes / 10;
    // Both rounds of thinning and the final delete commit as one transaction.
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    // The older half first, then everything, to one fix a minute; only then the oldest go.
    FixStatement median(db_, "SELECT time FROM fixes ORDER BY time LIMIT 1 OFFSET ?1");
    // The time at offset count_/2 in time order. With 100001 rows that is the row at offset 50000,
    // so thinning covers roughly the older half first.
    if (median.bind(1, count_ / 2).step()) thinUntil(median.integer(0));
    if (count_ > target) thinUntil(millis(now));
    if (count_ > target) {
        // Takes exactly the rows still over the target, oldest by time and then id. With 95000
        // left, 5000 are deleted.
        FixStatement oldest(db_, "DELETE FROM fixes WHERE id IN (SELECT id FROM fixes ORDER BY time, id LIMIT ?1)");
        oldest.bind(1, count_ - target).run();
        count_ = countRows();
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

// Minute buckets are time/60000 per user and group, using integer division. Of fixes at 10:00:05
// and 10:00:40 in one group, only the 10:00:05 fix is kept.
void FixStore::thinUntil(std::int64_t until) {
    // SQLite gives the bare column `id` of the row that holds the MIN: the minute's first fix.
    FixStatement thin(db_,
                      "DELETE FROM fixes WHERE time <= ?1 AND id NOT IN (SELECT id FROM (SELECT id, MIN(time) FROM "
                      "fixes WHERE time <= ?1 GROUP BY user_id, group_id, time / 60000))");
    thin.bind(1, until).run();
    // The number of rows deleted is not known here, so the table is counted again.
    count_ = countRows();
}

}  // namespace kelpa::platform
