#pragma once
// What the panel commands ask of the window shell: the displays and the pointer, and the
// four panels by label (size, position, showing, key focus, dragging). The GTK shell
// implements it (panels_gtk.cpp); tests use a fake.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "shell/shell_services.h"

namespace quarn {

// One display as the system reports it: its top-left corner and size in physical pixels,
// and its own scale factor.
struct Display {
    double x = 0, y = 0, width = 0, height = 0;
    double scale = 1;
};

struct DisplayLayout {
    double pointer_x = 0, pointer_y = 0;  // physical pixels
    std::vector<Display> displays;
    std::optional<std::size_t> primary;   // index into displays
};

// A panel's outer position and size in logical points.
struct PanelFrame {
    double x = 0, y = 0, width = 0, height = 0;
};

// How a panel window is made.
struct PanelSpec {
    std::string label;
    std::string page;
    std::string title;
    double width = 0, height = 0;
    int level = 4;                  // 4 above floating windows; 25 the status level
    bool all_workspaces = true;     // on every workspace; else moved to the current one when shown
    bool can_become_key = true;     // false: never takes the keyboard, even when clicked
};

class PanelHost {
public:
    virtual ~PanelHost() = default;

    virtual Status create_panel(const PanelSpec& spec) = 0;
    virtual bool has_panel(const std::string& label) = 0;

    virtual Result<DisplayLayout> display_layout() = 0;
    virtual Result<PanelFrame> frame(const std::string& label) = 0;
    virtual Status set_size(const std::string& label, double width, double height) = 0;
    virtual Status move(const std::string& label, double x, double y) = 0;

    // Orders the panel front; with make_key it also takes the keyboard.
    virtual Status show(const std::string& label, bool make_key) = 0;
    virtual Status make_key(const std::string& label) = 0;
    virtual Status hide(const std::string& label) = 0;
    // A user drag of the panel: it follows the pointer until the button is released.
    virtual Status start_drag(const std::string& label) = 0;
    // Presses on the panel's page inside the region drag the panel from the press itself.
    virtual Status set_drag_region(const std::string& label, const DragRegion& region) = 0;
    // Has every panel that was never shown draw its page once, out of sight, so that its first
    // showing draws at once; `done` runs when all of them have.
    virtual void draw_unseen(std::function<void()> done) { done(); }
};

}  // namespace quarn
