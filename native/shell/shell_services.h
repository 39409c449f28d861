#pragma once
// What commands and the shell's own operations may ask of the running window shell:
// windows by label, events between pages, and the main loop. The GTK shell implements it
// (shell_gtk.cpp); the test host runs without one, and tests use a fake.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

#include "core/result.h"

namespace quarn {

class PanelHost;  // the floating panels (panels/panel_host.h)
namespace tray {
class TrayHost;   // the menu-bar item (shell/tray_host.h)
}

struct WindowSize {
    int width = 0;
    int height = 0;
};

// Where a press on a window's page drags the window: inside one of the areas and outside
// every hole (its controls), in the page's coordinates.
struct DragBox {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct DragRegion {
    std::vector<DragBox> areas;
    std::vector<DragBox> holes;
    bool contains(double px, double py) const {
        bool in = false;
        for (const auto& a : areas) in = in || a.contains(px, py);
        for (const auto& h : holes) in = in && !h.contains(px, py);
        return in;
    }
};

// A window the shell makes in code: the panels, the settings window.
struct WindowSpec {
    std::string label;
    std::string page;                 // entry page in the asset table, "quick-capture.html"
    std::string title;
    WindowSize size;
    std::optional<WindowSize> min_size;
    std::optional<WindowSize> max_size;
    bool resizable = true;
    bool decorated = true;
    bool visible = false;
    bool transparent = false;         // RGBA visual and no view background
    bool keep_above = false;
    bool skip_taskbar = false;        // also skips the pager
    bool accept_focus = true;
    bool sticky = false;              // on all workspaces
    bool hide_on_close = false;       // a close request hides the window
    std::string web_process_group;    // pages of one group share a web process; "" has its own
};

struct WindowState {
    std::string title;
    WindowSize inner_size;
    WindowSize outer_size;
    int x = 0, y = 0;                 // outer position
    double scale_factor = 1.0;
    std::string theme;                // "light" or "dark"
    bool visible = false, focused = false, minimized = false, maximized = false, resizable = true;
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Windows. Every operation on a label with no window fails with a sentence.
    virtual Status create_window(const WindowSpec& spec) = 0;
    virtual bool has_window(const std::string& label) = 0;
    virtual std::vector<std::string> window_labels() = 0;
    virtual Result<WindowState> window_state(const std::string& label) = 0;
    virtual Status show_window(const std::string& label) = 0;
    virtual Status hide_window(const std::string& label) = 0;
    virtual Status close_window(const std::string& label) = 0;
    virtual Status unminimize_window(const std::string& label) = 0;
    virtual Status focus_window(const std::string& label) = 0;
    virtual Status set_window_size(const std::string& label, WindowSize size) = 0;
    virtual Status set_window_min_size(const std::string& label, std::optional<WindowSize> size) = 0;
    virtual Status set_window_max_size(const std::string& label, std::optional<WindowSize> size) = 0;
    virtual Status set_window_resizable(const std::string& label, bool resizable) = 0;
    virtual Status set_window_position(const std::string& label, int x, int y) = 0;
    virtual Status center_window(const std::string& label) = 0;
    // "light", "dark", or nothing to follow the desktop.
    virtual Status set_window_theme(const std::string& label, std::optional<std::string> theme) = 0;
    virtual Status start_dragging(const std::string& label) = 0;
    // A press in the region drags the window at once, without a round trip through the page.
    virtual Status set_drag_region(const std::string& label, const DragRegion& region) = 0;

    // Show, unminimise and focus the main window; nothing when it does not exist.
    virtual void show_main_window() = 0;

    // Events. A view tells the shell it listens to an event; an event for a label with no
    // view or no listener is dropped.
    virtual void listen(const std::string& label, const std::string& event) = 0;
    virtual void unlisten(const std::string& label, const std::string& event) = 0;
    virtual void emit(const std::string& event, const quarn::json& payload) = 0;
    virtual void emit_to(const std::string& label, const std::string& event, const quarn::json& payload) = 0;

    // Runs the function on the main loop (at once when called there). Shell operations may
    // be called only on the main loop; commands on the worker pool go through this.
    virtual void run_on_main(std::function<void()> work) = 0;

    // Ends the event loop; the process exits with the status.
    virtual void quit(int status) = 0;

    // The floating panels and the menu-bar item; none where the shell has no such thing.
    virtual PanelHost* panel_host() { return nullptr; }
    virtual tray::TrayHost* tray_host() { return nullptr; }
};

}  // namespace quarn
