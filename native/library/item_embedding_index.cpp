/*
 * Keeps item embeddings in a SQLite database under the library folder and finds the ones nearest
 * to a query vector. The entry points that take no connection open their own through
 * open_embedding_index, which registers the vector extension, then creates the table, moves legacy
 * rows and builds the row lookup, in that order. Saving and removing run in one transaction, so
 * the vector table and its lookup change together. Errors come back as text in a Status or Result.
 */
#include "library/item_embedding_index.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

#include "library/library_files.h"

namespace quarn::item_embedding_index {

namespace fs = std::filesystem;

namespace {

// How long SQLite keeps retrying when another connection holds a lock before a statement fails as
// busy.
constexpr int kBusyTimeoutMs = 5000;

// In vec0, columns marked with + are merely stored beside the row, while plain ones such as model
// can filter a nearest-neighbour query, which kNearest depends on.
const char* const kCreateTable =
    "CREATE VIRTUAL TABLE IF NOT EXISTS item_embeddings USING vec0(item_id TEXT, vector FLOAT[512] "
    "distance_metric=cosine, model TEXT, +description_hash TEXT, +changed_at TEXT, +sha256 TEXT);";
static_assert(kDimensions == 512, "the dimension is written into the table statement");

const char* const kLegacyExists =
    "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'embeddings')";
// Clearing the target first keeps rows already there from being doubled. The length test keeps
// vectors of 512 four-byte floats (512 × 4 = 2048 bytes); rows of another length are lost with the
// old table. The lookup is dropped because the inserted rows have new row ids, so
// ensure_row_lookup must run afterwards.
const char* const kLegacyMove =
    "DELETE FROM item_embeddings; INSERT INTO item_embeddings (item_id, vector, model, description_hash, "
    "changed_at, sha256) SELECT item_id, vector, model, description_hash, changed_at, sha256 FROM embeddings "
    "WHERE length(vector) = 2048; DROP TABLE embeddings; DROP TABLE IF EXISTS item_embedding_rows;";
const char* const kDeleteItem = "DELETE FROM item_embeddings WHERE item_id = ?1";

// The vector table answers `item_id = ?` by reading every row's metadata; this lookup
// finds an item's row id in one index step instead. It changes in the same transaction
// as the vector table and is rebuilt from it when missing; the rebuild can run twice
// (two first calls at once) and leaves the same rows.
const char* const kRowsExist =
    "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'item_embedding_rows')";
// Also removes duplicates. Rows are read in row id order and a later one replaces an earlier one,
// so an item stored in rows 3 and 8 ends up in the lookup with 8, and the final DELETE removes row
// 3.
const char* const kRowsRebuild =
    "CREATE TABLE IF NOT EXISTS item_embedding_rows (item_id TEXT PRIMARY KEY NOT NULL, row_id INTEGER NOT NULL) "
    "WITHOUT ROWID; "
    "INSERT OR REPLACE INTO item_embedding_rows (item_id, row_id) SELECT item_id, rowid FROM item_embeddings "
    "ORDER BY rowid; "
    "DELETE FROM item_embeddings WHERE rowid NOT IN (SELECT row_id FROM item_embedding_rows);";
const char* const kRowOf = "SELECT row_id FROM item_embedding_rows WHERE item_id = ?1";
const char* const kDeleteRow = "DELETE FROM item_embeddings WHERE rowid = ?1";
const char* const kKeepRow = "INSERT OR REPLACE INTO item_embedding_rows (item_id, row_id) VALUES (?1, ?2)";
const char* const kForgetRow = "DELETE FROM item_embedding_rows WHERE item_id = ?1";
const char* const kInsertItem =
    "INSERT INTO item_embeddings (item_id, vector, model, description_hash, changed_at, sha256) VALUES (?1, ?2, "
    "?3, ?4, ?5, ?6)";
// read_item_embedding_metadata fills its entries by position, so this column order has to match
// the field order there.
const char* const kReadMetadata = "SELECT item_id, model, description_hash, changed_at, sha256 FROM item_embeddings";
// Cosine distance runs from 0 to 2, so confidence runs from 1 down to -1: a distance of 0.2 gives
// 0.8. The nearest rows come first.
const char* const kNearest =
    "SELECT item_id, 1.0 - distance AS confidence FROM item_embeddings WHERE vector MATCH ?1 AND k = ?2 AND model "
    "= ?3 ORDER BY distance";

// A nearest-neighbour query reads every vector chunk, each a 2 MiB blob: 64 KiB pages
// make it 32 overflow pages instead of 512 and cut the reads by as much. The page size
// takes effect when the file is created. (A memory map is slower here: every call opens
// a new connection and pays the page faults of mapping the whole file again.)
const char* const kPageSize = "PRAGMA page_size = 65536";

// Compares whole path components rather than characters, so /a/bc is not within /a/b. A path
// counts as within itself.
bool is_within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// vec0.so lies beside the running executable; executables elsewhere inside the build
// tree (tests, tools) take the build folder's copy.
std::vector<fs::path> sqlite_vec_candidates() {
    std::vector<fs::path> out;
    std::error_code ec;
    // The link leads to the running binary itself, whatever the working directory is. If it can't
    // be read there are no candidates, and loading the extension fails.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return out;
    fs::path folder = exe.parent_path();
    out.push_back(folder / "vec0.so");
#ifdef QUARN_BUILD_DIR
    fs::path build = fs::weakly_canonical(fs::path(QUARN_BUILD_DIR), ec);
    // The inequality avoids listing the same file twice when the executable lies directly in the
    // build folder.
    if (!ec && folder != build && is_within(folder, build)) out.push_back(build / "vec0.so");
#endif
    return out;
}

// Tries the candidates in order, passing over a file that won't load or lacks the entry point. The
// first one with the entry point decides the result, even if SQLite then refuses it. That library
// stays open because SQLite calls into it for later connections.
bool load_sqlite_vec() {
    for (const auto& path : sqlite_vec_candidates()) {
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) continue;
        void* init = dlsym(library, "sqlite3_vec_init");
        if (!init) {
            dlclose(library);
            continue;
        }
        // SQLite runs the registered function on connections opened from now on, not on those
        // already open, so this must come before the database is opened.
        return sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(init)) == SQLITE_OK;
    }
    return false;
}

// Compiles just the first statement of the text; scripts with several statements, such as
// kLegacyMove, go through exec instead. Tables the statement names must already exist.
Result<sqlite::Statement> prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return error(format_database_error(db));
    }
    return sqlite::Statement(raw);
}

// SQLite copies the text, so the string need not outlive the call. Passing the length keeps any
// embedded zero bytes.
bool bind_text(sqlite3_stmt* st, int index, const std::string& text) {
    return sqlite3_bind_text64(st, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

// Runs a statement that yields no rows.
Status step_done(sqlite3* db, sqlite3_stmt* st) {
    // The reset lets the same statement be bound and run again for the next item; SQLite refuses
    // new bindings on a statement that is still mid-run. On failure the message is taken first.
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return error(format_database_error(db));
    sqlite3_reset(st);
    return {};
}

Status exec(sqlite3* db, const char* sql) {
    if (!sqlite::exec(db, sql)) return error(format_database_error(db));
    return {};
}

// Runs `body` inside one deferred transaction; a failure rolls back and keeps its own text.
template <typename Body>
Status in_transaction(sqlite3* db, Body body) {
    // Calls can't be nested, because SQLite refuses a BEGIN inside an open transaction.
    Status done = exec(db, "BEGIN DEFERRED");
    if (done.ok()) done = body();
    if (done.ok()) done = exec(db, "COMMIT");
    // Reached on success as well, when COMMIT has already ended the transaction. It matters after
    // a failed body and after a COMMIT that failed as busy, which leaves the transaction open.
    sqlite::rollback_if_open(db);
    return done;
}

// Unsigned and signed integers are tested separately so that a large unsigned value is not read as
// a negative one. Floating-point numbers are refused, even 7.0.
bool is_byte(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= 255;
    if (v.is_number_integer()) return v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255;
    return false;
}

// An empty list passes; the vector's length is checked later, in save_embedding.
bool is_byte_list(const json& v) {
    if (!v.is_array()) return false;
    return std::all_of(v.begin(), v.end(), is_byte);
}

// The statements that replace or remove one item's vector, prepared once per transaction.
struct RowStatements {
    sqlite::Statement row_of, delete_row, delete_item, keep_row, forget_row;
};

// The table of pairs points into the result, so the loop fills its members in place. Both tables
// must exist by now, which open_embedding_index sees to.
Result<RowStatements> prepare_row_statements(sqlite3* db) {
    RowStatements out;
    std::pair<sqlite::Statement*, const char*> all[] = {{&out.row_of, kRowOf},
                                                        {&out.delete_row, kDeleteRow},
                                                        {&out.delete_item, kDeleteItem},
                                                        {&out.keep_row, kKeepRow},
                                                        {&out.forget_row, kForgetRow}};
    for (auto& [statement, sql] : all) {
        auto prepared = prepare(db, sql);
        if (!prepared.ok()) return error(prepared.error());
        *statement = std::move(prepared.value());
    }
    return out;
}

// Removes the item's vector row found through the lookup, and its lookup entry. An entry
// whose row is gone (the vector table changed without the lookup) falls back to the
// search by item id.
Status remove_item_row(sqlite3* db, RowStatements& s, const std::string& item_id) {
    sqlite3_stmt* row_of = s.row_of.get();
    if (!bind_text(row_of, 1, item_id)) return error(format_database_error(db));
    int rc = sqlite3_step(row_of);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return error(format_database_error(db));
    const bool known = rc == SQLITE_ROW;
    const sqlite3_int64 row = known ? sqlite3_column_int64(row_of, 0) : 0;
    // The row id is copied out before this reset, which ends the read and makes the statement
    // ready for the next item.
    sqlite3_reset(row_of);
    // An item without a lookup entry counts as having no vector row, so a first save or the
    // removal of an unknown id ends here successfully.
    if (!known) return {};

    if (sqlite3_bind_int64(s.delete_row.get(), 1, row) != SQLITE_OK) return error(format_database_error(db));
    if (auto done = step_done(db, s.delete_row.get()); !done.ok()) return done;
    // The count belongs to the latest change on the connection, so it must be read before another
    // statement modifies rows.
    if (sqlite3_changes(db) == 0) {
        if (!bind_text(s.delete_item.get(), 1, item_id)) return error(format_database_error(db));
        if (auto done = step_done(db, s.delete_item.get()); !done.ok()) return done;
    }
    if (!bind_text(s.forget_row.get(), 1, item_id)) return error(format_database_error(db));
    return step_done(db, s.forget_row.get());
}

// The order is shared with the array form: a key's index here is its position there, and the
// vector follows at index 5.
const char* const kEmbeddingKeys[5] = {"itemId", "model", "descriptionHash", "changedAt", "sha256"};

}  // namespace

void to_json(json& out, const ItemEmbeddingMetadata& m) {
    out = json{{"itemId", m.item_id},
               {"model", m.model},
               {"descriptionHash", m.description_hash},
               {"changedAt", m.changed_at},
               {"sha256", m.sha256}};
}

void to_json(json& out, const ItemEmbeddingMatch& m) { out = json{{"itemId", m.item_id}, {"confidence", m.confidence}}; }

// Accepts two shapes: an array of five strings and a byte list, or an object with the named keys,
// where extra keys are ignored. Call it before read_stored_item_embedding, which doesn't check the
// shape itself.
bool is_stored_item_embedding(const json& value) {
    if (value.is_array()) {
        if (value.size() != 6) return false;
        for (int i = 0; i < 5; ++i)
            if (!value[static_cast<std::size_t>(i)].is_string()) return false;
        return is_byte_list(value[5]);
    }
    if (!value.is_object()) return false;
    for (const char* key : kEmbeddingKeys) {
        auto it = value.find(key);
        if (it == value.end() || !it->is_string()) return false;
    }
    auto vector = value.find("vector");
    return vector != value.end() && is_byte_list(*vector);
}

// Expects a value that passed is_stored_item_embedding. An array is read by position and an object
// by key, through the same index.
StoredItemEmbedding read_stored_item_embedding(const json& value) {
    auto field = [&value](int index) -> const json& {
        return value.is_array() ? value[static_cast<std::size_t>(index)] : value.at(kEmbeddingKeys[index]);
    };
    StoredItemEmbedding e;
    e.item_id = field(0).get<std::string>();
    e.model = field(1).get<std::string>();
    e.description_hash = field(2).get<std::string>();
    e.changed_at = field(3).get<std::string>();
    e.sha256 = field(4).get<std::string>();
    const json& bytes = value.is_array() ? value[5] : value.at("vector");
    e.vector.reserve(bytes.size());
    // The earlier check limits each number to 0 through 255, so the narrowing loses nothing.
    for (const auto& b : bytes) e.vector.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    return e;
}

// The attempt is made once per process and its outcome kept, so after a failure later calls return
// false without trying again.
bool register_sqlite_vec() {
    static const bool registered = load_sqlite_vec();
    return registered;
}

std::string format_database_error(const std::string& message) { return "Embedding index: " + message; }

// Takes the message of the connection's latest call, so use it before anything else runs on that
// connection.
std::string format_database_error(sqlite3* db) { return format_database_error(std::string(sqlite3_errmsg(db))); }

Status create_item_embedding_table(sqlite3* db) { return exec(db, kCreateTable); }

// Needs the new table to exist, since the move inserts into it. Without an old table it does no
// more than one lookup in the schema.
Status migrate_legacy_embeddings(sqlite3* db) {
    auto exists = prepare(db, kLegacyExists);
    if (!exists.ok()) return error(exists.error());
    int rc = sqlite3_step(exists->get());
    if (rc != SQLITE_ROW) return error(format_database_error(db));
    bool found = sqlite3_column_int(exists->get(), 0) != 0;
    // Replacing the statement finalizes it. A query still open on this connection would make the
    // DROP TABLE in the move fail as locked.
    exists = sqlite::Statement();
    if (!found) return {};
    return in_transaction(db, [db] { return exec(db, kLegacyMove); });
}

// Tests whether the lookup exists, not whether it agrees with the vector table; remove_item_row
// copes with entries that point to a missing row.
Status ensure_row_lookup(sqlite3* db) {
    auto exists = prepare(db, kRowsExist);
    if (!exists.ok()) return error(exists.error());
    if (sqlite3_step(exists->get()) != SQLITE_ROW) return error(format_database_error(db));
    bool found = sqlite3_column_int(exists->get(), 0) != 0;
    exists = sqlite::Statement();
    if (found) return {};
    return in_transaction(db, [db] { return exec(db, kRowsRebuild); });
}

Result<sqlite::Connection> open_embedding_index() {
    if (!register_sqlite_vec()) return error("Couldn't register sqlite-vec with SQLite.");
    auto folder = library_files::library_folder();
    if (!folder.ok()) return error(folder.error());
    const fs::path local = folder.value() / ".local";
    std::error_code ec;
    fs::create_directories(local, ec);
    if (ec || !fs::is_directory(local, ec)) return error("Couldn't create the library's embedding index folder.");

    sqlite3* raw = nullptr;
    // Opened without SQLite's own locking, so a connection must not be used by two threads at
    // once.
    int rc = sqlite3_open_v2((local / "embedding.sqlite").c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the result is checked, because a failed open usually still returns a handle
    // that has to be closed. The handle is null when SQLite couldn't allocate it, and the message
    // then comes from the result code.
    sqlite::Connection db(raw);
    if (rc != SQLITE_OK) return error(raw ? format_database_error(raw) : format_database_error(sqlite3_errstr(rc)));
    if (sqlite3_busy_timeout(raw, kBusyTimeoutMs) != SQLITE_OK) return error(format_database_error(raw));
    // The page size must come first: switching to WAL writes the new file, and the size can't be
    // changed in that mode.
    for (const char* pragma : {kPageSize, "PRAGMA journal_mode = WAL"})
        if (auto done = exec(raw, pragma); !done.ok()) return error(done.error());
    // These three steps depend on their order: the move fills the table just created and drops the
    // lookup, and the last step rebuilds the lookup from the final rows.
    if (auto done = create_item_embedding_table(raw); !done.ok()) return error(done.error());
    if (auto done = migrate_legacy_embeddings(raw); !done.ok()) return error(done.error());
    if (auto done = ensure_row_lookup(raw); !done.ok()) return error(done.error());
    return db;
}

Status save_embedding(sqlite3* db, const StoredItemEmbedding& e) {
    if (e.vector.size() != kVectorBytes) return error("An item embedding must contain 512 values.");
    // The old row is deleted and a new one inserted, since item_id is not a unique key in the
    // vector table. If a step fails, the rollback brings the previous embedding back.
    return in_transaction(db, [&]() -> Status {
        auto rows = prepare_row_statements(db);
        if (!rows.ok()) return error(rows.error());
        if (auto done = remove_item_row(db, rows.value(), e.item_id); !done.ok()) return done;

        auto insert = prepare(db, kInsertItem);
        if (!insert.ok()) return error(insert.error());
        sqlite3_stmt* st = insert->get();
        if (!bind_text(st, 1, e.item_id) ||
            sqlite3_bind_blob64(st, 2, e.vector.data(), e.vector.size(), SQLITE_TRANSIENT) != SQLITE_OK ||
            !bind_text(st, 3, e.model) || !bind_text(st, 4, e.description_hash) || !bind_text(st, 5, e.changed_at) ||
            !bind_text(st, 6, e.sha256))
            return error(format_database_error(db));
        if (auto done = step_done(db, st); !done.ok()) return done;

        sqlite3_stmt* keep = rows->keep_row.get();
        // Records the row id the vector table has just assigned, so the next save or removal finds
        // this row through the lookup.
        if (!bind_text(keep, 1, e.item_id) || sqlite3_bind_int64(keep, 2, sqlite3_last_insert_rowid(db)) != SQLITE_OK)
            return error(format_database_error(db));
        return step_done(db, keep);
    });
}

// Writes the query vector as JSON text, which the vector extension accepts in MATCH. For example,
// the values 1, NaN and 0.5 give [1,null,0.5], since JSON has no notation for NaN or infinity.
std::string vector_json(const std::vector<float>& values) {
    std::string out;
    out.reserve(values.size() * 12 + 2);
    out += '[';
    char buffer[32];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        if (!std::isfinite(values[i])) {
            out += "null";
            continue;
        }
        // Produces the shortest text that reads back as the same float, independent of the locale;
        // 32 bytes are enough for that form.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, values[i]);
        out.append(buffer, end);
    }
    out += ']';
    return out;
}

Result<std::vector<ItemEmbeddingMatch>> nearest_embeddings(sqlite3* db, const std::vector<float>& query,
                                                          const std::string& model, std::uint64_t limit) {
    if (query.size() != kDimensions) return error("Semantic search needs 512-value vectors.");
    const std::string vector = vector_json(query);
    // The cap is applied before the cast, so a huge unsigned limit doesn't turn into a negative
    // one.
    const auto k = static_cast<sqlite3_int64>(std::min<std::uint64_t>(limit, kMaxNeighbours));

    auto prepared = prepare(db, kNearest);
    if (!prepared.ok()) return error(prepared.error());
    sqlite3_stmt* st = prepared->get();
    if (!bind_text(st, 1, vector) || sqlite3_bind_int64(st, 2, k) != SQLITE_OK || !bind_text(st, 3, model))
        return error(format_database_error(db));

    std::vector<ItemEmbeddingMatch> matches;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        int size = sqlite3_column_bytes(st, 0);
        matches.push_back({id ? std::string(id, static_cast<std::size_t>(size)) : std::string(),
                           sqlite3_column_double(st, 1)});
    }
    // The loop ends on errors too, so anything but a normal end discards the matches gathered so
    // far instead of returning a partial list.
    if (rc != SQLITE_DONE) return error(format_database_error(db));
    return matches;
}

// Opens the index and closes it again, so that the folder, tables, migration and lookup are in
// place before the first real use.
Status initialize_item_embedding_index() {
    auto db = open_embedding_index();
    if (!db.ok()) return error(db.error());
    return {};
}

Result<std::vector<ItemEmbeddingMetadata>> read_item_embedding_metadata() {
    auto opened = open_embedding_index();
    if (!opened.ok()) return error(opened.error());
    sqlite3* db = opened->get();
    auto prepared = prepare(db, kReadMetadata);
    if (!prepared.ok()) return error(prepared.error());
    sqlite3_stmt* st = prepared->get();

    std::vector<ItemEmbeddingMetadata> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string columns[5];
        for (int i = 0; i < 5; ++i) {
            // Checked before the text is fetched, because fetching would convert a number
            // silently. One NULL or non-text value fails the whole read, with the column named in
            // the error.
            if (sqlite3_column_type(st, i) != SQLITE_TEXT)
                return error(format_database_error(std::string("Invalid column type at index: ") + std::to_string(i) +
                                                   ", name: " + sqlite3_column_name(st, i)));
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            columns[i].assign(text, static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
        }
        rows.push_back({std::move(columns[0]), std::move(columns[1]), std::move(columns[2]), std::move(columns[3]),
                        std::move(columns[4])});
    }
    if (rc != SQLITE_DONE) return error(format_database_error(db));
    return rows;
}

Status upsert_item_embedding(const StoredItemEmbedding& embedding) {
    auto db = open_embedding_index();
    if (!db.ok()) return error(db.error());
    return save_embedding(db->get(), embedding);
}

// An empty list returns before the database is opened or created. Otherwise the ids are removed
// together or not at all; unknown and repeated ids do no harm, as remove_item_row finds no entry
// for them.
Status remove_item_embeddings(const std::vector<std::string>& item_ids) {
    if (item_ids.empty()) return {};
    auto opened = open_embedding_index();
    if (!opened.ok()) return error(opened.error());
    sqlite3* db = opened->get();
    return in_transaction(db, [&]() -> Status {
        auto rows = prepare_row_statements(db);
        if (!rows.ok()) return error(rows.error());
        for (const auto& id : item_ids)
            if (auto done = remove_item_row(db, rows.value(), id); !done.ok()) return done;
        return {};
    });
}

// The checks on the query's size and the limit are left to nearest_embeddings, so a vector of the
// wrong size is reported after the index has been opened.
Result<std::vector<ItemEmbeddingMatch>> nearest_item_embeddings(const std::vector<float>& query,
                                                               const std::string& model, std::uint64_t limit) {
    auto db = open_embedding_index();
    if (!db.ok()) return error(db.error());
    return nearest_embeddings(db->get(), query, model, limit);
}

}  // namespace quarn::item_embedding_index
