/*
 * Folds the case of UTF-8 text and offers the result to SQLite as a one-argument function. The SQL
 * callback reads its argument as text, passes it to fold and returns a copy. Plain ASCII is folded
 * by a byte loop, other text by ICU, and text ICU can't handle comes back unchanged.
 */
#include "library/case_fold.h"

#include <unicode/ucasemap.h>

#include <cstdint>
#include <memory>

namespace quarn::case_fold {

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One case map for the process: folding reads it only.
const UCaseMap* case_map() {
    // Opened once, on first use, even when several threads arrive together. A failed open is kept
    // as null for the life of the process, and fold then returns non-ASCII text unchanged.
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* opened = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        return std::unique_ptr<UCaseMap, CaseMapCloser>(U_SUCCESS(status) ? opened : nullptr);
    }();
    return map.get();
}

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void sql_casefold(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    // The text is fetched before its byte count, because fetching may convert the value and the
    // count must describe the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!text) return sqlite3_result_error_nomem(context);
    std::string folded = fold(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    // SQLite has to take its own copy, since the folded string is destroyed on return.
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

std::string fold(std::string_view text) {
    std::string out(text);
    if (is_ascii(text)) {
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    const UCaseMap* map = case_map();
    // The size limit keeps both the input length and the enlarged buffer below within ICU's 32-bit
    // lengths.
    if (!map || text.size() > static_cast<std::size_t>(INT32_MAX / 3)) return out;
    // Folding rarely grows the text; a longer result is folded again into a buffer of its size.
    out.resize(text.size() + text.size() / 4 + 16);
    // For 100 input bytes the first buffer holds 141. If ICU needs 150, it reports that length and
    // the second attempt runs with exactly 150; the missing room for a terminator is a warning to
    // ICU, not a failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = ucasemap_utf8FoldCase(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                               static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) break;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::string(text);
}

bool register_function(sqlite3* db) {
    return sqlite3_create_function_v2(db, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                      sql_casefold, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace quarn::case_fold
