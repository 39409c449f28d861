#pragma once
// What the tray module asks of the window shell: menu entries, the menu-bar item (an
// indicator on Linux) and its title. The GTK shell implements it (tray_gtk.cpp).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quarn::tray {

// One entry of the menu as it is shown. Key equivalents are shown, not bound.
struct Entry {
    std::string id;            // empty for a separator
    std::string text;
    std::string accelerator;   // as shown on Linux: "Ctrl+Shift+C"; empty when none
    bool enabled = true;
    bool separator = false;
};

// A made entry whose text can change.
class MenuEntry {
public:
    virtual ~MenuEntry() = default;
    virtual Status set_text(const std::string& text) = 0;
};

struct ItemSpec {
    std::string id;
    std::string tooltip;
    std::vector<std::shared_ptr<MenuEntry>> menu;
};

class TrayHost {
public:
    virtual ~TrayHost() = default;
    virtual Result<std::shared_ptr<MenuEntry>> make_entry(const Entry& entry) = 0;
    // Makes the item; a chosen entry's id goes to on_choice on the main loop.
    virtual Status make_item(const ItemSpec& item, std::function<void(const std::string&)> on_choice) = 0;
    virtual bool has_item(const std::string& id) = 0;
    // Sets the short text beside the icon; none clears it.
    virtual Status set_title(const std::string& id, const std::optional<std::string>& title) = 0;
};

}  // namespace quarn::tray
