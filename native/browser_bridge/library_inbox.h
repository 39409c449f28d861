#pragma once
// The browser-extension inbox: each save from the browser becomes one JSON file in
// ".local/inbox" of the library folder, which the main window picks up and deletes.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace quarn::library_inbox {

// "<unix milliseconds>-<16 lower-case hexadecimal digits>.json".
std::string inbox_entry_name(std::uint64_t unix_milliseconds, std::uint64_t random);

// The current Unix time in whole milliseconds; 0 when the clock stands before 1970.
std::uint64_t unix_milliseconds_now();

inline constexpr const char* kCouldNotPrepare = "Couldn't prepare the save for Quarn.";

// Writes the entry (a JSON object) as compact JSON, keys in code-point order, under a
// fresh name. A reader never sees a half-written ".json" file. An entry nested deeper
// than the JSON nesting limit is not prepared.
Status write_inbox_entry(const nlohmann::json& entry);

}  // namespace quarn::library_inbox
