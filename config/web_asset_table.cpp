/*
 * Answers a request path with a decompressed file out of one read-only blob. get() takes an entry
 * from lookup(), which tries several keys through find(), and read() decodes that entry's stream;
 * the key and the first 16 decoded bytes then decide the content type. The table only views the
 * blob and the entries, so both must outlive it.
 */
#include "config/web_asset_table.h"

#include <algorithm>
#include <cstring>

#include <brotli/decode.h>

#include "config/asset_scope.h"

namespace quarn::web_assets {

WebAssetTable::WebAssetTable(std::span<const std::uint8_t> blob, std::span<const Entry> entries,
                             std::vector<std::string> script_hashes)
    : blob_(blob), entries_(entries), script_hashes_(std::move(script_hashes)) {}

const Entry* WebAssetTable::find(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, std::string_view k) { return std::string_view(e.key) < k; });
    // lower_bound gives the first key not below the wanted one, so "/b" can land on "/b.html";
    // only an equal key counts.
    if (it == entries_.end() || std::string_view(it->key) != key) return nullptr;
    return &*it;
}

const Entry* WebAssetTable::lookup(std::string_view request_path) const {
    std::string key(request_path);
    // "" becomes "/" here and so ends at "/index.html".
    if (key.empty() || key.front() != '/') key.insert(key.begin(), '/');
    if (const Entry* e = find(key)) return e;
    if (const Entry* e = find(key + ".html")) return e;
    std::string folder = key.back() == '/' ? key + "index.html" : key + "/index.html";
    if (const Entry* e = find(folder)) return e;
    return find("/index.html");
}

Result<std::string> WebAssetTable::read(const Entry& entry) const {
    if (entry.offset + entry.size > blob_.size()) return error("The page's file is damaged.");
    std::string out(entry.original_size, '\0');
    // Goes in as the room in `out` and comes back as the bytes written, so a stream shorter than
    // the recorded size is refused too.
    std::size_t decoded = out.size();
    auto status = BrotliDecoderDecompress(entry.size, blob_.data() + entry.offset, &decoded,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != out.size()) return error("The page's file is damaged.");
    return out;
}

Result<Asset> WebAssetTable::get(std::string_view request_path) const {
    const Entry* e = lookup(request_path);
    // Reached only when the table lacks "/index.html" as well.
    if (!e) return error("The page isn't part of Quarn.");
    auto bytes = read(*e);
    if (!bytes) return Error{bytes.error()};
    Asset a;
    a.key = e->key;
    a.content_type = asset_scope::content_type(a.key, std::string_view(*bytes).substr(0, 16));
    a.html = a.content_type.rfind("text/html", 0) == 0;
    a.bytes = std::move(*bytes);
    return a;
}

}  // namespace quarn::web_assets
