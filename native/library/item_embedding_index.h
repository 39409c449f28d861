#pragma once
// The embedding index: one sqlite-vec table of item vectors in `.local/embedding.sqlite`,
// searched by cosine distance. Every statement is fixed here; pages send no SQL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include <sqlite3.h>

#include "core/result.h"
#include "library/sqlite_handles.h"

namespace quarn::item_embedding_index {



inline constexpr std::size_t kDimensions = 512;
inline constexpr std::size_t kVectorBytes = kDimensions * 4;
inline constexpr std::size_t kMaxNeighbours = 200;

// One item's embedding as the page sends it; `vector` holds the raw little-endian float32 bytes.
struct StoredItemEmbedding {
    std::string item_id;
    std::string model;
    std::string description_hash;
    std::string changed_at;
    std::string sha256;
    std::vector<std::uint8_t> vector;
};

struct ItemEmbeddingMetadata {
    std::string item_id;
    std::string model;
    std::string description_hash;
    std::string changed_at;
    std::string sha256;
};

struct ItemEmbeddingMatch {
    std::string item_id;
    double confidence = 0;
};

void to_json(json& out, const ItemEmbeddingMetadata& m);
void to_json(json& out, const ItemEmbeddingMatch& m);

// The command layer's shape check of a StoredItemEmbedding (object, or array of the six
// values in order; every byte of `vector` an integer from 0 to 255), and its reader.
bool is_stored_item_embedding(const json& value);
StoredItemEmbedding read_stored_item_embedding(const json& value);

// Registers sqlite-vec with SQLite for every connection opened afterwards; decided once per process.
bool register_sqlite_vec();

// Opens and prepares `embedding.sqlite`: sqlite-vec registered, the folder, the vector table
// and the move of rows from the older table.
Result<sqlite::Connection> open_embedding_index();
Status create_item_embedding_table(sqlite3* db);
Status migrate_legacy_embeddings(sqlite3* db);
// Creates the item id to row id lookup from the vector table when it is missing.
Status ensure_row_lookup(sqlite3* db);
Status save_embedding(sqlite3* db, const StoredItemEmbedding& embedding);
Result<std::vector<ItemEmbeddingMatch>> nearest_embeddings(sqlite3* db, const std::vector<float>& query,
                                                          const std::string& model, std::uint64_t limit);

// "Embedding index: " followed by the database's text.
std::string format_database_error(const std::string& message);
std::string format_database_error(sqlite3* db);

// The query vector as sqlite-vec reads it: shortest float32 forms, null for values that aren't finite.
std::string vector_json(const std::vector<float>& values);

// The five commands.
Status initialize_item_embedding_index();
Result<std::vector<ItemEmbeddingMetadata>> read_item_embedding_metadata();
Status upsert_item_embedding(const StoredItemEmbedding& embedding);
Status remove_item_embeddings(const std::vector<std::string>& item_ids);
Result<std::vector<ItemEmbeddingMatch>> nearest_item_embeddings(const std::vector<float>& query,
                                                               const std::string& model, std::uint64_t limit);

}  // namespace quarn::item_embedding_index
