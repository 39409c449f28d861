#pragma once
// Small owners for SQLite connections and statements, shared by the two index modules.
#include <sqlite3.h>

namespace quarn::sqlite {

// An open connection, closed when the object goes.
class Connection {
public:
    explicit Connection(sqlite3* db = nullptr) : db_(db) {}
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            sqlite3_close_v2(db_);
            db_ = other.db_;
            other.db_ = nullptr;
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_;
};

// A prepared statement, finalized when the object goes.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement = nullptr) : statement_(statement) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(Statement&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept {
        if (this != &other) {
            sqlite3_finalize(statement_);
            statement_ = other.statement_;
            other.statement_ = nullptr;
        }
        return *this;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

// Runs SQL text without results; true on success (the message is then in sqlite3_errmsg).
inline bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Rolls back when a transaction is still open; the rollback's own outcome is ignored.
inline void rollback_if_open(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace quarn::sqlite
