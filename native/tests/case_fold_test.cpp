/*
 * Checks case folding in two ways: directly as a function on strings, and as the casefold()
 * function that SQL statements can call. The direct tests compare the folded text with exact
 * strings. The SQL tests build a notes table through execute_library_transaction, read it back
 * through query_library_database, and show where the schema may not use the function.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "library/case_fold.h"
#include "library/library_index.h"
#include "tests/test_support.h"

using namespace quarn;

namespace {

class CaseFoldTable : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(CaseFoldTable, FoldsEveryLetterAndKeepsTheRest) {
    EXPECT_EQ(case_fold::fold(GetParam().first), GetParam().second);
}

// Folding is not plain lowercasing: "Straße" becomes "strasse", one character longer, and the last
// Σ becomes σ rather than the word-final ς. Folded text is therefore for comparing with other
// folded text.
INSTANTIATE_TEST_SUITE_P(
    Texts, CaseFoldTable,
    ::testing::Values(std::pair<std::string, std::string>{"Über uns, Éclair, Öl", "über uns, éclair, öl"},
                      std::pair<std::string, std::string>{"über", "über"},
                      std::pair<std::string, std::string>{"Straße", "strasse"},
                      std::pair<std::string, std::string>{"ΣΊΣΥΦΟΣ", "σίσυφοσ"},
                      std::pair<std::string, std::string>{"МОСКВА", "москва"},
                      std::pair<std::string, std::string>{"Plain ASCII, 50% off_now", "plain ascii, 50% off_now"},
                      std::pair<std::string, std::string>{"東京 😀", "東京 😀"},
                      std::pair<std::string, std::string>{"", ""}));

TEST(CaseFold, BytesThatAreNotUtf8AreKept) {
    const std::string broken = "A\xff\xfe Ö";
    std::string folded = case_fold::fold(broken);
    EXPECT_EQ(folded.substr(0, 1), "a");
    // 0xff and 0xfe occur in no valid UTF-8, and both must come through side by side, neither
    // dropped nor replaced.
    EXPECT_NE(folded.find("\xff\xfe"), std::string::npos);
}

struct CaseFoldSql : ::testing::Test {
    test::TempHome home;

    // A failed query is recorded with its error and gives a null json, so the caller's comparison
    // fails as well instead of reading a missing value.
    json rows(const std::string& sql, json params = json::array()) {
        auto answer = library_index::query_library_database({sql, std::move(params)});
        EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error());
        return answer.ok() ? *answer : json();
    }
};

TEST_F(CaseFoldSql, PageSqlFindsWordsWithCapitalsOutsideAscii) {
    ASSERT_TRUE(library_index::execute_library_transaction({{"CREATE TABLE notes (text TEXT)", json::array()},
                                                            {"INSERT INTO notes VALUES ('Über uns, Éclair, Öl')", json::array()},
                                                            {"INSERT INTO notes VALUES (NULL)", json::array()}})
                    .ok());
    // SQLite's own LIKE ignores case for ASCII letters only, so both sides are folded. The NULL
    // row never matches, which leaves a count of 1.
    for (const char* word : {"%Über%", "%über%", "%ÉCLAIR%", "%öl"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(rows("SELECT count(*) FROM notes WHERE casefold(text) LIKE casefold(?)", json::array({word})),
                  json::parse("[[1]]"));
    }
    // NULL stays NULL, a number comes back as text, and the wildcards _ and % survive, so a LIKE
    // pattern can be folded whole.
    EXPECT_EQ(rows("SELECT casefold(NULL), casefold(12), casefold('_%Ä')"), json::parse(R"([[null, "12", "_%ä"]])"));
}

TEST_F(CaseFoldSql, TheSchemaCannotUseIt) {
    ASSERT_TRUE(library_index::execute_library_transaction({{"CREATE TABLE notes (text TEXT)", json::array()}}).ok());
    const char* refused[] = {
        "CREATE INDEX notes_folded ON notes (casefold(text))",
        "CREATE TABLE folded (text TEXT, f TEXT AS (casefold(text)))",
        "CREATE TRIGGER t AFTER INSERT ON notes BEGIN SELECT casefold(new.text); END",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // The INSERT shares the transaction so that a trigger or index also gets the chance to
        // fail when a row arrives.
        auto done = library_index::execute_library_transaction({{sql, json::array()}, {"INSERT INTO notes VALUES ('A')", json::array()}});
        EXPECT_FALSE(done.ok());
    }
    // A view is only text until it runs.
    ASSERT_TRUE(
        library_index::execute_library_transaction({{"CREATE VIEW v AS SELECT casefold(text) AS f FROM notes", json::array()}}).ok());
    EXPECT_FALSE(library_index::query_library_database({"SELECT * FROM v", json::array()}).ok());
    // Only the table and the view remain, so the refused transactions left nothing behind.
    EXPECT_EQ(rows("SELECT name FROM sqlite_schema ORDER BY name"), json::parse(R"([["notes"], ["v"]])"));
}

}  // namespace
