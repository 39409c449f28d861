/*
 * Exercises the item embedding index mostly through commands sent to a dispatcher inside the test
 * process. One seed fixes an item's vector as well as its hash, stamp and sha, so a metadata row
 * shows which write survived without comparing vectors. The fixture gives a test its own temporary
 * home, and some tests open the SQLite file there with their own connection, to set up an earlier
 * state or to look at the tables directly. The last test starts a separate host process and speaks
 * HTTP to it, to see how the commands fail when sqlite-vec can't be registered.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/item_embedding_index.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;
namespace embedding = quarn::item_embedding_index;

namespace {

// A deterministic unit-free vector: value i is f(i, seed).
std::vector<float> make_vector(int seed, std::size_t size = 512) {
    std::vector<float> v(size);
    // The largest seed used here is 249, so the argument stays below 249 * 7919 + 13 * 511 =
    // 1,978,474. That is under 2^24, so the integer converts to float exactly and different seeds
    // don't round to the same inputs.
    for (std::size_t i = 0; i < size; ++i) v[i] = std::sin(static_cast<float>(seed * 7919 + 13 * static_cast<int>(i)));
    return v;
}

// Gives the floats as their raw bytes in memory order, four numbers from 0 to 255 for one float,
// so 512 values become 2,048 array elements.
json vector_bytes(const std::vector<float>& v) {
    json bytes = json::array();
    const auto* raw = reinterpret_cast<const std::uint8_t*>(v.data());
    for (std::size_t i = 0; i < v.size() * 4; ++i) bytes.push_back(raw[i]);
    return bytes;
}

// Builds the full argument of an upsert. A values count other than 512 gives an embedding that is
// well formed but has the wrong size.
json stored(const std::string& id, const std::string& model, int seed, std::size_t values = 512) {
    return {{"itemId", id},
            {"model", model},
            {"descriptionHash", "hash-" + std::to_string(seed)},
            {"changedAt", "stamp-" + std::to_string(seed)},
            {"sha256", "sha-" + std::to_string(seed)},
            {"vector", vector_bytes(make_vector(seed, values))}};
}

// The row that reading the metadata should give back after storing the same id, model and seed.
// Its derived strings must stay in step with stored(): seed 3 means hash-3, stamp-3 and sha-3 in
// both.
json metadata(const std::string& id, const std::string& model, int seed) {
    return {{"itemId", id},
            {"model", model},
            {"descriptionHash", "hash-" + std::to_string(seed)},
            {"changedAt", "stamp-" + std::to_string(seed)},
            {"sha256", "sha-" + std::to_string(seed)}};
}

// Runs commands without HTTP or a window: call() hands a Call straight to the dispatcher, and the
// other helpers build on it.
struct EmbeddingIndexTest : ::testing::Test {
    // Declared first, so the temporary home exists before the state and the dispatcher are built
    // and outlives both. The dispatcher keeps a pointer to state, which is why state comes before
    // it.
    test::TempHome home;
    ManagedState state;
    Dispatcher d{nullptr, &state};

    Answer call(const std::string& name, json args = json::object()) {
        Call c;
        c.name = name;
        c.arguments = std::move(args);
        return d.call(std::move(c));
    }
    Answer upsert(json embedding) { return call("upsert_item_embedding", {{"embedding", std::move(embedding)}}); }
    // The limit is taken as json, so a test can pass an int or a 64-bit unsigned number and it
    // reaches the command as that number.
    Answer nearest(const std::vector<float>& query, const std::string& model, json limit) {
        return call("nearest_item_embeddings", {{"queryVector", query}, {"model", model}, {"limit", std::move(limit)}});
    }
    // A rejection is recorded as a failure with its sentence, but the value is still returned, so
    // the caller's own comparison runs as well.
    json read_metadata() {
        Answer a = call("read_item_embedding_metadata");
        EXPECT_EQ(a.form, Answer::Form::Json) << a.rejection;
        return a.value;
    }
    fs::path database() const { return home.library() / ".local" / "embedding.sqlite"; }
};

// For commands that succeed without a result, which answer JSON null. The ASSERT leaves just this
// helper; the calling test continues after a failure.
void expect_ok(const Answer& a) {
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_TRUE(a.value.is_null()) << a.value.dump();
}

// Compares the whole sentence, so a prefix or suffix added to a rejection fails the test.
void expect_rejection(const Answer& a, const std::string& sentence) {
    ASSERT_EQ(a.form, Answer::Form::Rejection) << a.value.dump();
    EXPECT_EQ(a.rejection, sentence);
}

// Metadata rows come in the table's order; tests compare them by item id.
std::map<std::string, json> by_id(const json& rows) {
    std::map<std::string, json> out;
    for (const auto& r : rows) out.emplace(r.at("itemId").get<std::string>(), r);
    // emplace keeps the first row of a repeated id and drops later ones. Comparing the sizes
    // exposes that: two rows for item-a would give one map entry against two rows.
    EXPECT_EQ(out.size(), rows.size());
    return out;
}

std::vector<std::string> ids_of(const json& matches) {
    std::vector<std::string> ids;
    for (const auto& m : matches) ids.push_back(m.at("itemId").get<std::string>());
    return ids;
}

}  // namespace

// Expects the shortest text that reads back as the same float, so 0.1f is 0.1 and not
// 0.10000000149. JSON has no form for NaN or infinity, hence null in their place.
TEST(EmbeddingVectorJson, WritesShortestFloatFormsAndNullForNonFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> values;
        const char* text;
    } cases[] = {
        {{}, "[]"},
        {{1.0f, 0.1f, -2.5f}, "[1,0.1,-2.5]"},
        {{1e-7f, 3.4028235e38f, 16777216.0f}, "[1e-07,3.4028235e+38,16777216]"},
        {{std::nanf(""), inf, -inf, 0.0f}, "[null,null,null,0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(embedding::vector_json(c.values), c.text);
    }
}

TEST_F(EmbeddingIndexTest, ANewLibraryAnswersNoRowsAfterCreatingTheTable) {
    expect_ok(call("initialize_item_embedding_index"));
    // Must come before the sqlite3_open below, which would create a missing file itself and hide
    // that the command had not.
    EXPECT_TRUE(fs::is_regular_file(database()));
    EXPECT_EQ(read_metadata(), json::array());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 65536);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(EmbeddingIndexTest, RemovingNothingTouchesNothing) {
    expect_ok(call("remove_item_embeddings", {{"itemIds", json::array()}}));
    // An empty id list has to return before the index is opened, as opening it would create this
    // folder.
    EXPECT_FALSE(fs::exists(home.library() / ".local"));
}

// The third upsert changes the model together with the seed, so the item id alone decides which
// row is replaced. A key of id and model would leave two rows for item-a, which by_id reports.
TEST_F(EmbeddingIndexTest, AnUpsertReplacesTheItemsRow) {
    expect_ok(upsert(stored("item-a", "model-one", 1)));
    expect_ok(upsert(stored("item-b", "model-one", 2)));
    expect_ok(upsert(stored("item-a", "model-two", 3)));
    EXPECT_EQ(by_id(read_metadata()), by_id({metadata("item-a", "model-two", 3), metadata("item-b", "model-one", 2)}));
    // The array form of the six values reads the same way.
    json e = stored("item-b", "model-two", 4);
    // The position decides the meaning here, so the order must be id, model, description hash,
    // changed at, sha256, vector.
    expect_ok(upsert(json::array({e["itemId"], e["model"], e["descriptionHash"], e["changedAt"], e["sha256"], e["vector"]})));
    EXPECT_EQ(by_id(read_metadata()), by_id({metadata("item-a", "model-two", 3), metadata("item-b", "model-two", 4)}));
}

TEST_F(EmbeddingIndexTest, MetadataKeysComeInTheirOwnOrder) {
    expect_ok(upsert(stored("item-a", "model-one", 1)));
    std::vector<std::string> keys;
    // Kept in a named variable because items() refers to the object it is called on; a temporary
    // would be gone before the loop body runs.
    const json rows = read_metadata();
    for (const auto& [key, value] : rows.at(0).items()) keys.push_back(key);
    // The order is part of the answer. Sorted keys would start with changedAt instead.
    EXPECT_EQ(keys, (std::vector<std::string>{"itemId", "model", "descriptionHash", "changedAt", "sha256"}));
}

TEST_F(EmbeddingIndexTest, AVectorOfTheWrongSizeLeavesTheOldRow) {
    expect_ok(upsert(stored("item-a", "m", 1)));
    // One value too few, one too many and none at all. The rejected writes use seed 2, so a row
    // that slipped through would show hash-2 in the final check.
    for (std::size_t values : {511u, 513u, 0u}) {
        SCOPED_TRACE(values);
        expect_rejection(upsert(stored("item-a", "m", 2, values)), "An item embedding must contain 512 values.");
    }
    // A byte count that is no multiple of four: dropping one byte leaves 511 whole floats and
    // three bytes over, which must be refused like any other wrong size.
    json bytes = vector_bytes(make_vector(2));
    bytes.erase(bytes.begin());  // 2,047 bytes
    json e = stored("item-a", "m", 2);
    e["vector"] = bytes;
    expect_rejection(upsert(e), "An item embedding must contain 512 values.");
    EXPECT_EQ(read_metadata(), json::array({metadata("item-a", "m", 1)}));
}

// A wrong shape is refused while reading the argument, with a sentence naming the argument and the
// command; a wrong vector length in a well-formed embedding gets its own sentence instead.
TEST_F(EmbeddingIndexTest, EmbeddingShapesAreCheckedBeforeAnyWork) {
    json wrong_byte = stored("a", "m", 1);
    wrong_byte["vector"][7] = 256;
    json negative_byte = stored("a", "m", 1);
    negative_byte["vector"][0] = -1;
    json fractional_byte = stored("a", "m", 1);
    fractional_byte["vector"][0] = 1.5;
    json missing = stored("a", "m", 1);
    missing.erase("sha256");
    json number_id = stored("a", "m", 1);
    number_id["itemId"] = 5;
    // The cases are a byte above 255, a negative one, a fractional one, a missing key, a number as
    // the id, and an array of two values where the array form has six.
    for (const json& e : {wrong_byte, negative_byte, fractional_byte, missing, number_id, json::array({"a", "m"})}) {
        Answer a = upsert(e);
        ASSERT_EQ(a.form, Answer::Form::Rejection);
        // Only the common start is compared, since what follows it may differ between the cases.
        EXPECT_NE(a.rejection.find("Invalid argument `embedding` for command `upsert_item_embedding`"), std::string::npos)
            << a.rejection;
    }
    EXPECT_FALSE(fs::exists(home.library() / ".local"));
}

TEST_F(EmbeddingIndexTest, NearestFindsTheSameVectorFirstAndOnlyItsModel) {
    expect_ok(upsert(stored("same", "m", 1)));
    expect_ok(upsert(stored("other", "m", 2)));
    // Has the same vector as the item "same" but another model. If the model were ignored, this
    // row would score 1 too and the answer would hold three rows.
    expect_ok(upsert(stored("foreign", "n", 1)));
    Answer a = nearest(make_vector(1), "m", 60);
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    ASSERT_EQ(a.value.size(), 2u);
    EXPECT_EQ(a.value[0]["itemId"], "same");
    // Confidence behaves as a cosine: 1 for the same direction, -1 for the opposite one. The
    // tolerance leaves room for float rounding.
    EXPECT_NEAR(a.value[0]["confidence"].get<double>(), 1.0, 1e-6);
    EXPECT_EQ(a.value[1]["itemId"], "other");
    EXPECT_LT(a.value[1]["confidence"].get<double>(), a.value[0]["confidence"].get<double>());

    // The opposite direction scores -1.
    std::vector<float> opposite = make_vector(1);
    for (auto& x : opposite) x = -x;
    // Model "n" holds just the row made from seed 1, so negating that vector gives one match at
    // -1. A negative score is still returned, not filtered out.
    a = nearest(opposite, "n", 5);
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    ASSERT_EQ(a.value.size(), 1u);
    EXPECT_NEAR(a.value[0]["confidence"].get<double>(), -1.0, 1e-6);

    // An unknown model and a limit of zero are valid questions with an empty answer, not
    // rejections.
    a = nearest(make_vector(1), "unknown", 60);
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(a.value, json::array());
    a = nearest(make_vector(1), "m", 0);
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(a.value, json::array());
    for (std::size_t values : {511u, 513u, 0u}) {
        SCOPED_TRACE(values);
        // The query's size is checked with a sentence of its own, different from the one an upsert
        // gives.
        expect_rejection(nearest(make_vector(1, values), "m", 60), "Semantic search needs 512-value vectors.");
    }
}

// 250 rows of a long model name, beside rows of a model that shares its first 400
// characters; long item ids. The answer holds at most 200 rows, all of the asked model.
TEST_F(EmbeddingIndexTest, TheLimitIsCappedAtTwoHundredAndLongNamesCompareWhole) {
    // The name has 15 + 400 = 415 characters, and the lookalike appends two more. Comparing a
    // shortened prefix would treat the two models as one.
    const std::string model = "text-embedding-" + std::string(400, 'x');
    const std::string lookalike = model + "-2";
    // The ids differ only after 305 characters, so cutting them short would make items replace
    // each other; the count of 270 rows below rules that out.
    for (int i = 0; i < 250; ++i) expect_ok(upsert(stored("item-" + std::string(300, 'i') + std::to_string(i), model, i)));
    for (int i = 0; i < 20; ++i) expect_ok(upsert(stored("lookalike-" + std::to_string(i), lookalike, i)));
    ASSERT_EQ(read_metadata().size(), 270u);

    // Limits above the cap are lowered, not refused: 500 and 201 both give 200 rows, while 200 and
    // 60 are taken as they are.
    for (auto [limit, expected] : {std::pair<std::uint64_t, std::size_t>{500, 200}, {201, 200}, {200, 200}, {60, 60}}) {
        SCOPED_TRACE(limit);
        Answer a = nearest(make_vector(5), model, limit);
        ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
        ASSERT_EQ(a.value.size(), expected);
        // Item 5 was stored with seed 5, the query's seed, so it must lead. The lookalike with
        // seed 5 has the identical vector and would tie with it if models were mixed.
        EXPECT_EQ(a.value[0]["itemId"], "item-" + std::string(300, 'i') + "5");
        for (std::size_t i = 1; i < a.value.size(); ++i)
            EXPECT_LE(a.value[i]["confidence"].get<double>(), a.value[i - 1]["confidence"].get<double>());
        // rfind from position 0 can match only at the very start, so this tests for the prefix.
        for (const auto& id : ids_of(a.value)) EXPECT_EQ(id.rfind("item-", 0), 0u) << id;
    }
    Answer a = nearest(make_vector(5), lookalike, 500);
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    // The lookalike model has 20 rows, fewer than the cap, and gets them all although 250 rows of
    // the other model hold vectors from the same seeds.
    EXPECT_EQ(a.value.size(), 20u);
    EXPECT_EQ(a.value[0]["itemId"], "lookalike-5");
}

TEST_F(EmbeddingIndexTest, RemovingIdsWithoutRowsRemovesTheOthers) {
    for (const char* id : {"a", "b", "c"}) expect_ok(upsert(stored(id, "m", 1)));
    // "x" and "y" have no rows. They must neither fail the command nor stop it before "c", which
    // comes after them.
    expect_ok(call("remove_item_embeddings", {{"itemIds", {"x", "a", "y", "c"}}}));
    EXPECT_EQ(ids_of(read_metadata()), std::vector<std::string>{"b"});
}

// Runs one statement on the index file beside the commands; answers the first column of each row.
std::vector<std::string> sql_column(const fs::path& file, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // EXPECT is used because an ASSERT returns without a value, which doesn't compile in a
    // function that returns a vector.
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // SQLite gives a null pointer for a NULL column, and building a string from that is
        // undefined, so NULL becomes an empty string.
        out.emplace_back(text ? text : "");
    }
    // The loop also stops on an error such as a locked database. Only SQLITE_DONE means that the
    // rows collected are complete.
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

TEST_F(EmbeddingIndexTest, UpsertsAndRemovalsKeepOneRowPerItemAndTheLookupBesideIt) {
    // Nine upserts for three ids: they must leave three rows, carrying the values of the last
    // round, seed 2.
    for (int round = 0; round < 3; ++round)
        for (const char* id : {"a", "b", "c"}) expect_ok(upsert(stored(id, "m", round)));
    EXPECT_EQ(sql_column(database(), "SELECT item_id FROM item_embeddings ORDER BY item_id"),
              (std::vector<std::string>{"a", "b", "c"}));
    // A lookup entry passes the join only if its row_id points at an existing vector row of the
    // same item. An entry left pointing at a replaced row would drop out of the list.
    EXPECT_EQ(sql_column(database(), "SELECT r.item_id FROM item_embedding_rows r JOIN item_embeddings e ON "
                                     "e.rowid = r.row_id AND e.item_id = r.item_id ORDER BY r.item_id"),
              (std::vector<std::string>{"a", "b", "c"}));
    expect_ok(call("remove_item_embeddings", {{"itemIds", {"b", "x"}}}));
    EXPECT_EQ(sql_column(database(), "SELECT item_id FROM item_embedding_rows ORDER BY item_id"),
              (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(by_id(read_metadata()), by_id({metadata("a", "m", 2), metadata("c", "m", 2)}));
}

// The lookup is rebuilt from the vector table when it is missing (a file from before it,
// or one it was dropped from); the newest row of an item written twice stays.
TEST_F(EmbeddingIndexTest, AMissingLookupIsRebuiltFromTheVectorTable) {
    expect_ok(upsert(stored("a", "m", 1)));
    expect_ok(upsert(stored("b", "m", 2)));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
        ASSERT_TRUE(embedding::register_sqlite_vec());
        // Without the lookup, the insert below can add a second row for "a". The vector table then
        // holds seeds 1 and 3 for it, and the rebuild has to choose.
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE item_embedding_rows", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO item_embeddings (item_id, vector, model, description_hash, changed_at, "
                                     "sha256) VALUES ('a', ?1, 'm', 'hash-3', 'stamp-3', 'sha-3')",
                                     -1, &st, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        auto v = make_vector(3);
        sqlite3_bind_blob(st, 1, v.data(), static_cast<int>(v.size() * 4), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Initialising again must notice the missing lookup even though the file and the vector table
    // already exist.
    expect_ok(call("initialize_item_embedding_index"));
    EXPECT_EQ(by_id(read_metadata()), by_id({metadata("a", "m", 3), metadata("b", "m", 2)}));
    // "a" appears once, so the rebuild made a single entry for it, and that entry points at a row
    // that still exists.
    EXPECT_EQ(sql_column(database(), "SELECT r.item_id FROM item_embedding_rows r JOIN item_embeddings e ON "
                                     "e.rowid = r.row_id AND e.item_id = r.item_id ORDER BY r.item_id"),
              (std::vector<std::string>{"a", "b"}));
    // Shows that the rebuilt lookup serves later writes: if the old row of "b" weren't found, it
    // would stay beside the new one and by_id would report the repeated id.
    expect_ok(upsert(stored("b", "m", 4)));
    EXPECT_EQ(by_id(read_metadata()), by_id({metadata("a", "m", 3), metadata("b", "m", 4)}));
}

TEST_F(EmbeddingIndexTest, RowsOfTheOlderTableMoveOnceAndReplaceTheVectorTable) {
    // This row is in the vector table before the older table appears. It is missing from the
    // expected rows below, because the moved rows replace the table's contents instead of joining
    // them.
    expect_ok(upsert(stored("current", "m", 9)));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE embeddings (item_id TEXT PRIMARY KEY, vector BLOB, model TEXT, "
                               "description_hash TEXT, changed_at TEXT, sha256 TEXT)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO embeddings VALUES (?, ?, 'm', ?, ?, ?)", -1, &st, nullptr),
                  SQLITE_OK);
        // The second row has 511 values, one short, and must be left behind without stopping the
        // third from moving.
        for (auto [id, seed, values] : {std::tuple{"old-1", 1, 512}, {"old-2", 2, 511}, {"old-3", 3, 512}}) {
            auto v = make_vector(seed, static_cast<std::size_t>(values));
            std::string n = std::to_string(seed);
            sqlite3_bind_text(st, 1, id, -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(st, 2, v.data(), static_cast<int>(v.size() * 4), SQLITE_TRANSIENT);
            // SQLITE_TRANSIENT makes SQLite copy the text at once. The temporary string is
            // destroyed at the end of this statement, before the step reads the value.
            sqlite3_bind_text(st, 3, ("hash-" + n).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, ("stamp-" + n).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, ("sha-" + n).c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    const auto moved = by_id(json::array({metadata("old-1", "m", 1), metadata("old-3", "m", 3)}));
    expect_ok(call("initialize_item_embedding_index"));
    EXPECT_EQ(by_id(read_metadata()), moved);
    EXPECT_EQ(by_id(read_metadata()), moved);  // nothing left to move
    // Metadata alone wouldn't show that the vectors moved intact. Searching with seed 3 must find
    // old-3 first.
    Answer a = nearest(make_vector(3), "m", 1);
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(ids_of(a.value), std::vector<std::string>{"old-3"});

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The older table has to be gone afterwards; if it stayed, a later opening could move its rows
    // again over newer ones.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'embeddings'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(EmbeddingIndexTest, FolderFailuresAnswerWithoutPrefix) {
    // A regular file at the folder's path makes creating the folder fail.
    test::write_file(home.library() / ".local", "not a folder");
    for (const char* command : {"initialize_item_embedding_index", "read_item_embedding_metadata"}) {
        SCOPED_TRACE(command);
        expect_rejection(call(command), "Couldn't create the library's embedding index folder.");
    }
    // The embedding is valid, so the command gets past the argument checks and reaches the folder.
    expect_rejection(upsert(stored("a", "m", 1)), "Couldn't create the library's embedding index folder.");
}

namespace {

// A copy of the test host in a folder without vec0.so, served on 127.0.0.1. It inherits
// this process's (temporary) HOME.
class CopiedTestHost {
public:
    // Returns once the child has printed its address or closed its output. If starting fails,
    // port() stays 0, which the test checks before posting.
    explicit CopiedTestHost(const fs::path& folder) {
        fs::create_directories(folder);
        executable_ = folder / "quarn-test-host";
        fs::copy_file(fs::path(QUARN_BUILD_DIR) / "quarn-test-host", executable_, fs::copy_options::overwrite_existing);
        // The first pipe carries the child's input, the second its output; index 0 is the reading
        // end of both.
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child must drop its copy of the writing end, or its input would not end when the
            // parent closes that end.
            close(in[1]);
            close(out[0]);
            execl(executable_.c_str(), executable_.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and buffered output that
            // the child copied from the test process.
            _exit(127);
        }
        close(in[0]);
        // With this copy open, the read below would wait forever if the child died without
        // printing a line.
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        // Reads byte by byte up to the newline, so it takes nothing beyond the first line. End of
        // output also ends the loop.
        std::string line;
        char c;
        while (read(stdout_, &c, 1) == 1 && c != '\n') line += c;
        auto colon = line.rfind(':');
        if (line.rfind("http://127.0.0.1:", 0) == 0 && colon != std::string::npos) port_ = std::stoi(line.substr(colon + 1));
    }
    ~CopiedTestHost() {
        if (stdin_ >= 0) close(stdin_);
        // The guard matters because pid_ is -1 when no child was started, and kill with -1 signals
        // every process the user may signal. waitpid then reaps the child, and its output is
        // closed only after it has ended.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) close(stdout_);
    }
    int port() const { return port_; }

    // POST /<command> with a JSON body; answers {status, body}.
    std::pair<int, json> post(const std::string& command, const json& args) const {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(s);
            // Status 0 stands for no usable answer. It matches no HTTP status, so the caller's
            // comparison fails instead of the helper throwing.
            return {0, nullptr};
        }
        std::string body = args.dump();
        // "Connection: close" asks the server to close after answering, which is what ends the
        // read loop below.
        std::string request = "POST /" + command + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                              "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)!write(s, request.data(), request.size());
        std::string response;
        char buffer[4096];
        ssize_t n;
        while ((n = read(s, buffer, sizeof buffer)) > 0) response.append(buffer, static_cast<std::size_t>(n));
        close(s);
        auto head_end = response.find("\r\n\r\n");
        // In "HTTP/1.1 400" the status takes positions 9 to 11, so a usable response has at least
        // 12 characters. A body that isn't JSON becomes a discarded value rather than an
        // exception.
        if (response.size() < 12 || head_end == std::string::npos) return {0, nullptr};
        return {std::stoi(response.substr(9, 3)), json::parse(response.substr(head_end + 4), nullptr, false)};
    }

private:
    fs::path executable_;
    // The values below zero mark what was never started or opened, so the destructor skips it.
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = 0;
};

}  // namespace

TEST(EmbeddingIndexWithoutSqliteVec, EmbeddingCommandsFailAndTheSqlBridgeKeepsWorking) {
    if (!fs::exists(fs::path(QUARN_BUILD_DIR) / "quarn-test-host")) GTEST_SKIP() << "quarn-test-host is not built";
    test::TempHome home;
    // Created after the home, so the child inherits the temporary HOME, and destroyed before it,
    // so the child has ended when the home goes.
    CopiedTestHost host(home.path() / "bin");
    ASSERT_GT(host.port(), 0);
    const json vector = make_vector(1);
    // Initialising comes first and again last: a failed registration must be reported again, not
    // taken as done on a later call.
    const std::pair<const char*, json> commands[] = {
        {"initialize_item_embedding_index", json::object()},
        {"read_item_embedding_metadata", json::object()},
        {"upsert_item_embedding", {{"embedding", stored("a", "m", 1)}}},
        {"remove_item_embeddings", {{"itemIds", {"a"}}}},
        {"nearest_item_embeddings", {{"queryVector", vector}, {"model", "m"}, {"limit", 60}}},
        {"initialize_item_embedding_index", json::object()},
    };
    for (const auto& [command, args] : commands) {
        SCOPED_TRACE(command);
        auto [status, body] = host.post(command, args);
        EXPECT_EQ(status, 400);
        // The body is the sentence as a JSON string, the same for commands that read, write,
        // remove or search.
        EXPECT_EQ(body, "Couldn't register sqlite-vec with SQLite.");
    }
    // Plain library SQL doesn't depend on sqlite-vec, so it must work in the same process after
    // six failures. The value 2.5 goes in as a parameter and comes back as a number.
    auto [status, body] = host.post("execute_library_transaction",
                                    {{"statements", json::parse(R"~([["CREATE TABLE t (v)", []], ["INSERT INTO t VALUES (?)", [2.5]]])~")}});
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, nullptr);
    std::tie(status, body) = host.post("query_library_database", {{"statement", json::parse(R"~(["SELECT v FROM t", []])~")}});
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, json::parse("[[2.5]]"));
    // The failing commands must not leave an index file behind.
    EXPECT_FALSE(fs::exists(home.library() / ".local" / "embedding.sqlite"));
}
