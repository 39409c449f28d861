#pragma once
// The JSON value of commands and events: objects keep their keys in insertion order.
#include <nlohmann/json.hpp>

namespace quarn {

using json = nlohmann::ordered_json;

}  // namespace quarn
