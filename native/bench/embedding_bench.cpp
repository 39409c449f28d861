// Embedding index benchmark, run by scripts/bench-embedding-index.sh (not a test).
//
//  1. nearest_item_embeddings (limit 60) through the dispatcher over 100,000 embeddings;
//  2. a plain brute-force cosine scan of the same vectors in memory (one thread), as a ratio;
//  3. upsert_item_embedding, one command each, at 1,000, 10,000 and 100,000 rows, beside the
//     same replacement found by a row id the benchmark already holds (the keyed anchor);
//  4. query_library_database answering 1,000 rows of 25 columns.
// Everything runs in a temporary HOME that is removed at the end.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "library/item_embedding_index.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"

using namespace quarn;
namespace fs = std::filesystem;
namespace embedding = quarn::item_embedding_index;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kDim = embedding::kDimensions;
const std::string kModel = "text-embedding-3-small";
const char* const kBase58 = "123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";

// The fixed seed repeats the same draws on each run. Ids, vectors, queries and row picks all take
// from this one generator in call order, so an extra draw anywhere shifts the data that follows.
std::mt19937_64 rng(20261215);

// A short id: a random version-4 UUID as one number in base 58, padded with "1" to 22 digits.
std::string short_id() {
    unsigned __int128 n = (static_cast<unsigned __int128>(rng()) << 64) | rng();
    // Counted from the lowest bit, the version is bits 76 to 79 and the variant bits 62 and 63.
    // Each field is cleared before its value is set, or random bits would remain in it.
    n &= ~(static_cast<unsigned __int128>(0xF) << 76);
    n |= static_cast<unsigned __int128>(0x4) << 76;  // version 4
    n &= ~(static_cast<unsigned __int128>(0x3) << 62);
    n |= static_cast<unsigned __int128>(0x2) << 62;  // variant
    std::string out;
    while (n > 0) {
        // The remainder is the lowest digit, so each new one goes in front: 59 leaves 1 and then 1
        // again, which gives "22". 58^22 is larger than 2^128, so no value needs more than 22
        // digits.
        out.insert(out.begin(), kBase58[static_cast<int>(n % 58)]);
        n /= 58;
    }
    while (out.size() < 22) out.insert(out.begin(), '1');
    return out;
}

// Normal draws divided by their common length give directions spread evenly over the sphere. The
// squares are summed in double to keep rounding small over kDim terms.
std::vector<float> unit_vector() {
    std::normal_distribution<float> normal;
    std::vector<float> v(kDim);
    double norm = 0;
    for (auto& x : v) {
        x = normal(rng);
        norm += static_cast<double>(x) * x;
    }
    for (auto& x : v) x = static_cast<float>(x / std::sqrt(norm));
    return v;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, so the caller's values keep their order. Needs at least one value. An odd
// count gives the middle one, the eighth of 15; an even count gives the mean of the middle two, so
// 2, 4, 6, 10 give 5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The in-memory twin of the vector table: position i in `ids`, `rows` and `models`, and the kDim
// floats from i * kDim in `vectors`, describe one item, so all four must grow together. The
// replacements in section (3) write the same vector back, which keeps brute_force() comparable
// with the index afterwards.
struct Corpus {
    std::vector<std::string> ids;
    std::vector<sqlite3_int64> rows;  // each id's row id in the vector table
    std::vector<std::string> models;
    std::vector<float> vectors;  // ids.size() * kDim
};

// Appends rows with the index's own INSERT statement and their lookup entries, in one transaction.
void fill(Corpus& corpus, std::size_t target) {
    auto db = embedding::open_embedding_index();
    if (!db.ok()) {
        std::fprintf(stderr, "%s\n", db.error().c_str());
        std::exit(1);
    }
    sqlite3* c = db->get();
    // One transaction for the whole batch spares a commit for each row.
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_stmt* keep = nullptr;
    sqlite3_prepare_v2(c, "INSERT INTO item_embedding_rows (item_id, row_id) VALUES (?1, ?2)", -1, &keep, nullptr);
    sqlite3_prepare_v2(c,
                       "INSERT INTO item_embeddings (item_id, vector, model, description_hash, changed_at, sha256) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       -1, &st, nullptr);
    const std::string hash(64, 'a'), stamp = "1797000000000-0000-dev_" + std::string(22, 'x');
    // `target` is a total, not an addition: calls with 1,000, 10,000 and 100,000 add 1,000, 9,000
    // and 90,000 rows, and a call at the size already reached adds none.
    while (corpus.ids.size() < target) {
        std::string id = short_id();
        auto v = unit_vector();
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, v.data(), static_cast<int>(v.size() * 4), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, kModel.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, stamp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, hash.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "fill: %s\n", sqlite3_errmsg(c));
            std::exit(1);
        }
        sqlite3_reset(st);
        // Read before the second INSERT runs, since that one can replace the connection's last row
        // id.
        const sqlite3_int64 row = sqlite3_last_insert_rowid(c);
        sqlite3_bind_text(keep, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(keep, 2, row);
        if (sqlite3_step(keep) != SQLITE_DONE) {
            std::fprintf(stderr, "fill: %s\n", sqlite3_errmsg(c));
            std::exit(1);
        }
        sqlite3_reset(keep);
        corpus.rows.push_back(row);
        corpus.ids.push_back(id);
        corpus.models.push_back(kModel);
        corpus.vectors.insert(corpus.vectors.end(), v.begin(), v.end());
    }
    sqlite3_finalize(st);
    sqlite3_finalize(keep);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
}

dispatcher::Answer run(dispatcher::Dispatcher& d, const std::string& name, json args) {
    dispatcher::Call call;
    call.name = name;
    call.arguments = std::move(args);
    return d.call(std::move(call));
}

// Ends the benchmark on a rejected command, so that a failure can't pass as a fast run.
void require(const dispatcher::Answer& a, const char* what) {
    if (a.form == dispatcher::Answer::Form::Rejection) {
        std::fprintf(stderr, "%s failed: %s\n", what, a.rejection.c_str());
        std::exit(1);
    }
}

// The vector goes in as kDim * 4 JSON numbers from 0 to 255, the floats' bytes in memory order.
// The stamp is one higher than the one from fill() and the hashes differ, so the new row is not a
// plain copy of the filled one.
json upsert_args(const Corpus& corpus, std::size_t row) {
    json bytes = json::array();
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&corpus.vectors[row * kDim]);
    for (std::size_t i = 0; i < kDim * 4; ++i) bytes.push_back(raw[i]);
    return {{"embedding",
             {{"itemId", corpus.ids[row]},
              {"model", kModel},
              {"descriptionHash", std::string(64, 'b')},
              {"changedAt", "1797000000001-0000-dev_" + std::string(22, 'x')},
              {"sha256", std::string(64, 'c')},
              {"vector", bytes}}}};
}

// Median time of one upsert command that replaces an existing item's row (items at odd positions).
double time_upserts(dispatcher::Dispatcher& d, const Corpus& corpus, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        // With 1,000 items the draw is 0 to 499, which gives the odd positions 1 to 999.
        // `corpus.rows` isn't updated after an upsert, so these items must stay apart from those
        // of the keyed anchor. Needs at least two items.
        const std::size_t row = (rng() % (corpus.ids.size() / 2)) * 2 + 1;
        json args = upsert_args(corpus, row);
        auto start = Clock::now();
        require(run(d, "upsert_item_embedding", std::move(args)), "upsert_item_embedding");
        times.push_back(ms(Clock::now() - start));
    }
    return median(times);
}

// The keyed anchor: the same replacement (a fresh connection, one transaction, the row deleted and
// inserted again) with the row id already known, so nothing is searched (items at even positions).
double time_keyed_replacements(Corpus& corpus, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        // With 1,000 items this gives the even positions 0 to 998. Only `corpus.rows` learns the
        // new row ids here, not item_embedding_rows, so the upsert command has to keep to the
        // other half.
        const std::size_t row = (rng() % (corpus.ids.size() / 2)) * 2;
        const std::string hash(64, 'b'), stamp = "1797000000001-0000-dev_" + std::string(22, 'x');
        // Opening the connection and the COMMIT both count towards the time; the hash and stamp
        // texts are made before it.
        auto start = Clock::now();
        auto db = embedding::open_embedding_index();
        if (!db.ok()) {
            std::fprintf(stderr, "%s\n", db.error().c_str());
            std::exit(1);
        }
        sqlite3* c = db->get();
        sqlite3_exec(c, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
        sqlite3_stmt* remove = nullptr;
        sqlite3_prepare_v2(c, "DELETE FROM item_embeddings WHERE rowid = ?1", -1, &remove, nullptr);
        sqlite3_bind_int64(remove, 1, corpus.rows[row]);
        // `ok` carries through the steps: after a failed DELETE the INSERT isn't run, and after a
        // failed INSERT there is no COMMIT.
        bool ok = sqlite3_step(remove) == SQLITE_DONE;
        sqlite3_finalize(remove);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(c,
                           "INSERT INTO item_embeddings (item_id, vector, model, description_hash, changed_at, sha256) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, corpus.ids[row].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, &corpus.vectors[row * kDim], static_cast<int>(kDim * 4), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, kModel.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, stamp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, hash.c_str(), -1, SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_finalize(insert);
        // The new row can have another id; without this, a second draw of the same item would
        // delete by the old one.
        corpus.rows[row] = sqlite3_last_insert_rowid(c);
        ok = ok && sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        times.push_back(ms(Clock::now() - start));
        if (!ok) {
            std::fprintf(stderr, "keyed replacement: %s\n", sqlite3_errmsg(c));
            std::exit(1);
        }
    }
    return median(times);
}

struct Hit {
    float distance;
    std::size_t row;
};

// The plain scan: cosine distance to every vector of the model, the 60 nearest kept.
std::vector<Hit> brute_force(const Corpus& corpus, const std::vector<float>& q, const std::string& model,
                             std::size_t k) {
    std::vector<Hit> hits;
    hits.reserve(corpus.ids.size());
    float qq = 0;
    for (std::size_t i = 0; i < kDim; ++i) qq += q[i] * q[i];
    for (std::size_t row = 0; row < corpus.ids.size(); ++row) {
        // fill() gives every item the same model, so no row is dropped here. The comparison is
        // still part of the measured work, as the scan's side of the command's model argument.
        if (corpus.models[row] != model) continue;
        const float* v = &corpus.vectors[row * kDim];
        float dot = 0, vv = 0;
        for (std::size_t i = 0; i < kDim; ++i) {
            dot += q[i] * v[i];
            vv += v[i] * v[i];
        }
        // 0 for the same direction, 1 at right angles, 2 for opposite ones. Dividing by both
        // lengths makes this hold for vectors of other than unit length, though not for a zero
        // vector.
        hits.push_back({1.0f - dot / (std::sqrt(qq) * std::sqrt(vv)), row});
    }
    // With fewer hits than `k` the middle iterator below would pass the end, so `k` is cut to
    // their number.
    k = std::min(k, hits.size());
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(k), hits.end(),
                      [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    hits.resize(k);
    return hits;
}

// Creates and fills a table of 25 columns (id and c1 to c24) through one transaction command, then
// times the SELECT 21 times. The answer's shape is checked on each run, so a short answer can't
// count as a fast one.
void library_query(dispatcher::Dispatcher& d) {
    std::string columns = "id TEXT PRIMARY KEY";
    for (int c = 1; c < 25; ++c) columns += ", c" + std::to_string(c);
    // Each statement is a pair of SQL text and parameter list. CREATE TABLE comes first because
    // the 1,000 inserts need the table, which makes 1,001 statements in one transaction.
    json statements = json::array({json::array({"CREATE TABLE items (" + columns + ")", json::array()})});
    std::string placeholders = "?";
    for (int c = 1; c < 25; ++c) placeholders += ", ?";
    const std::string insert = "INSERT INTO items VALUES (" + placeholders + ")";
    for (int row = 0; row < 1000; ++row) {
        json params = json::array({short_id()});
        for (int c = 1; c < 25; ++c) {
            // The remainder picks the kind of value: c5, c10, c15 and c20 hold integers, and the
            // other four kinds fill five columns each.
            switch (c % 5) {
            case 0: params.push_back(static_cast<std::int64_t>(1797000000000 + row)); break;
            case 1: params.push_back("Title of a saved page number " + std::to_string(row)); break;
            case 2: params.push_back(R"({"kind":"link","url":"https://example.com/articles/)" + std::to_string(row) +
                                     R"(","text":")" + std::string(600, 'w') + "\"}");
                break;
            case 3: params.push_back(row % 3 == 0 ? json(nullptr) : json(0.25 * row)); break;
            default: params.push_back(json::array({"tag-one", "tag-two"}).dump()); break;
            }
        }
        statements.push_back(json::array({insert, params}));
    }
    require(run(d, "execute_library_transaction", {{"statements", statements}}), "execute_library_transaction");
    // c5 holds 1797000000000 + row, different in each row, so the sort has no ties and row 999
    // comes first.
    json args = {{"statement", json::array({"SELECT * FROM items ORDER BY c5 DESC LIMIT 1000", json::array()})}};
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int r = 0; r < 21; ++r) {
        auto start = Clock::now();
        // `args` is copied for each call because the next run needs it again; the copy is part of
        // the timed span.
        auto a = run(d, "query_library_database", args);
        times.push_back(ms(Clock::now() - start));
        require(a, "query_library_database");
        if (a.value.size() != 1000 || a.value[0].size() != 25) {
            std::fprintf(stderr, "query_library_database: unexpected shape\n");
            std::exit(1);
        }
        bytes = a.value.dump().size();
    }
    std::printf("(4) query_library_database, 1,000 rows x 25 columns (%.1f KB of JSON): median %.2f ms (min %.2f, max %.2f, 21 runs)\n",
                bytes / 1024.0, median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
}

}  // namespace

// Section (3) runs first because it grows the corpus step by step; (1) and (2) then use the full
// 100,000 rows, and (4) a table of its own. A missed goal is printed but doesn't change the exit
// code.
int main() {
    std::string home = (fs::temp_directory_path() / "quarn-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    // Set before ManagedState and the dispatcher exist, so that paths taken from these variables
    // lead into the temporary folder and not to the user's own data.
    setenv("HOME", home.c_str(), 1);
    for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) setenv(v, home.c_str(), 1);

    ManagedState state;
    dispatcher::Dispatcher d(nullptr, &state);
    require(run(d, "initialize_item_embedding_index", json::object()), "initialize_item_embedding_index");
    std::printf("SQLite %s, model id \"%s\", 22-character base-58 item ids, unit float32 vectors of %zu values\n",
                sqlite3_libversion(), kModel.c_str(), kDim);
    std::printf("Transport: none; every command is called on the dispatcher in this process\n");
    std::printf("Left as fixed: nearest_item_embeddings reads each match's model id from the vector table (the\n"
                "fixed statement and model id)\n\n");

    // (3) upsert at three sizes, each beside the keyed anchor.
    Corpus corpus;
    std::printf("(3) upsert_item_embedding, one command each (replacing an existing item's row), median of 15,\n"
                "    beside the keyed anchor (the row id already known), median of 15:\n");
    double ratio_at_largest = 0;
    for (std::size_t rows : {1000u, 10000u, 100000u}) {
        fill(corpus, rows);
        // The results of these two runs of each kind are dropped, so first-use costs weigh less on
        // the 15 that count.
        time_upserts(d, corpus, 2);  // warm
        time_keyed_replacements(corpus, 2);
        const double upsert = time_upserts(d, corpus, 15);
        const double anchor = time_keyed_replacements(corpus, 15);
        // Overwritten at each size, so the value left after the loop belongs to 100,000 rows, the
        // size the goal is checked at. An upsert of 3 ms beside an anchor of 2 ms gives 1.50.
        ratio_at_largest = upsert / anchor;
        std::printf("    %7zu rows: upsert %7.2f ms, keyed anchor %7.2f ms, ratio %.2f\n", rows, upsert, anchor,
                    upsert / anchor);
    }
    std::printf("    ratio at 100,000 rows: %.2f  (goal: at most 2.00) -> %s\n\n", ratio_at_largest,
                ratio_at_largest <= 2.0 ? "met" : "MISSED");

    // (1) and (2) at 100,000 rows.
    fill(corpus, 100000);
    std::uintmax_t file_bytes = fs::file_size(fs::path(home) / "Quarn/.local/embedding.sqlite");
    const int kQueries = 21;
    std::vector<std::vector<float>> queries;
    for (int i = 0; i < kQueries; ++i) queries.push_back(unit_vector());

    std::vector<double> native_times, brute_times;
    std::size_t agreeing = 0, compared = 0;
    for (int warm = 0; warm < 2; ++warm)
        require(run(d, "nearest_item_embeddings", {{"queryVector", queries[0]}, {"model", kModel}, {"limit", 60}}),
                "nearest_item_embeddings");
    for (const auto& q : queries) {
        json args = {{"queryVector", q}, {"model", kModel}, {"limit", 60}};
        auto start = Clock::now();
        auto a = run(d, "nearest_item_embeddings", std::move(args));
        native_times.push_back(ms(Clock::now() - start));
        require(a, "nearest_item_embeddings");

        start = Clock::now();
        auto hits = brute_force(corpus, q, kModel, 60);
        brute_times.push_back(ms(Clock::now() - start));

        // Compares rank by rank up to the end of the shorter answer. With 60 items from both sides
        // for 21 queries, `compared` ends at 1,260; two neighbours in swapped order count as two
        // mismatches.
        for (std::size_t i = 0; i < hits.size() && i < a.value.size(); ++i, ++compared)
            if (a.value[i]["itemId"] == corpus.ids[hits[i].row]) ++agreeing;
    }
    const double native = median(native_times), brute = median(brute_times);
    std::printf("(1) nearest_item_embeddings, limit 60, 100,000 rows (%.0f MB file), through the dispatcher:\n"
                "    median %.2f ms (min %.2f, max %.2f, %d queries)\n",
                file_bytes / 1e6, native, *std::min_element(native_times.begin(), native_times.end()),
                *std::max_element(native_times.begin(), native_times.end()), kQueries);
    std::printf("(2) brute-force cosine scan in memory (one thread, float32, -O2, model filter):\n"
                "    median %.2f ms (min %.2f, max %.2f)\n",
                brute, *std::min_element(brute_times.begin(), brute_times.end()),
                *std::max_element(brute_times.begin(), brute_times.end()));
    std::printf("    ratio (1)/(2): %.2f  (goal: at most 3.00) -> %s\n", native / brute, native / brute <= 3.0 ? "met" : "MISSED");
    std::printf("    ratio of the fastest runs: %.2f\n", *std::min_element(native_times.begin(), native_times.end()) /
                                                          *std::min_element(brute_times.begin(), brute_times.end()));
    std::printf("    same item at the same rank in both answers: %zu of %zu\n\n", agreeing, compared);

    library_query(d);

    // With an error code remove_all reports a failure here instead of throwing, so a folder that
    // can't be removed doesn't fail a finished run.
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
