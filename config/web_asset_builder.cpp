#include "config/web_asset_builder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <brotli/encode.h>
#include <openssl/evp.h>

namespace quarn::web_asset_builder {

namespace fs = std::filesystem;

namespace {

std::string base64(const unsigned char* data, std::size_t n) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < n; i += 3) {
        unsigned v = data[i] << 16 | (i + 1 < n ? data[i + 1] << 8 : 0) | (i + 2 < n ? data[i + 2] : 0);
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += i + 1 < n ? abc[v >> 6 & 63] : '=';
        out += i + 2 < n ? abc[v & 63] : '=';
    }
    return out;
}

bool is_script(std::string_view key) {
    auto ends = [&](std::string_view s) { return key.size() >= s.size() && key.substr(key.size() - s.size()) == s; };
    return ends(".js") || ends(".mjs");
}

bool is_text(std::string_view key) {
    for (std::string_view ext : {".js", ".mjs", ".css", ".html", ".json", ".svg", ".txt", ".map", ".xml", ".md"})
        if (key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext) return true;
    return false;
}

Result<std::string> compress(std::string_view bytes, int quality, bool text) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
    std::size_t n = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                               bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &n,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        return error("Brotli couldn't compress a web asset.");
    out.resize(n);
    return out;
}

Result<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return error("Couldn't read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string c_string(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (std::isalnum(c) || std::strchr("/._-~+@ ", c)) out += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

// An unchanged file keeps its content but is marked new, so the build sees it as made.
Status write_if_changed(const fs::path& p, const std::string& content) {
    if (auto old = read_file(p); old && *old == content) {
        std::error_code ec;
        fs::last_write_time(p, fs::file_time_type::clock::now(), ec);
        return {};
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) return error("Couldn't write " + p.string());
    return {};
}

}  // namespace

std::string script_hash(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    return "'sha256-" + base64(digest, len) + "'";
}

Result<BuiltTable> build(const fs::path& folder, int quality) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return error("The built web application is missing: " + folder.string());
    std::vector<std::pair<std::string, fs::path>> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        files.emplace_back("/" + fs::relative(it->path(), folder).generic_string(), it->path());
    }
    if (ec) return error("Couldn't walk " + folder.string());
    std::sort(files.begin(), files.end());

    // Read and hash every file, then compress each distinct content once, in parallel.
    struct File {
        std::string key, bytes, digest;
        std::size_t stream = 0;  // index into `streams`
    };
    std::vector<File> all;
    std::map<std::string, std::size_t> by_content;  // digest -> stream index
    std::vector<const File*> streams;
    for (const auto& [key, path] : files) {
        auto bytes = read_file(path);
        if (!bytes) return Error{bytes.error()};
        all.push_back({key, std::move(*bytes), "", 0});
        all.back().digest = script_hash(all.back().bytes);
    }
    for (auto& f : all) {
        auto [it, fresh] = by_content.emplace(f.digest, streams.size());
        if (fresh) streams.push_back(&f);
        f.stream = it->second;
    }
    std::vector<std::string> packed(streams.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (std::size_t i; (i = next++) < streams.size();) {
            auto p = compress(streams[i]->bytes, quality, is_text(streams[i]->key));
            if (!p) failed = true;
            else packed[i] = std::move(*p);
        }
    };
    std::vector<std::thread> workers;
    const unsigned n = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < n; ++t) workers.emplace_back(work);
    for (auto& w : workers) w.join();
    if (failed) return error("Brotli couldn't compress a web asset.");

    BuiltTable table;
    std::vector<std::uint64_t> offsets(streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        offsets[i] = table.blob.size();
        table.blob += packed[i];
    }
    for (const auto& f : all) {
        table.entries.push_back({f.key, offsets[f.stream], packed[f.stream].size(), f.bytes.size()});
        if (is_script(f.key)) table.script_hashes.push_back(f.digest);
    }
    return table;
}

std::string index_source(const BuiltTable& table) {
    std::ostringstream s;
    s << "// Generated by quarn-web-assets from the built web application. Do not edit.\n"
      << "#include \"config/web_asset_table.h\"\n\n"
      << "extern \"C\" const unsigned char quarn_web_assets_start[];\n"
      << "extern \"C\" const unsigned char quarn_web_assets_end[];\n\n"
      << "namespace {\n\nconst quarn::web_assets::Entry kEntries[] = {\n";
    for (const auto& e : table.entries)
        s << "    {" << c_string(e.key) << ", " << e.offset << "u, " << e.size << "u, " << e.original_size << "u},\n";
    if (table.entries.empty()) s << "    {\"\", 0u, 0u, 0u},\n";
    s << "};\n\nconst char* const kScriptHashes[] = {\n";
    for (const auto& h : table.script_hashes) s << "    " << c_string(h) << ",\n";
    s << "    nullptr,\n};\n\n}  // namespace\n\n"
      << "const quarn::web_assets::WebAssetTable& quarn::web_assets::embedded() {\n"
      << "    static const WebAssetTable table = [] {\n"
      << "        std::vector<std::string> hashes;\n"
      << "        for (const char* const* h = kScriptHashes; *h; ++h) hashes.emplace_back(*h);\n"
      << "        return WebAssetTable({quarn_web_assets_start, static_cast<std::size_t>(quarn_web_assets_end - "
         "quarn_web_assets_start)},\n"
      << "                             {kEntries, " << table.entries.size() << "u}, std::move(hashes));\n"
      << "    }();\n    return table;\n}\n";
    return s.str();
}

std::string blob_assembly(const fs::path& blob_file) {
    std::string path = blob_file.string();
    std::string escaped;
    for (char c : path) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return "/* Generated by quarn-web-assets. Do not edit. */\n"
           "    .section .rodata.quarn_web_assets,\"a\",@progbits\n"
           "    .balign 16\n"
           "    .globl quarn_web_assets_start\n"
           "    .type quarn_web_assets_start, @object\n"
           "quarn_web_assets_start:\n"
           "    .incbin \"" + escaped + "\"\n"
           "    .globl quarn_web_assets_end\n"
           "quarn_web_assets_end:\n"
           "    .byte 0\n"
           "    .section .note.GNU-stack,\"\",@progbits\n";
}

Status write(const BuiltTable& table, const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (auto s = write_if_changed(out / "web_assets.bin", table.blob); !s) return s;
    if (auto s = write_if_changed(out / "web_assets_index.cpp", index_source(table)); !s) return s;
    return write_if_changed(out / "web_assets_blob.S", blob_assembly(fs::absolute(out / "web_assets.bin")));
}

}  // namespace quarn::web_asset_builder
