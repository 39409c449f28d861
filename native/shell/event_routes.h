#pragma once
// Which window listens to which event: the shell's record behind `emit` and `emit_to`.
// Not thread-safe; the shell uses it on the main loop only.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quarn {

class EventRoutes {
public:
    void listen(const std::string& label, const std::string& event);
    void unlisten(const std::string& label, const std::string& event);
    // The window's page went away or loaded again: its listeners are gone.
    void forget(const std::string& label);

    bool listens(const std::string& label, const std::string& event) const;
    // Labels listening to the event, in label order.
    std::vector<std::string> listeners(const std::string& event) const;

private:
    std::map<std::string, std::set<std::string>> by_label_;
};

// The script that hands an event to a page.
std::string event_delivery_script(const std::string& event, const std::string& payload_json);

}  // namespace quarn
