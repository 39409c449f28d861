/*
 * Keeps a set of event names per window label and builds the script that raises an event in a
 * page. A label exists in the map only while it has at least one event.
 */
#include "shell/event_routes.h"

#include "core/json.h"

namespace quarn {

void EventRoutes::listen(const std::string& label, const std::string& event) { by_label_[label].insert(event); }

void EventRoutes::unlisten(const std::string& label, const std::string& event) {
    auto it = by_label_.find(label);
    if (it == by_label_.end()) return;
    it->second.erase(event);
    // Drops the label with its last event, so emptied windows don't pile up.
    if (it->second.empty()) by_label_.erase(it);
}

void EventRoutes::forget(const std::string& label) { by_label_.erase(label); }

bool EventRoutes::listens(const std::string& label, const std::string& event) const {
    auto it = by_label_.find(label);
    return it != by_label_.end() && it->second.count(event) > 0;
}

std::vector<std::string> EventRoutes::listeners(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& [label, events] : by_label_)
        if (events.count(event)) out.push_back(label);
    return out;
}

std::string event_delivery_script(const std::string& event, const std::string& payload_json) {
    // Dumping as JSON quotes and escapes the name for the script, and invalid UTF-8 is replaced
    // instead of throwing. The payload is inserted unchanged, so it must already be JSON text.
    const std::string name = quarn::json(event).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    return "document.dispatchEvent(new CustomEvent(\"quarn-shell-event\", {detail: {event: " + name +
           ", payload: " + payload_json + "}}));";
}

}  // namespace quarn
