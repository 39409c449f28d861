#pragma once
// Unicode case folding for word search: the SQL function casefold(text), registered on every
// connection that runs page SQL. It may appear only in statements a page sends, never in the
// schema (views, indexes, triggers, generated columns), so any SQLite can open the index.
#include <sqlite3.h>

#include <string>
#include <string_view>

namespace quarn::case_fold {

// The text folded by Unicode's full default case folding ("Über" and "über" give "über",
// "Straße" gives "strasse"). Bytes that are not UTF-8 are kept as they are.
std::string fold(std::string_view text);

// Registers casefold(text) on the connection: deterministic, refused outside direct SQL.
// NULL gives NULL; another value is folded as its text.
bool register_function(sqlite3* db);

}  // namespace quarn::case_fold
