/*
 * Wraps a SQLite connection in types that release their resources by scope. Callers hand SQL and
 * values to Database, which prepares a Statement, binds the values in order and either drains it
 * or returns one number. For reading several columns, callers hold the Statement themselves and
 * alternate step() with the column getters. A Statement and a Transaction only borrow the
 * connection, so the Database has to outlive both.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// Forward declarations keep sqlite3.h out of every file that includes this one.
struct sqlite3;
struct sqlite3_stmt;

class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement. Values are always bound, never pasted into SQL text.
class Statement
{
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    Statement &bind(int index, std::int64_t value);
    // Without this overload a plain int would be ambiguous between the 64-bit and the double
    // versions.
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view value);
    Statement &bind(int index, const std::string &value) { return bind(index, std::string_view(value)); }
    // Without this overload a string literal would convert to bool and be bound as 1. The pointer
    // must not be null.
    Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
    Statement &bind(int index, std::nullptr_t);
    // An empty optional is bound as SQL NULL, which lets queries test "? IS NULL" to switch a
    // filter off.
    template<typename T> Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    template<typename... Args> Statement &bindAll(const Args &...args)
    {
        // SQLite numbers parameters from 1, and the comma fold runs left to right: bindAll(7, "x")
        // binds 7 to the first and "x" to the second.
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // True while a row is available.
    bool step();
    void run()
    {
        while (step()) {
        }
    }

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;

private:
    sqlite3 *_db;
    // Owned by this object; null once moved from.
    sqlite3_stmt *_stmt = nullptr;
    bool _done = false;
};

class Database
{
public:
    explicit Database(const std::string &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(_db, sql); }

    template<typename... Args> void run(std::string_view sql, const Args &...args)
    {
        // The temporary statement is finalized when this line ends, while changes() and
        // lastInsertId() stay readable on the connection.
        prepare(sql).bindAll(args...).run();
    }

    // First column of the first row, if there is one.
    template<typename... Args> std::optional<std::int64_t> scalar(std::string_view sql, const Args &...args)
    {
        auto st = prepare(sql);
        st.bindAll(args...);
        // No row and a NULL in the first column give the same empty answer.
        if (!st.step() || st.isNull(0))
            return std::nullopt;
        return st.integer(0);
    }

    std::int64_t lastInsertId() const;
    int changes() const;
    int userVersion();
    void setUserVersion(int version);

private:
    sqlite3 *_db = nullptr;
};

// Rolls back unless committed: a thrown refusal or a failed write leaves nothing behind.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &_db;
    // True while the destructor still has to roll back.
    bool _open = true;
};
