#pragma once
// The browser-extension inbox: each save from the browser becomes one JSON file in
// ".local/inbox" of the library folder, which the main window picks up and deletes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace quarn::library_inbox {

// "<unix milliseconds>-<16 lower-case hexadecimal digits>.json".
std::string inbox_entry_name(std::uint64_t unix_milliseconds, std::uint64_t random);

// The current Unix time in whole milliseconds; 0 when the clock stands before 1970.
std::uint64_t unix_milliseconds_now();

inline constexpr const char* kCouldNotPrepare = "Couldn't prepare the save for Quarn.";

// Limits far above any save a person makes in the browser. A page's HTML ("html") and a
// picture's data ("dataUrl") are bounded only by the frame; every other text of a save, and
// every key, by kMaxSaveTextBytes; a frame holds at most kMaxSaveValues JSON values.
inline constexpr std::size_t kMaxSaveTextBytes = 1048576;
inline constexpr std::size_t kMaxSaveValues = 100000;
inline constexpr const char* kTextTooLong = "That text is too long for Quarn to save from the browser (over 1 MB).";
inline constexpr const char* kTooManyValues =
    "That's too much for Quarn to save from the browser at once (over 100,000 pieces).";

// The sentence refusing a request body that passes the limits above, found by one pass over
// its text that builds nothing; none when it keeps within them or isn't JSON at all.
std::optional<std::string> save_limit_problem(std::string_view body);

// Writes the entry (a JSON object) as compact JSON, keys in code-point order, under a
// fresh name. A reader never sees a half-written ".json" file. An entry nested deeper
// than the JSON nesting limit is not prepared; one holding a text past kMaxSaveTextBytes is
// refused with kTextTooLong.
Status write_inbox_entry(const nlohmann::json& entry);

}  // namespace quarn::library_inbox
