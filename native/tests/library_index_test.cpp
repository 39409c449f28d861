/*
 * Drives the SQLite index through two dispatcher commands: one runs a single statement and answers
 * its rows, the other runs a list as one transaction and answers null. Tests send JSON text and
 * compare the value or the rejection sentence. Errors about the SQL or the database start with
 * "Library index: ", while those about parameter shapes, file bytes and the index folder don't.
 * The database is created by the first call that passes the argument checks, so a test that needs
 * it absent must look before then. One test holds the write lock from a forked process, and the
 * last also calls library_index directly to compare its JSON text with nlohmann's dump.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/library_index.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/dispatcher_fixture.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

namespace {

// query and transaction paste raw JSON into the call, so a test controls number spellings, extra
// keys and malformed shapes exactly. rows builds its JSON and suits plain SQL without parameters.
struct LibraryIndexTest : test::DispatcherFixture {
    // The "~" delimiter matters: SQL inside JSON often holds a bracket followed by a quote, as in
    // "VALUES (1)", which would end an undelimited raw string early.
    Answer query(const std::string& statement) { return call("query_library_database", R"~({"statement":)~" + statement + "}"); }
    Answer transaction(const std::string& statements) {
        return call("execute_library_transaction", R"~({"statements":)~" + statements + "}");
    }
    json rows(const std::string& sql) {
        Answer a = query(json{{"sql", sql}, {"params", json::array()}}.dump());
        EXPECT_EQ(a.form, Answer::Form::Json) << a.rejection;
        return a.value;
    }
    fs::path database() const { return home.library() / ".local" / "index.sqlite"; }
};

// A failed ASSERT returns from this helper but not from the test, so a loop over cases goes on to
// its next one.
void expect_rejection(const Answer& a, const std::string& sentence) {
    ASSERT_EQ(a.form, Answer::Form::Rejection) << a.value.dump();
    EXPECT_EQ(a.rejection, sentence);
}

void expect_value(const Answer& a, const json& value) {
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(a.value, value);
}

}  // namespace

TEST_F(LibraryIndexTest, ResultColumnsConvertByStoredType) {
    // The stored type decides, not the content, so even the empty blob x'' is refused. 1e999
    // overflows to infinity, which JSON can't express, and comes back as null. In the conversion
    // error the column index counts from 0, so the bad text in the second column is index 1.
    struct Case {
        const char* sql;
        json rows;            // expected answer, or
        const char* refusal;  // the expected rejection
    } cases[] = {
        {"SELECT NULL, 7, 1.5, 'a'", json::parse(R"~([[null, 7, 1.5, "a"]])~"), nullptr},
        {"SELECT 1e999, -1e999", json::parse("[[null, null]]"), nullptr},
        {"SELECT -9223372036854775808, 9223372036854775807",
         json::parse("[[-9223372036854775808, 9223372036854775807]]"), nullptr},
        {"SELECT 1 WHERE 0", json::array(), nullptr},
        {"SELECT x''", {}, "File bytes belong in the library folder."},
        {"SELECT 1, zeroblob(4)", {}, "File bytes belong in the library folder."},
        {"SELECT 'ok', CAST(x'ff' AS TEXT)", {},
         "Library index: Conversion error from type Text at index: 1, invalid UTF-8 text"},
        {"SELECT * FROM nowhere", {}, "Library index: no such table: nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Answer a = query(json{{"sql", c.sql}, {"params", json::array()}}.dump());
        // Cases with a refusal have {} for their rows, which is never compared.
        if (c.refusal) expect_rejection(a, c.refusal);
        else expect_value(a, c.rows);
    }
}

TEST_F(LibraryIndexTest, ParametersBindByTheirJsonForm) {
    // v has no declared type, so SQLite stores values as they were bound and typeof shows the
    // binding. An INTEGER column would turn 2.0 into 2 and hide the difference.
    expect_value(transaction(R"~([{"sql": "CREATE TABLE t (n INTEGER PRIMARY KEY, v)", "params": []}])~"), nullptr);
    // A whole number that fits 64 signed bits binds as an integer. One step past either end, such
    // as 9223372036854775808, it becomes a real. A number spelled with a point or an exponent
    // stays real even when whole, so 2.0 and 1e2 aren't integers. Booleans become 1 and 0.
    struct Case {
        const char* param;
        const char* type;
        // The lowest 64-bit value goes through json::parse because C++ reads it as a minus applied
        // to 9223372036854775808, which doesn't fit in long long.
        json stored;
    } cases[] = {
        {"9223372036854775807", "integer", 9223372036854775807LL},
        {"-9223372036854775808", "integer", json::parse("-9223372036854775808")},
        {"9223372036854775808", "real", 9223372036854775808.0},
        {"18446744073709551615", "real", 18446744073709551615.0},
        {"18446744073709551616", "real", 18446744073709551616.0},
        {"-9223372036854775809", "real", -9223372036854775809.0},
        {"2.0", "real", 2.0},
        {"1e2", "real", 100.0},
        {"-0", "integer", 0},
        {"true", "integer", 1},
        {"false", "integer", 0},
        {"null", "null", nullptr},
        {"\"123\"", "text", "123"},
        {"\"\u00e9t\u00e9\"", "text", "\u00e9t\u00e9"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        // Numbers the rows from 1, so each case reads back its own row by primary key.
        ++n;
        // The parameter is pasted in as text, so that the JSON parser sees its original spelling.
        expect_value(transaction(std::string(R"~([{"sql": "INSERT INTO t (n, v) VALUES (?, ?)", "params": [)~") +
                                 std::to_string(n) + ", " + c.param + "]}]"),
                     nullptr);
        expect_value(query(R"~({"sql": "SELECT typeof(v), v FROM t WHERE n = ?", "params": [)~" + std::to_string(n) + "]}"),
                     json::array({json::array({c.type, c.stored})}));
    }
}

TEST_F(LibraryIndexTest, ArraysAndObjectsAreRefusedAfterPreparingInAQueryAndBeforeInATransaction) {
    const char* single = "SQL parameters must be single values.";
    expect_rejection(query(R"~({"sql": "SELECT ?", "params": [[1]]})~"), single);
    expect_rejection(query(R"~({"sql": "SELECT ?, ?", "params": [1, {"a": 1}]})~"), single);
    // A query prepares its SQL before it looks at the parameters, so with both at fault the syntax
    // error is reported. The same statement in a transaction, next, answers with the parameter
    // sentence.
    expect_rejection(query(R"~({"sql": "SELEC ?", "params": [[1]]})~"), "Library index: near \"SELEC\": syntax error");
    expect_rejection(transaction(R"~([{"sql": "SELEC ?", "params": [[1]]}])~"), single);
    expect_rejection(transaction(R"~([["SELECT 1 WHERE 0", []], ["SELEC ?", [{}]]])~"), single);
}

TEST_F(LibraryIndexTest, OneStatementPerTextAndExactlyItsParameters) {
    // A statement may be an object or a [sql, params] pair, and extra keys are ignored. After the
    // first statement, white space, comments and its own semicolon are allowed; other text counts
    // as a second statement, even "garbage". The parameter count is the highest number used, so
    // "SELECT ?3" needs 3 values though it has one placeholder.
    struct Case {
        const char* statement;
        const char* refusal;  // null: answers [[1]]
    } cases[] = {
        {R"~({"sql": "SELECT 1;\n", "params": []})~", nullptr},
        {R"~({"sql": "SELECT 1; -- done\n  /* really */ ", "params": []})~", nullptr},
        {R"~({"sql": "SELECT ?", "params": [1], "extra": true})~", nullptr},
        {R"~(["SELECT ?1", [1]])~", nullptr},
        {R"~({"sql": "SELECT :one", "params": [1]})~", nullptr},
        {R"~({"sql": "SELECT 1; SELECT 2", "params": []})~", "Library index: Multiple statements provided"},
        {R"~({"sql": "SELECT 1; garbage", "params": []})~", "Library index: Multiple statements provided"},
        {R"~({"sql": "SELECT ?", "params": []})~",
         "Library index: Wrong number of parameters passed to query. Got 0, needed 1"},
        {R"~({"sql": "SELECT 1", "params": [5]})~",
         "Library index: Wrong number of parameters passed to query. Got 1, needed 0"},
        {R"~({"sql": "SELECT ?3", "params": [1]})~",
         "Library index: Wrong number of parameters passed to query. Got 1, needed 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        Answer a = query(c.statement);
        if (c.refusal) expect_rejection(a, c.refusal);
        else expect_value(a, json::parse("[[1]]"));
    }
}

TEST_F(LibraryIndexTest, StatementShapesAreCheckedBeforeAnyWork) {
    for (const char* statement : {R"~({"sql": 1, "params": []})~", R"~({"sql": "SELECT 1"})~", R"~(["SELECT 1"])~",
                                  R"~(["SELECT 1", [], 3])~", R"~({"sql": "SELECT 1", "params": {}})~"}) {
        SCOPED_TRACE(statement);
        Answer a = query(statement);
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        // The message must name the argument and the command. The remainder is left open, since it
        // differs with the fault in the shape.
        EXPECT_NE(a.rejection.find("Invalid argument `statement` for command `query_library_database`"),
                  std::string::npos)
            << a.rejection;
        Answer t = transaction(std::string("[") + statement + "]");
        ASSERT_EQ(t.form, Answer::Form::Rejection);
        EXPECT_NE(t.rejection.find("Invalid argument `statements`"), std::string::npos) << t.rejection;
    }
    // Ten refused calls, five shapes through both commands, have left no index folder: shapes are
    // checked before the disk is touched.
    EXPECT_FALSE(fs::exists(home.library() / ".local"));
}

TEST_F(LibraryIndexTest, FirstCallCreatesTheDatabaseAndLaterCallsFindTheData) {
    EXPECT_FALSE(fs::exists(home.library()));
    // An empty list is valid and still opens the index, so it serves as the plainest way to create
    // the database.
    expect_value(transaction("[]"), nullptr);
    EXPECT_TRUE(fs::is_regular_file(database()));
    expect_value(transaction(R"~([["CREATE TABLE t (v)", []], ["INSERT INTO t VALUES (?)", ["kept"]]])~"), nullptr);
    EXPECT_EQ(rows("SELECT v FROM t"), json::parse(R"~([["kept"]])~"));
    EXPECT_EQ(rows("PRAGMA journal_mode"), json::parse(R"~([["wal"]])~"));
    // SQLite keeps this setting per connection, commonly off by default, so it has to be turned on
    // when the index is opened. WAL mode, in contrast, is recorded in the file.
    EXPECT_EQ(rows("PRAGMA foreign_keys"), json::parse("[[1]]"));
}

TEST_F(LibraryIndexTest, AQueryCommitsItsOwnChange) {
    expect_value(transaction(R"~([["CREATE TABLE t (v)", []], ["INSERT INTO t VALUES (1)", []]])~"), nullptr);
    // An UPDATE has no rows to give, so the answer is an empty list, not the null of a
    // transaction.
    expect_value(query(R"~(["UPDATE t SET v = 2", []])~"), json::array());
    EXPECT_EQ(rows("SELECT v FROM t"), json::parse("[[2]]"));
}

TEST_F(LibraryIndexTest, AFailedTransactionLeavesNothing) {
    expect_value(transaction(R"~([["CREATE TABLE t (v UNIQUE)", []]])~"), nullptr);
    // Each list starts with an insert that could store a row, so a count above 0 afterwards means
    // that something wasn't undone. The first list has two faults, a missing table in its third
    // statement and broken syntax in its fifth, and the earlier one is reported. An INSERT with
    // RETURNING is refused just as a SELECT that finds a row is.
    struct Case {
        const char* statements;
        const char* refusal;
    } cases[] = {
        {R"~([["INSERT INTO t VALUES (1)", []], ["INSERT INTO t VALUES (2)", []], ["INSERT INTO missing VALUES (3)", []],
             ["INSERT INTO t VALUES (4)", []], ["INSERT INTO t VALUES (", []]])~",
         "Library index: no such table: missing"},
        {R"~([["INSERT INTO t VALUES (1)", []], ["INSERT INTO t VALUES (1)", []]])~",
         "Library index: UNIQUE constraint failed: t.v"},
        {R"~([["INSERT INTO t VALUES (1)", []], ["SELECT 1", []]])~",
         "Library index: Execute returned results - did you mean to call query?"},
        {R"~([["INSERT INTO t VALUES (1) RETURNING v", []]])~",
         "Library index: Execute returned results - did you mean to call query?"},
        {R"~([["INSERT INTO t VALUES (1)", []], ["SELECT ?", []]])~",
         "Library index: Wrong number of parameters passed to query. Got 0, needed 1"},
        {R"~([["INSERT INTO t VALUES (1)", []], ["SELECT 1; SELECT 2", []]])~",
         "Library index: Multiple statements provided"},
        {R"~([["INSERT INTO t VALUES (1)", []], ["INSERT INTO t VALUES (?)", [[2]]]])~",
         "SQL parameters must be single values."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statements);
        expect_rejection(transaction(c.statements), c.refusal);
        EXPECT_EQ(rows("SELECT count(*) FROM t"), json::parse("[[0]]"));
    }
    // A SELECT that finds nothing passes, and a later call starts a fresh transaction.
    expect_value(transaction(R"~([["INSERT INTO t VALUES (1)", []], ["  SELECT v FROM t WHERE v = 99;  ", []]])~"),
                 nullptr);
    // One row, from this last call alone: the failed lists left neither data nor an open
    // transaction in its way.
    EXPECT_EQ(rows("SELECT v FROM t"), json::parse("[[1]]"));
}

TEST_F(LibraryIndexTest, ATextRepeatedInOneTransactionRunsWithEachStatementsOwnValues) {
    expect_value(transaction(R"~([["CREATE TABLE t (n INTEGER PRIMARY KEY, v UNIQUE, w)", []]])~"), nullptr);
    // The same INSERT and SELECT texts come back with other values and types, once with white
    // space around them. Each run must use its own values, with nothing carried over from the run
    // before.
    expect_value(transaction(R"~([["INSERT INTO t VALUES (?, ?, ?)", [1, "a", 10]],
                                  ["SELECT n FROM t WHERE n = ?", [99]],
                                  ["  INSERT INTO t VALUES (?, ?, ?)\n", [2, null, "x"]],
                                  ["INSERT INTO t VALUES (?, ?, ?)", [3, 1.5, null]],
                                  ["SELECT n FROM t WHERE n = ?", [98]]])~"),
                 nullptr);
    EXPECT_EQ(rows("SELECT n, v, w FROM t ORDER BY n"), json::parse(R"~([[1, "a", 10], [2, null, "x"], [3, 1.5, null]])~"));

    // The run that fails answers for itself, and the runs before it are undone.
    expect_rejection(transaction(R"~([["INSERT INTO t VALUES (?, ?, ?)", [4, "b", 0]],
                                      ["INSERT INTO t VALUES (?, ?, ?)", [5, "a", 0]]])~"),
                     "Library index: UNIQUE constraint failed: t.v");
    // The same SELECT passes with 98, which finds nothing, and is refused with 1, which finds a
    // row. The refusal depends on what each run returns, not on the SQL text.
    expect_rejection(transaction(R"~([["SELECT n FROM t WHERE n = ?", [98]], ["INSERT INTO t VALUES (?, ?, ?)", [6, "c", 0]],
                                      ["SELECT n FROM t WHERE n = ?", [1]]])~"),
                     "Library index: Execute returned results - did you mean to call query?");
    // The second run gives 2 values for 3 placeholders. If the values of the first run stayed
    // bound, its 0 would fill the gap and the insert would succeed.
    expect_rejection(transaction(R"~([["INSERT INTO t VALUES (?, ?, ?)", [7, "d", 0]], ["INSERT INTO t VALUES (?, ?, ?)", [8, "e"]]])~"),
                     "Library index: Wrong number of parameters passed to query. Got 2, needed 3");
    // The three rows of the first transaction. Rows 4, 6 and 7 were each inserted before a failure
    // and undone with it.
    EXPECT_EQ(rows("SELECT count(*) FROM t"), json::parse("[[3]]"));
}

TEST_F(LibraryIndexTest, ForeignKeysAreEnforced) {
    expect_value(transaction(R"~([
        ["CREATE TABLE items (id TEXT PRIMARY KEY)", []],
        ["CREATE TABLE item_tags (item_id TEXT NOT NULL REFERENCES items (id), tag TEXT)", []],
        ["INSERT INTO items VALUES ('a')", []],
        ["INSERT INTO item_tags VALUES ('a', 'x')", []]])~"),
                 nullptr);
    // The reference has no ON DELETE action, so an item can't go while a tag points to it.
    // Deleting the tags first, as the next transaction does, clears the way.
    expect_rejection(transaction(R"~([["DELETE FROM items WHERE id = 'a'", []]])~"),
                     "Library index: FOREIGN KEY constraint failed");
    EXPECT_EQ(rows("SELECT count(*) FROM items"), json::parse("[[1]]"));
    expect_value(transaction(R"~([["DELETE FROM item_tags WHERE item_id = 'a'", []], ["DELETE FROM items WHERE id = 'a'", []]])~"),
                 nullptr);
    EXPECT_EQ(rows("SELECT count(*) FROM items"), json::parse("[[0]]"));
}

TEST_F(LibraryIndexTest, PageSqlReachesNoOtherFile) {
    const fs::path outside = home.path() / "outside.sqlite";
    const std::string target = outside.string();
    // ATTACH would create or open the target as a second database, and VACUUM INTO would write a
    // full copy of the index there.
    const std::string statements[] = {
        "ATTACH DATABASE '" + target + "' AS other",
        "VACUUM INTO '" + target + "'",
        "VACUUM",
        "SELECT load_extension('" + target + "')",
    };
    // Creates the index first, so that the rejections below are about the statements themselves.
    expect_value(transaction("[]"), nullptr);
    for (const auto& sql : statements) {
        SCOPED_TRACE(sql);
        // json::array keeps the form [[sql, []]]. With plain braces, nlohmann would take the inner
        // pair, which starts with a string, for an object with the SQL as its key.
        Answer t = transaction(json::array({json::array({sql, json::array()})}).dump());
        ASSERT_EQ(t.form, Answer::Form::Rejection);
        // rfind from position 0 can match at the start alone, so this is a prefix test that leaves
        // the wording after it open.
        EXPECT_EQ(t.rejection.rfind("Library index: ", 0), 0u) << t.rejection;
        Answer q = query(json::array({sql, json::array()}).dump());
        ASSERT_EQ(q.form, Answer::Form::Rejection);
        EXPECT_EQ(q.rejection.rfind("Library index: ", 0), 0u) << q.rejection;
        EXPECT_FALSE(fs::exists(outside));
    }
}

TEST_F(LibraryIndexTest, FolderFailuresAnswerWithoutPrefix) {
    // A plain file takes the place of the index folder. Even the empty list below needs that
    // folder, so it fails with the same sentence.
    test::write_file(home.library() / ".local", "not a folder");
    expect_rejection(query(R"~(["SELECT 1", []])~"), "Couldn't create the library's index folder.");
    expect_rejection(transaction("[]"), "Couldn't create the library's index folder.");
}

// Another process holds the write lock for 6.5 s: the first write gives up after the
// 5-second busy time-out, the second waits until the lock is released.
TEST_F(LibraryIndexTest, WritesWaitForAnotherProcessUpToTheBusyTimeout) {
    using clock = std::chrono::steady_clock;
    expect_value(transaction(R"~([["CREATE TABLE t (v)", []]])~"), nullptr);
    // The child sends one byte once it holds the lock, so the parent doesn't start timing too
    // early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own connection, because an SQLite connection must not be carried
        // across a fork.
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(database().c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('child');", nullptr, nullptr, nullptr) ==
                      SQLITE_OK;
        // A failure is sent as '0', so the parent stops with a failed check and isn't left waiting
        // for a byte.
        char c = ok ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        usleep(6'500'000);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        // The exit code tells the parent whether the COMMIT worked too, which happens after the
        // byte was sent.
        _exit(ok ? 0 : 1);
    }
    // With its own copy of the write end closed, the parent's read returns 0 if the child dies
    // early, where it would otherwise block for good.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, '1');

    auto start = clock::now();
    expect_rejection(transaction(R"~([["INSERT INTO t VALUES ('first')", []]])~"), "Library index: database is locked");
    auto waited = clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    // The lower bound leaves 100 ms of slack under the 5 seconds. This upper one shows that the
    // write gave up by itself, before the child let go at about 6.5 s.
    EXPECT_LT(waited, std::chrono::milliseconds(6400));

    expect_value(transaction(R"~([["INSERT INTO t VALUES ('second')", []]])~"), nullptr);
    // Measured from the first start, so it covers both writes. The second begins at about 5 s and
    // waits some 1.5 s for the lock, well within its own time-out.
    EXPECT_GE(clock::now() - start, std::chrono::milliseconds(6400));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // 'first' is missing because its transaction gave up, and 'child' comes before 'second'
    // because the lock made the second write wait for that commit.
    EXPECT_EQ(rows("SELECT v FROM t ORDER BY rowid"), json::parse(R"~([["child"], ["second"]])~"));
}

TEST_F(LibraryIndexTest, RowsWrittenAsTextAreTheDumpOfTheirValues) {
    // Bytes 1 to 127 take in the control characters, the quote and the backslash, which JSON must
    // escape. The tail adds UTF-8 characters of two, three and four bytes.
    std::string every_byte;
    for (int c = 1; c < 0x80; ++c) every_byte.push_back(static_cast<char>(c));
    every_byte += "é → 😀 \u2028";
    std::string escaped;
    // Appends to the caller's string, surrounding quotes included, since the result must equal a
    // full dump of the text.
    library_index::append_json_string(escaped, every_byte);
    EXPECT_EQ(escaped, json(every_byte).dump());

    ASSERT_EQ(rows("CREATE TABLE t (a, b, c, d)"), json::array());
    // 9007199254740993 is 2^53 + 1, which a double can't hold: a detour through one would give
    // ...992. 0.1 and 2.5e-300 check that reals are printed with the same digits as dump().
    Answer inserted = query(json{{"sql", "INSERT INTO t VALUES (?, ?, ?, ?), (NULL, -3, 0.1, '')"},
                                 {"params", json::array({every_byte, 9007199254740993, 2.5e-300, "{\"k\":\"v\\\"\"}"})}}
                                .dump());
    ASSERT_EQ(inserted.form, Answer::Form::Json) << inserted.rejection;

    auto text = library_index::query_library_database_text({"SELECT * FROM t ORDER BY rowid", json::array()});
    ASSERT_TRUE(text.ok()) << text.error();
    json expected = json::array({json::array({every_byte, 9007199254740993, 2.5e-300, "{\"k\":\"v\\\"\"}"}),
                                 json::array({nullptr, -3, 0.1, ""})});
    // Compares text, not parsed values, so spacing, escapes and number formatting must all match
    // dump().
    EXPECT_EQ(*text, expected.dump());
    auto none = library_index::query_library_database_text({"SELECT * FROM t WHERE 0", json::array()});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, "[]");
    // Through the dispatcher the same text is the answer.
    Answer a = query(json{{"sql", "SELECT * FROM t ORDER BY rowid"}, {"params", json::array()}}.dump());
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    // The answer carries the unchanged text, and its value must agree with that text.
    EXPECT_EQ(a.json_text, *text);
    EXPECT_EQ(a.value, expected);
}
