// Page SQL that tries to break the all-or-nothing transaction or the index file itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/library_index.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/dispatcher_fixture.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

namespace {

const std::string kTransactionControl =
    "A transaction's statements can't begin, end or divide it (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE).";
const std::string kMultiple = "Library index: Multiple statements provided";

// The SQL goes through the dispatcher's commands as JSON. Building the arguments with json and
// dump() escapes quotes, line breaks and NULs, so the SQL arrives byte for byte.
struct HostileSqlTest : test::DispatcherFixture {
    Answer query(const std::string& sql) {
        return call("query_library_database", json{{"statement", {{"sql", sql}, {"params", json::array()}}}}.dump());
    }
    Answer transaction(const std::vector<std::string>& sqls) {
        json statements = json::array();
        for (const auto& s : sqls) statements.push_back({{"sql", s}, {"params", json::array()}});
        return call("execute_library_transaction", json{{"statements", statements}}.dump());
    }
    // EXPECT is used because ASSERT can't appear in a function that returns a value. After a
    // rejection the caller's own comparison still runs.
    json rows(const std::string& sql) {
        Answer a = query(sql);
        EXPECT_EQ(a.form, Answer::Form::Json) << a.rejection;
        return a.value;
    }
    // A failed ASSERT here leaves this function alone; the calling test carries on.
    void make_table() {
        Answer a = transaction({"CREATE TABLE t(a)", "INSERT INTO t VALUES ('kept')"});
        ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    }
};

}  // namespace

TEST_F(HostileSqlTest, TransactionControlInsideTheListIsRefusedBeforeAnythingRuns) {
    make_table();
    // In the first list, a COMMIT that ran would make row 1 permanent before the third statement
    // failed, and the rollback would come too late. The later lists put a comment, white space or
    // a stray semicolon before the word, or change its case, so the check has to find the first
    // real word.
    const std::vector<std::vector<std::string>> lists = {
        {"INSERT INTO t VALUES (1)", "COMMIT", "INSERT INTO missing VALUES (2)"},
        {"INSERT INTO t VALUES (1)", "ROLLBACK", "INSERT INTO t VALUES (2)"},
        {"INSERT INTO t VALUES (1)", "END", "INSERT INTO missing VALUES (2)"},
        {"INSERT INTO t VALUES (1)", "end transaction;", "INSERT INTO t VALUES (2)"},
        {"BEGIN IMMEDIATE", "INSERT INTO t VALUES (1)"},
        {"INSERT INTO t VALUES (1)", "SAVEPOINT s", "INSERT INTO t VALUES (2)", "ROLLBACK TO s"},
        {"SAVEPOINT s", "INSERT INTO t VALUES (1)", "RELEASE s"},
        {"INSERT INTO t VALUES (1)", "  -- a comment first\n  commit"},
        {"INSERT INTO t VALUES (1)", "/* a comment */ Rollback"},
        {"INSERT INTO t VALUES (1)", "; COMMIT"},
        {"INSERT INTO t VALUES (1)", "release savepoint s"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(json(list).dump());
        Answer a = transaction(list);
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        EXPECT_EQ(a.rejection, kTransactionControl);
        // The table is made once for all the lists, so a row that leaked from one of them would
        // also fail the rounds after it.
        EXPECT_EQ(rows("SELECT a FROM t"), json::parse(R"([["kept"]])"));
    }
}

TEST_F(HostileSqlTest, WordsThatOnlyLookLikeTransactionControlRunAsUsual) {
    make_table();
    // The words appear in strings, at the start of a table name and in a closing comment, but not
    // as a statement's first word. The SELECT has WHERE 0 because a statement that returns rows is
    // refused in a transaction.
    Answer a = transaction({"CREATE TABLE ending(a)", "INSERT INTO t VALUES ('COMMIT')",
                            "UPDATE t SET a = 'ROLLBACK' WHERE a = 'COMMIT'", "INSERT INTO ending VALUES ('begin')",
                            "SELECT 1 WHERE 0 -- COMMIT"});
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(rows("SELECT a FROM t ORDER BY rowid"), json::parse(R"([["kept"],["ROLLBACK"]])"));
    EXPECT_EQ(rows("SELECT a FROM ending"), json::parse(R"([["begin"]])"));
}

TEST_F(HostileSqlTest, ARefusedListDoesNotEvenCreateTheIndex) {
    // make_table isn't called here, as it would create the index. The CREATE before the COMMIT
    // shows that the whole list is checked before the database is opened.
    Answer a = transaction({"CREATE TABLE t(a)", "COMMIT"});
    ASSERT_EQ(a.form, Answer::Form::Rejection);
    EXPECT_FALSE(fs::exists(home.library() / ".local" / "index.sqlite"));
}

TEST_F(HostileSqlTest, HandWrittenSchemaChangesCannotCorruptTheIndex) {
    make_table();
    const std::vector<std::vector<std::string>> attacks = {
        {"PRAGMA writable_schema=ON", "UPDATE sqlite_master SET sql = 'CREATE TABLE t(' WHERE name = 't'"},
        {"PRAGMA writable_schema=1", "DELETE FROM sqlite_master WHERE name = 't'"},
        {"PRAGMA writable_schema=ON", "INSERT INTO sqlite_master VALUES ('table', 'x', 'x', 99, 'CREATE TABLE x(')"},
        {"PRAGMA schema_version=1"},
        {"PRAGMA journal_mode=OFF"},
    };
    for (const auto& attack : attacks) {
        SCOPED_TRACE(json(attack).dump());
        (void)transaction(attack);  // refused or harmless; what matters is what follows
        // Each statement runs again by itself, outside a list. SQLite won't leave WAL mode inside
        // a transaction, so this is where journal_mode=OFF could take effect.
        for (const auto& sql : attack) (void)query(sql);
        EXPECT_EQ(rows("SELECT a FROM t"), json::parse(R"([["kept"]])"));
        EXPECT_EQ(rows("PRAGMA integrity_check"), json::parse(R"([["ok"]])"));
        EXPECT_EQ(rows("PRAGMA journal_mode"), json::parse(R"([["wal"]])"));
        // Shows that writing still works, and removes its own row so that the next round again
        // finds just 'kept'.
        Answer later = transaction({"INSERT INTO t VALUES ('later')", "DELETE FROM t WHERE a = 'later'"});
        EXPECT_EQ(later.form, Answer::Form::Json) << later.rejection;
    }
    // Run after all the attempts above: the schema table must still refuse a direct change, so
    // none of them left it writable.
    Answer a = query("UPDATE sqlite_master SET sql = 'x' WHERE name = 't'");
    ASSERT_EQ(a.form, Answer::Form::Rejection);
    EXPECT_TRUE(a.rejection.starts_with("Library index: ")) << a.rejection;
}

TEST_F(HostileSqlTest, SqlTextHoldingANulIsRefusedAsASecondStatementWouldBe) {
    make_table();
    // Built by count, because a std::string made from the literal "\0" is empty.
    const std::string nul(1, '\0');
    const std::vector<std::string> texts = {"SELECT 1" + nul, "SELECT 1" + nul + "; DELETE FROM t",
                                            "SELECT a FROM t WHERE a = 'x" + nul + "y'", nul};
    for (const auto& text : texts) {
        SCOPED_TRACE(json(text).dump());
        Answer q = query(text);
        ASSERT_EQ(q.form, Answer::Form::Rejection);
        EXPECT_EQ(q.rejection, kMultiple);
        // SQLite stops reading SQL at a NUL, so this text would run as a bare DELETE FROM t and
        // empty the table, with its WHERE 0 never seen. The insert before it must not survive
        // either.
        Answer t = transaction({"INSERT INTO t VALUES ('first')", "DELETE FROM t" + nul + " WHERE 0"});
        ASSERT_EQ(t.form, Answer::Form::Rejection);
        EXPECT_EQ(t.rejection, kMultiple);
    }
    EXPECT_EQ(rows("SELECT a FROM t"), json::parse(R"([["kept"]])"));
}
