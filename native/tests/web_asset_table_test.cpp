/*
 * Builds a small web folder on disk, packs it with web_asset_builder and checks what WebAssetTable
 * gives back. The tests that read a table each make their own Fixture, whose constructor writes
 * the files, builds the blob and its entries, and lays a table over them. The source map stays in
 * the fixture as the expected answer, so the tests compare stored bytes, keys, hashes and content
 * types with what was written. Two tests leave the table aside and check the generated source text
 * and the failure for a missing folder.
 */
#include <gtest/gtest.h>

#include "config/web_asset_builder.h"
#include "config/web_asset_table.h"
#include "test_support.h"

using namespace quarn;
namespace fs = std::filesystem;

namespace {

// A built table over a small web folder, with entries pointing into its own strings.
struct Fixture {
    // Members are destroyed in reverse order, so the table goes before the entries, blob and key
    // strings it was built from. Keep `built` and `entries` declared above `table`.
    test::TempHome home;
    web_asset_builder::BuiltTable built;
    std::vector<web_assets::Entry> entries;
    std::unique_ptr<web_assets::WebAssetTable> table;
    std::map<std::string, std::string> files;

    Fixture() {
        const fs::path dist = home.path() / "dist";
        // The length is given because the literal starts with a zero byte; without it the string
        // would be empty.
        std::string wasm("\0asm\1\0\0\0", 8);
        std::string webp = "RIFF\x10\0\0\0WEBPVP8 " + std::string(200, '\x7f');
        std::string wav = "RIFF\x24\0\0\0WAVEfmt " + std::string(300, '\x01');
        std::string big;
        // 131 is odd, so the values run through all 256 bytes before they repeat, zero bytes
        // included. The largest product, 199999 * 131, still fits an int.
        for (int i = 0; i < 200000; ++i) big += static_cast<char>((i * 131) % 256);
        files = {{"/index.html", "<!doctype html><title>Quarn</title>"},
                 {"/settings.html", "<!doctype html><title>Settings</title>"},
                 {"/assets/main-abc.js", "console.log('main');"},
                 {"/assets/worker-one.js", "self.onmessage = () => {};"},
                 {"/assets/worker-two.js", "self.onmessage = () => {};"},
                 {"/pdfjs/wasm/decoder.wasm", wasm},
                 {"/pdfjs/build/pdf.worker.mjs", "export {};"},
                 {"/ingredient-pictures/basil.webp", webp},
                 {"/sounds/copied.wav", wav},
                 {"/brand/blob.bin", big},
                 {"/docs/index.html", "<!doctype html>docs"}};
        // Dropping the leading slash keeps the path relative. Joining `dist` with "/index.html"
        // would give the absolute path and lose `dist`.
        for (const auto& [key, bytes] : files) test::write_file(dist / key.substr(1), bytes);
        auto b = web_asset_builder::build(dist, 5);
        EXPECT_TRUE(b.ok());
        built = std::move(*b);
        // Each key is a borrowed pointer into a string in `built.entries`, so this runs after the
        // move into `built`, and that vector must not change afterwards.
        for (const auto& e : built.entries) entries.push_back({e.key.c_str(), e.offset, e.size, e.original_size});
        table = std::make_unique<web_assets::WebAssetTable>(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(built.blob.data()), built.blob.size()),
            entries, built.script_hashes);
    }
};

}  // namespace

TEST(WebAssetTable, EveryFileComesBackByteForByte) {
    Fixture f;
    // Equal counts plus a successful find for each source key show that no file is missing and
    // none was added.
    ASSERT_EQ(f.table->size(), f.files.size());
    for (const auto& [key, bytes] : f.files) {
        SCOPED_TRACE(key);
        const auto* e = f.table->find(key);
        ASSERT_NE(e, nullptr);
        auto read = f.table->read(*e);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, bytes);
    }
    EXPECT_EQ(f.table->find("/INDEX.html"), nullptr);  // keys are case-sensitive
}

TEST(WebAssetTable, IdenticalFilesShareOneStream) {
    Fixture f;
    const auto* one = f.table->find("/assets/worker-one.js");
    const auto* two = f.table->find("/assets/worker-two.js");
    ASSERT_TRUE(one && two);
    // The two worker scripts have the same text under different keys. Both keys stay in the table,
    // but they name the same range of the blob.
    EXPECT_EQ(one->offset, two->offset);
    EXPECT_EQ(one->size, two->size);
}

TEST(WebAssetTable, ScriptHashesCoverJsAndMjs) {
    Fixture f;
    // The hash comes with its own single quotes and the sha256- prefix, the form a
    // Content-Security-Policy source takes.
    EXPECT_EQ(web_asset_builder::script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    // The two identical workers are counted separately here, although they share one stream.
    ASSERT_EQ(f.table->script_hashes().size(), 4u);  // three .js and one .mjs, in key order
    EXPECT_EQ(f.table->script_hashes()[0], web_asset_builder::script_hash("console.log('main');"));
    EXPECT_EQ(f.table->script_hashes()[3], web_asset_builder::script_hash("export {};"));
}

TEST(WebAssetTable, LookupOrderAndFallbacks) {
    Fixture f;
    // `find` wants the exact key, while `lookup` accepts request paths. "/settings" gains .html,
    // "/docs" and "/docs/" reach the folder's index, a missing leading slash is tolerated, and an
    // unknown path falls back to the root index.
    const struct {
        const char* request;
        const char* key;
    } cases[] = {
        {"/", "/index.html"},
        {"/settings", "/settings.html"},
        {"/settings.html", "/settings.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/no/such/page", "/index.html"},
        {"assets/main-abc.js", "/assets/main-abc.js"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto* e = f.table->lookup(c.request);
        ASSERT_NE(e, nullptr);
        // Compares the characters, since comparing the key as a pointer would test addresses.
        EXPECT_STREQ(e->key, c.key);
    }
}

TEST(WebAssetTable, ContentTypesAndThePolicyFlag) {
    Fixture f;
    const struct {
        const char* key;
        const char* type;
        bool html;
    } cases[] = {
        {"/index.html", "text/html; charset=utf-8", true},
        {"/assets/main-abc.js", "text/javascript; charset=utf-8", false},
        {"/pdfjs/build/pdf.worker.mjs", "text/javascript; charset=utf-8", false},
        {"/pdfjs/wasm/decoder.wasm", "application/wasm", false},
        {"/ingredient-pictures/basil.webp", "image/webp", false},
        {"/sounds/copied.wav", "audio/wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto a = f.table->get(c.key);
        ASSERT_TRUE(a.ok());
        EXPECT_EQ(a->content_type, c.type);
        EXPECT_EQ(a->html, c.html);
        // `get` returns the file's original bytes along with its type, so a caller has nothing
        // left to unpack.
        EXPECT_EQ(a->bytes, f.files.at(c.key));
    }
}

TEST(WebAssetTable, GeneratedSourcesNameTheBlob) {
    Fixture f;
    std::string index = web_asset_builder::index_source(f.built);
    EXPECT_NE(index.find("{\"/assets/main-abc.js\", "), std::string::npos);
    EXPECT_NE(index.find("quarn_web_assets_start"), std::string::npos);
    // The quotes in the path must come out escaped, or they would end the .incbin string early.
    std::string assembly = web_asset_builder::blob_assembly("/tmp/a \"b\".bin");
    EXPECT_NE(assembly.find(".incbin \"/tmp/a \\\"b\\\".bin\""), std::string::npos);
    // On Linux, an assembly object without this section can make the linker ask for an executable
    // stack.
    EXPECT_NE(assembly.find(".note.GNU-stack"), std::string::npos);
}

TEST(WebAssetTable, AMissingFolderIsAnError) {
    test::TempHome home;
    EXPECT_FALSE(web_asset_builder::build(home.path() / "missing").ok());
}
