// SQL parameter conversion and column values. An input is a JSON array of parameters.
// Oracle: arrays and objects are refused with the one sentence, every other value converts
// by its JSON form, and bound to "SELECT ?1, ?2, ..." comes back as the same JSON value
// (integers exactly, reals as the nearest double, null for what is not finite).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include <sqlite3.h>

#include "core/json_reader.h"
#include "library/library_index.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quarn;
using library_index::SqlValue;

namespace {

json expected_after_round_trip(const json& p) {
    switch (p.type()) {
    case json::value_t::boolean: return json(std::int64_t{p.get<bool>() ? 1 : 0});
    case json::value_t::number_unsigned: {
        auto u = p.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return json(static_cast<std::int64_t>(u));
        return json(static_cast<double>(u));
    }
    case json::value_t::number_float: {
        double d = p.get<double>();
        return std::isfinite(d) ? json(d) : json(nullptr);
    }
    default: return p;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = parse_limited_json<json>(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed || !parsed->value.is_array()) return 0;
    const json& params = parsed->value;
    auto values = library_index::convert_json_to_sql_values(params);
    bool structured = false;
    for (const auto& p : params) structured = structured || p.is_structured();
    if (structured) {
        FUZZ_CHECK(!values && values.error() == "SQL parameters must be single values.");
        return 0;
    }
    FUZZ_CHECK(values && values->size() == params.size());
    if (params.empty() || params.size() > 200) return 0;

    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open(":memory:", &db) == SQLITE_OK);
    std::string sql = "SELECT ";
    for (std::size_t i = 1; i <= params.size(); ++i) sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
    sqlite3_stmt* st = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK);
    for (std::size_t i = 0; i < values->size(); ++i) {
        const SqlValue& v = (*values)[i];
        int column = static_cast<int>(i + 1);
        if (std::holds_alternative<std::nullptr_t>(v)) sqlite3_bind_null(st, column);
        else if (auto n = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(st, column, *n);
        else if (auto d = std::get_if<double>(&v)) sqlite3_bind_double(st, column, *d);
        else {
            const auto& s = std::get<std::string>(v);
            sqlite3_bind_text64(st, column, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }
    FUZZ_CHECK(sqlite3_step(st) == SQLITE_ROW);
    for (std::size_t i = 0; i < params.size(); ++i) {
        auto back = library_index::sql_value_to_json(st, static_cast<int>(i));
        FUZZ_CHECK(back);
        FUZZ_CHECK(*back == expected_after_round_trip(params[i]));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return 0;
}
