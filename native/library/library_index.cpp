/*
 * Runs SQL text with JSON parameters against one SQLite file and gives rows back as JSON. A query
 * and a transaction both open their own connection, prepare with prepare_one, convert the
 * parameters and bind them before the first step. The query path steps until SQLITE_DONE, writing
 * rows straight into a string, and the json form is parsed from that string. The transaction path
 * first refuses transaction-control words, then runs the list between BEGIN and COMMIT and rolls
 * back at the first failure. SQLite keeps its latest error text on the connection, so the message
 * is copied before a rollback can replace it.
 */
#include "library/library_index.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "core/text.h"
#include "library/case_fold.h"
#include "library/library_files.h"

namespace quarn::library_index {

namespace fs = std::filesystem;

namespace {

// How long a statement waits for a lock held by another connection before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

const char* const kSingleValues = "SQL parameters must be single values.";
const char* const kFileBytes = "File bytes belong in the library folder.";
const char* const kMultipleStatements = "Multiple statements provided";
const char* const kTransactionControl =
    "A transaction's statements can't begin, end or divide it (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE).";

// A fixed ASCII set, independent of the locale. Bytes of multi-byte UTF-8 characters are negative
// where char is signed and simply match nothing here.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result points into the caller's text, so it may be used only as long as that text lives.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Prepares exactly one statement. Text after it may only be white space or comments.
// An empty text gives a null statement, which runs as nothing.
Result<sqlite::Statement> prepare_one(sqlite3* db, std::string_view sql) {
    // SQLite ends the text at a NUL: what follows it would be dropped without a word.
    if (sql.find('\0') != std::string_view::npos) return error(format_database_error(kMultipleStatements));
    // The length goes to SQLite as an int. A larger size would turn negative in the cast, and a
    // negative length means "read up to the NUL", which a string_view need not have.
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) return error(format_database_error(sqlite3_errstr(SQLITE_TOOBIG)));
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK)
        return error(format_database_error(db));
    // Owned from here on, so the early returns below finalize it.
    sqlite::Statement statement(raw);
    // The tail points into the given text just past the first statement: "SELECT 1; SELECT 2"
    // leaves " SELECT 2".
    std::string_view rest = tail ? sql.substr(static_cast<std::size_t>(tail - sql.data())) : std::string_view();
    if (!trim(rest).empty()) {
        sqlite3_stmt* next = nullptr;
        // SQLite itself judges the rest. A comment or a stray ";" prepares without error to a null
        // statement and passes; a second statement, or text that doesn't parse, is refused.
        // Finalizing a null statement does nothing.
        int rc = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &next, nullptr);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) return error(format_database_error(kMultipleStatements));
    }
    return statement;
}

// Needs a statement that is new or has been reset, since SQLite refuses to bind to one in mid-run.
// All parameters are set each time, so no value from an earlier run of a reused statement
// survives.
Status bind_values(sqlite3* db, sqlite3_stmt* statement, const std::vector<SqlValue>& values) {
    // SQLite gives the highest parameter index, not the number of marks: "?1 + ?1" needs one
    // value, a lone "?3" needs three. A null statement needs none, so blank SQL with parameters is
    // an error.
    int needed = statement ? sqlite3_bind_parameter_count(statement) : 0;
    if (values.size() != static_cast<std::size_t>(needed))
        return error(format_database_error("Wrong number of parameters passed to query. Got " +
                                           std::to_string(values.size()) + ", needed " + std::to_string(needed)));
    for (int i = 1; i <= needed; ++i) {
        // SQLite counts parameters from 1, the vector from 0.
        const SqlValue& v = values[static_cast<std::size_t>(i - 1)];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) rc = sqlite3_bind_null(statement, i);
        else if (auto n = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(statement, i, *n);
        else if (auto d = std::get_if<double>(&v)) rc = sqlite3_bind_double(statement, i, *d);
        else {
            const auto& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite take its own copy. A statement kept for reuse holds
            // its bindings after the caller's values are gone. The length is passed in bytes, so a
            // NUL inside the text doesn't shorten it.
            rc = sqlite3_bind_text64(statement, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) return error(format_database_error(db));
    }
    return {};
}

// Checks the list alone; the types of its elements are checked later, by
// convert_json_to_sql_values.
bool is_param_list(const json& v) { return v.is_array(); }

// Skips white space, empty statements (";") and comments ("-- ..." to the end of the
// line, "/* ... */").
std::string_view skip_blanks_and_comments(std::string_view s) {
    for (;;) {
        while (!s.empty() && (is_blank(s.front()) || s.front() == ';')) s.remove_prefix(1);
        if (s.starts_with("--")) {
            auto end = s.find('\n');
            s = end == std::string_view::npos ? std::string_view() : s.substr(end + 1);
        } else if (s.starts_with("/*")) {
            auto end = s.find("*/", 2);
            s = end == std::string_view::npos ? std::string_view() : s.substr(end + 2);
        } else {
            return s;
        }
    }
}

// Bytes from 0x80 up belong to the word, so a keyword followed directly by a non-ASCII letter is
// read as a longer, different word.
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// Compares the whole first word, not a prefix: "begin;" stops at the semicolon and gives "BEGIN",
// which matches, while "beginning" gives "BEGINNING", which doesn't. Text without a first word
// gives an empty word and false.
bool is_transaction_control(std::string_view sql) {
    sql = skip_blanks_and_comments(sql);
    std::size_t n = 0;
    while (n < sql.size() && is_word_char(sql[n])) ++n;
    std::string word;
    // Only ASCII letters are raised, whatever the locale.
    for (char c : sql.substr(0, n)) word += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return word == "BEGIN" || word == "COMMIT" || word == "END" || word == "ROLLBACK" || word == "SAVEPOINT" ||
           word == "RELEASE";
}

namespace {

}  // namespace

// An object may carry further keys beside "sql" and "params"; an array must have exactly two
// elements. ["SELECT 1", []] passes, ["SELECT 1"] doesn't, so parameters must be given even when
// there are none.
bool is_sql_statement(const json& value) {
    if (value.is_object()) {
        auto sql = value.find("sql");
        auto params = value.find("params");
        return sql != value.end() && sql->is_string() && params != value.end() && is_param_list(*params);
    }
    if (value.is_array()) return value.size() == 2 && value[0].is_string() && is_param_list(value[1]);
    return false;
}

// An empty array passes; as a transaction it begins and commits with nothing in between.
bool is_sql_statement_list(const json& value) {
    if (!value.is_array()) return false;
    for (const auto& s : value)
        if (!is_sql_statement(s)) return false;
    return true;
}

// The shape must have been checked before: indexing a const array does no range check, and `at`
// and `get` throw on a missing key or a wrong type.
SqlStatement read_sql_statement(const json& value) {
    if (value.is_array()) return {value[0].get<std::string>(), value[1]};
    return {value.at("sql").get<std::string>(), value.at("params")};
}

std::vector<SqlStatement> read_sql_statements(const json& value) {
    std::vector<SqlStatement> out;
    out.reserve(value.size());
    for (const auto& s : value) out.push_back(read_sql_statement(s));
    return out;
}

std::string format_database_error(std::string_view message) { return "Library index: " + std::string(message); }

// Reads the connection's latest error, so call it before anything else runs on that connection.
std::string format_database_error(sqlite3* db) { return format_database_error(sqlite3_errmsg(db)); }

Result<sqlite::Connection> open_library_index() {
    auto folder = library_files::library_folder();
    if (!folder.ok()) return error(folder.error());
    const fs::path local = folder.value() / ".local";
    std::error_code ec;
    fs::create_directories(local, ec);
    // create_directories also answers false for a folder that already exists, so the error code
    // and a look at the path decide instead.
    if (ec || !fs::is_directory(local, ec)) return error("Couldn't create the library's index folder.");

    sqlite3* raw = nullptr;
    // NOMUTEX leaves out the connection's own lock: a connection may not be used by two threads at
    // once.
    int rc = sqlite3_open_v2((local / "index.sqlite").c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still gives a handle, which holds the message and must be closed, so
    // it is owned before the result is checked. The handle is null when SQLite had no memory for
    // it; the text then comes from the code alone.
    sqlite::Connection db(raw);
    if (rc != SQLITE_OK) return error(raw ? format_database_error(raw) : format_database_error(sqlite3_errstr(rc)));

    // Page SQL stays inside this database: no ATTACH (nor VACUUM INTO), no extension loading.
    sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Word search folds case with casefold(), known to page SQL only (never to the schema).
    if (!case_fold::register_function(raw)) return error(format_database_error(raw));
    // Nor can it write the schema table by hand (writable_schema) or corrupt the file
    // in the other ways that defensive mode closes.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

    // The time-out comes first, so that the switch to the write-ahead log can wait for a lock.
    // Foreign keys are a setting of the connection, not of the file, and can't be changed inside a
    // transaction, so they are turned on at each opening.
    if (sqlite3_busy_timeout(raw, kBusyTimeoutMs) != SQLITE_OK || !sqlite::exec(raw, "PRAGMA foreign_keys = ON") ||
        !sqlite::exec(raw, "PRAGMA journal_mode = WAL"))
        return error(format_database_error(raw));
    return db;
}

Result<std::vector<SqlValue>> convert_json_to_sql_values(const json& params) {
    std::vector<SqlValue> values;
    values.reserve(params.size());
    for (const auto& p : params) {
        switch (p.type()) {
        case json::value_t::null: values.emplace_back(nullptr); break;
        // SQLite has no boolean type: true is bound as 1, false as 0.
        case json::value_t::boolean: values.emplace_back(std::int64_t{p.get<bool>() ? 1 : 0}); break;
        case json::value_t::number_integer: values.emplace_back(p.get<std::int64_t>()); break;
        case json::value_t::number_unsigned: {
            auto u = p.get<std::uint64_t>();
            // SQLite integers are signed 64-bit. 9223372036854775807 stays an integer;
            // 9223372036854775808 becomes a double, which is exact here but rounds many larger
            // values.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                values.emplace_back(static_cast<std::int64_t>(u));
            else
                values.emplace_back(static_cast<double>(u));
            break;
        }
        case json::value_t::number_float: values.emplace_back(p.get<double>()); break;
        case json::value_t::string: values.emplace_back(p.get<std::string>()); break;
        default: return error(kSingleValues);
        }
    }
    return values;
}

namespace {

// A text column's bytes; text that is not UTF-8 is refused.
Result<std::string_view> text_column(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // Asked after the text, because fetching the text may convert the value and the size must be
    // that of the result. The bytes belong to the statement and last until its next step, reset or
    // finalize.
    int size = sqlite3_column_bytes(statement, column);
    // For a column of type TEXT, null means that memory ran out.
    if (!text) return error(format_database_error(sqlite3_db_handle(statement)));
    std::string_view bytes(text, static_cast<std::size_t>(size));
    if (!is_valid_utf8(bytes))
        return error(format_database_error("Conversion error from type Text at index: " + std::to_string(column) +
                                           ", invalid UTF-8 text"));
    return bytes;
}

}  // namespace

Result<json> sql_value_to_json(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return json(nullptr);
    case SQLITE_INTEGER: return json(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: {
        double d = sqlite3_column_double(statement, column);
        // JSON has no infinity or NaN, so the result of SELECT 9e999 becomes null.
        return std::isfinite(d) ? json(d) : json(nullptr);
    }
    case SQLITE_TEXT: {
        auto bytes = text_column(statement, column);
        if (!bytes.ok()) return error(bytes.error());
        return json(std::string(*bytes));
    }
    default: return error(kFileBytes);
    }
}

// Parsing relies on text_column having refused invalid UTF-8, on which json::parse would throw.
Result<json> query_library_database(const SqlStatement& statement) {
    auto text = query_library_database_text(statement);
    if (!text.ok()) return error(text.error());
    return json::parse(*text);
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // Start of the stretch not yet copied. Plain bytes are only passed over, then appended
    // together when an escape or the end comes. For a"b the quote at 1 appends "a", then the
    // escape, and sets run to 2; the end appends "b".
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // As a signed char, UTF-8 bytes from 0x80 up would be negative and be taken for control
        // characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

namespace {

// One column of a stepped statement appended as JSON, as `sql_value_to_json` and a dump give it.
Status append_column(std::string& out, sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: out.append("null"); return {};
    case SQLITE_INTEGER: out.append(std::to_string(sqlite3_column_int64(statement, column))); return {};
    case SQLITE_FLOAT: {
        double d = sqlite3_column_double(statement, column);
        // dump keeps the fraction of a whole number, 3.0 and not 3, so parsing gives a float
        // again.
        out.append(std::isfinite(d) ? json(d).dump() : "null");
        return {};
    }
    case SQLITE_TEXT: {
        auto bytes = text_column(statement, column);
        if (!bytes.ok()) return error(bytes.error());
        append_json_string(out, *bytes);
        return {};
    }
    default: return error(kFileBytes);
    }
}

}  // namespace

Result<std::string> query_library_database_text(const SqlStatement& statement) {
    // Declared before the statement, so the statement is finalized before the connection closes.
    auto opened = open_library_index();
    if (!opened.ok()) return error(opened.error());
    sqlite3* db = opened->get();

    auto prepared = prepare_one(db, statement.sql);
    if (!prepared.ok()) return error(prepared.error());
    auto values = convert_json_to_sql_values(statement.params);
    if (!values.ok()) return error(values.error());
    sqlite3_stmt* st = prepared->get();
    if (auto bound = bind_values(db, st, *values); !bound.ok()) return error(bound.error());

    std::string rows = "[";
    // Blank or comment-only SQL has no statement and answers an empty list.
    if (!st) return rows + "]";
    const int columns = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // More than the opening bracket means that a row is already there. Two rows give
        // [[1,"a"],[2,null]].
        if (rows.size() > 1) rows.push_back(',');
        rows.push_back('[');
        for (int i = 0; i < columns; ++i) {
            if (i > 0) rows.push_back(',');
            if (auto appended = append_column(rows, st, i); !appended.ok()) return error(appended.error());
        }
        rows.push_back(']');
    }
    // Stepping can also stop on an error after some rows; those rows are dropped and the error is
    // returned.
    if (rc != SQLITE_DONE) return error(format_database_error(db));
    rows.push_back(']');
    return rows;
}

Status execute_library_transaction(const std::vector<SqlStatement>& statements) {
    // Such a statement would commit or undo part of the list: refused before anything runs,
    // so a failure always leaves the database as it was.
    for (const auto& s : statements)
        if (is_transaction_control(s.sql)) return error(kTransactionControl);
    auto opened = open_library_index();
    if (!opened.ok()) return error(opened.error());
    sqlite3* db = opened->get();

    if (!sqlite::exec(db, "BEGIN DEFERRED")) {
        // Copied first, as the rollback would replace the connection's message.
        std::string message = format_database_error(db);
        sqlite::rollback_if_open(db);
        return error(message);
    }

    // A text met again in the same list runs its statement prepared the first time, reset and
    // bound anew; the statements go with the connection at the end of the call.
    std::unordered_map<std::string_view, sqlite::Statement> prepared_texts;
    // The map's keys are views into the caller's statements, which outlive it. A text enters the
    // map only once it has been prepared. The map is declared after the connection, so its
    // statements are finalized first.
    auto run = [db, &prepared_texts](const SqlStatement& s) -> Status {
        auto values = convert_json_to_sql_values(s.params);
        if (!values.ok()) return error(values.error());
        const std::string_view text = trim(s.sql);
        auto known = prepared_texts.find(text);
        if (known == prepared_texts.end()) {
            auto prepared = prepare_one(db, text);
            if (!prepared.ok()) return error(prepared.error());
            known = prepared_texts.emplace(text, std::move(*prepared)).first;
        }
        sqlite3_stmt* st = known->second.get();
        if (auto bound = bind_values(db, st, *values); !bound.ok()) return bound;
        if (!st) return {};
        int rc = sqlite3_step(st);
        Status done;
        // One step completes a statement without rows. A SELECT that finds nothing therefore
        // passes, while one that finds a row, or an INSERT with RETURNING, fails the whole list.
        if (rc == SQLITE_ROW) done = error(format_database_error("Execute returned results - did you mean to call query?"));
        else if (rc != SQLITE_DONE) done = error(format_database_error(db));
        // Makes the statement ready to be bound again and leaves none in mid-run at COMMIT. The
        // message has been copied into `done` by then.
        sqlite3_reset(st);
        return done;
    };
    for (const auto& s : statements) {
        if (auto done = run(s); !done.ok()) {
            // On some errors, such as a full disk, SQLite may already have rolled back by itself,
            // hence the check for an open transaction.
            sqlite::rollback_if_open(db);
            return done;
        }
    }

    // COMMIT can fail, for instance when the database is busy, and leave the transaction open.
    if (!sqlite::exec(db, "COMMIT")) {
        std::string message = format_database_error(db);
        sqlite::rollback_if_open(db);
        return error(message);
    }
    sqlite::rollback_if_open(db);
    return {};
}

}  // namespace quarn::library_index
