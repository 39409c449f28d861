#pragma once
// Build step of the web asset table: walks the built web application folder, compresses
// every file into one brotli stream (identical files share one), hashes the scripts and
// writes the blob, its index source and the assembler file that embeds the blob.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quarn::web_asset_builder {

struct BuiltEntry {
    std::string key;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t original_size = 0;
};

struct BuiltTable {
    std::string blob;
    std::vector<BuiltEntry> entries;          // sorted by key
    std::vector<std::string> script_hashes;   // in key order
};

Result<BuiltTable> build(const std::filesystem::path& folder, int quality = 9);

// "'sha256-" + standard Base64 of the SHA-256 digest + "'".
std::string script_hash(std::string_view bytes);

// C++ source defining `web_assets::embedded()` over the blob symbols.
std::string index_source(const BuiltTable& table);

// Assembler source that places the blob file in read-only data.
std::string blob_assembly(const std::filesystem::path& blob_file);

// Writes <out>/web_assets.bin, <out>/web_assets_index.cpp and <out>/web_assets_blob.S,
// leaving files whose content is unchanged untouched.
Status write(const BuiltTable& table, const std::filesystem::path& out);

}  // namespace quarn::web_asset_builder
