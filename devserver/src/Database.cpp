/*
 * Runs SQLite through three cooperating objects. A Database opens and configures the connection, a
 * Statement compiles SQL on it, takes bound values and steps through rows, and a Transaction
 * brackets several writes on it. All three share one raw connection handle, so error text, change
 * counts and the last inserted id belong to the latest call on it. Failed opens, prepares, binds,
 * steps and execs surface as DatabaseError.
 */
#include "Database.h"

#include <sqlite3.h>

namespace {
// The message is read from the connection, so call this straight after the failing SQLite call,
// before another one overwrites it.
[[noreturn]] void fail(sqlite3 *db, const std::string &what)
{
    throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
} // namespace

Statement::Statement(sqlite3 *db, std::string_view sql)
    : _db(db)
{
    // Passing the length means the view needs no terminating zero. On failure SQLite leaves _stmt
    // null, so nothing leaks although the destructor will not run.
    if (sqlite3_prepare_v2(_db, sql.data(), static_cast<int>(sql.size()), &_stmt, nullptr) != SQLITE_OK)
        fail(_db, "prepare");
}

Statement::Statement(Statement &&other) noexcept
    : _db(other._db)
    , _stmt(other._stmt)
    , _done(other._done)
{
    // Leaves the source with null, which sqlite3_finalize ignores, so the statement is finalized
    // once.
    other._stmt = nullptr;
}

Statement::~Statement()
{
    sqlite3_finalize(_stmt);
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(_stmt, index, value) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may disappear
    // before step().
    if (sqlite3_bind_text64(_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
        != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::nullptr_t)
{
    if (sqlite3_bind_null(_stmt, index) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

bool Statement::step()
{
    // Stepping a finished statement again would restart it, and an INSERT would run twice.
    if (_done)
        return false;
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // Set before the error check, so a failed statement also counts as finished.
    _done = true;
    if (rc != SQLITE_DONE)
        fail(_db, "step");
    return false;
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(_stmt, column);
}

std::string Statement::text(int column) const
{
    // Fetch the text before its byte count: the first call may convert the value, and the count
    // then fits the converted form.
    const auto *data = sqlite3_column_text(_stmt, column);
    if (!data)
        return {};
    return std::string(reinterpret_cast<const char *>(data),
                       static_cast<size_t>(sqlite3_column_bytes(_stmt, column)));
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

Database::Database(const std::string &path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
        // Copied before the close, because the message belongs to the handle. SQLite usually hands
        // back a handle even when opening fails.
        const std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw DatabaseError("open " + path + ": " + message);
    }
    sqlite3_busy_timeout(_db, 5000);
    // SQLite keeps this setting per connection, so it is switched on at each open.
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = WAL");
}

Database::~Database()
{
    // SQLite refuses to close while statements are unfinalized, so every Statement must be gone
    // before its Database.
    sqlite3_close(_db);
}

void Database::exec(std::string_view sql)
{
    char *error = nullptr;
    // sqlite3_exec needs a terminating zero, which a view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError("exec: " + message);
    }
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(_db);
}

int Database::changes() const
{
    return sqlite3_changes(_db);
}

int Database::userVersion()
{
    auto st = prepare("PRAGMA user_version");
    return st.step() ? static_cast<int>(st.integer(0)) : 0;
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is our own integer.
    exec("PRAGMA user_version = " + std::to_string(version));
}

Transaction::Transaction(Database &db)
    : _db(db)
{
    // Takes the write lock up front, so a competing writer is met here and not halfway through the
    // work. A BEGIN inside an open transaction fails and throws.
    _db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (_open) {
        // This may run while another exception unwinds, and a second one escaping would end the
        // process.
        try {
            _db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    _db.exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    _open = false;
}
