#pragma once
// The web asset table: every file of the built web application as one brotli stream,
// stored in the executable's read-only data, looked up by its key ("/index.html").
// Each request decompresses only its own entry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quarn::web_assets {

struct Entry {
    const char* key;               // "/assets/main-CuF8uzT_.js": leading "/", forward slashes
    std::uint64_t offset;          // of the brotli stream in the blob
    std::uint64_t size;            // of the brotli stream
    std::uint64_t original_size;   // of the file
};

struct Asset {
    std::string key;               // the key that was found
    std::string bytes;             // the file's bytes
    std::string content_type;
    bool html = false;             // HTML pages get the content-security policy
};

class WebAssetTable {
public:
    // `entries` sorted by key (byte order); identical files may share one stream.
    WebAssetTable(std::span<const std::uint8_t> blob, std::span<const Entry> entries,
                  std::vector<std::string> script_hashes);

    // The entry of exactly this key.
    const Entry* find(std::string_view key) const;

    // The entry a request path is answered with: the key, the key with ".html", the key
    // with "/index.html", and finally the main page "/index.html".
    const Entry* lookup(std::string_view request_path) const;

    // The entry's file bytes.
    Result<std::string> read(const Entry& entry) const;

    // `lookup` then `read`, with the content type.
    Result<Asset> get(std::string_view request_path) const;

    // "'sha256-<Base64>'" of every ".js" and ".mjs" file, for "script-src".
    const std::vector<std::string>& script_hashes() const { return script_hashes_; }

    std::size_t size() const { return entries_.size(); }

private:
    std::span<const std::uint8_t> blob_;
    std::span<const Entry> entries_;
    std::vector<std::string> script_hashes_;
};

// The table built into this executable (generated at build time; only the application
// links it).
const WebAssetTable& embedded();

}  // namespace quarn::web_assets
