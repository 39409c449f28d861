#pragma once
// The library index SQL bridge: runs SQL sent by a page against `.local/index.sqlite`
// and answers plain JSON values. One connection per call; nothing outlives a call.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json.h"
#include <sqlite3.h>

#include "core/result.h"
#include "library/sqlite_handles.h"

namespace quarn::library_index {



// One statement as a page sends it: {"sql": ..., "params": [...]} or [sql, params].
struct SqlStatement {
    std::string sql;
    json params = json::array();
};

// True when the value has the shape of a statement (the command layer's check).
bool is_sql_statement(const json& value);
bool is_sql_statement_list(const json& value);
// Reads a value that passed `is_sql_statement`.
SqlStatement read_sql_statement(const json& value);
std::vector<SqlStatement> read_sql_statements(const json& value);

// A value bound to an SQL parameter.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// Opens `index.sqlite` in the library's `.local` folder: busy time-out 5 s, foreign keys on,
// write-ahead log, defensive mode. Page SQL can attach no other database, load no
// extension and write no schema table by hand.
Result<sqlite::Connection> open_library_index();

// JSON parameters to SQL values; refuses arrays and objects.
Result<std::vector<SqlValue>> convert_json_to_sql_values(const json& params);

// The JSON value of one result column of a stepped statement; refuses BLOBs.
Result<json> sql_value_to_json(sqlite3_stmt* statement, int column);

// "Library index: " followed by the database's text.
std::string format_database_error(std::string_view message);
std::string format_database_error(sqlite3* db);

// Runs one statement; answers its rows, each a JSON array of column values.
Result<json> query_library_database(const SqlStatement& statement);

// The same rows written straight from the statement as compact JSON text, the same text that
// dumping the value above gives, without a value built in between.
Result<std::string> query_library_database_text(const SqlStatement& statement);

// Appends `text` (valid UTF-8) to `out` as a JSON string, escaped as the JSON values are.
void append_json_string(std::string& out, std::string_view text);

// True when the statement's first word (after white space and comments) begins, ends or
// divides a transaction: BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE.
bool is_transaction_control(std::string_view sql);

// Runs the statements in order inside one transaction; all or nothing. A list holding a
// transaction-control statement is refused before anything runs.
Status execute_library_transaction(const std::vector<SqlStatement>& statements);

}  // namespace quarn::library_index
