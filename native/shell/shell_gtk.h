#pragma once
// The window shell on GTK 3 + WebKitGTK 4.1: one shared web context with the app, IPC and
// asset schemes, the windows by label, event delivery and the automation hook-up.
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/worker_pool.h"
#include "panels/panel_host.h"
#include "shell/dispatcher.h"
#include "shell/event_routes.h"
#include "shell/shell_services.h"
#include "shell/tray_host.h"
#include "shell/window_fit.h"

namespace quarn::shell {

// Sets the built-in icon as every window's default (window_icon_gtk.cpp).
void set_default_window_icon();

// Runs `then` once the view's page has drawn a frame and the window has had time to show it.
void after_drawn_frame(WebKitWebView* view, std::function<void()> then);

class GtkShell final : public ShellServices {
public:
    explicit GtkShell(bool automation);
    ~GtkShell() override;

    void set_dispatcher(dispatcher::Dispatcher* commands) { commands_ = commands; }
    // Called when WebDriver asks for a view: gives the main window's view, made on request.
    void on_automation_view(std::function<WebKitWebView*()> make) { automation_view_ = std::move(make); }
    int exit_status() const { return exit_status_; }

    // The main window from the built-in configuration, hidden until the setup hook is done.
    Status create_main_window();

    // ShellServices
    Status create_window(const WindowSpec& spec) override;
    bool has_window(const std::string& label) override;
    std::vector<std::string> window_labels() override;
    Result<WindowState> window_state(const std::string& label) override;
    Status show_window(const std::string& label) override;
    Status hide_window(const std::string& label) override;
    Status close_window(const std::string& label) override;
    Status unminimize_window(const std::string& label) override;
    Status focus_window(const std::string& label) override;
    Status set_window_size(const std::string& label, WindowSize size) override;
    Status set_window_min_size(const std::string& label, std::optional<WindowSize> size) override;
    Status set_window_max_size(const std::string& label, std::optional<WindowSize> size) override;
    Status set_window_resizable(const std::string& label, bool resizable) override;
    Status set_window_position(const std::string& label, int x, int y) override;
    Status center_window(const std::string& label) override;
    Status set_window_theme(const std::string& label, std::optional<std::string> theme) override;
    Status start_dragging(const std::string& label) override;
    Status set_drag_region(const std::string& label, const DragRegion& region) override;
    void show_main_window() override;
    void listen(const std::string& label, const std::string& event) override;
    void unlisten(const std::string& label, const std::string& event) override;
    void emit(const std::string& event, const quarn::json& payload) override;
    void emit_to(const std::string& label, const std::string& event, const quarn::json& payload) override;
    void run_on_main(std::function<void()> work) override;
    void quit(int status) override;
    PanelHost* panel_host() override;        // panels_gtk.cpp
    tray::TrayHost* tray_host() override;    // tray_gtk.cpp

    // The GTK window and web view of a label, for the panels and the tray; null when none.
    GtkWindow* gtk_window(const std::string& label) {
        Window* w = find(label);
        return w ? w->window : nullptr;
    }
    WebKitWebView* gtk_view(const std::string& label) {
        Window* w = find(label);
        return w ? w->view : nullptr;
    }

    struct Window {
        std::string label;
        GtkWindow* window = nullptr;
        WebKitWebView* view = nullptr;
        bool hide_on_close = false;
        std::optional<WindowSize> min_size, max_size;
        // A size asked for and not yet confirmed by the window system: until then the window
        // still reports its old size.
        std::optional<WindowSize> requested_size;
        // The last other size the window system gave while requested_size was on its way, and
        // how many times that size was asked for again.
        std::optional<WindowSize> answered_size;
        int resize_retries = 0;
        // Set while the window is not resizable: both size limits hold this size.
        std::optional<WindowSize> fixed_size;
        std::string web_process_group;
        // The window manager's frame around the inner size, once it has framed the window.
        WindowSize frame{};
    };

    // Signal handlers (public for the C callbacks).
    void serve_app(WebKitURISchemeRequest* request);
    void serve_ipc(WebKitURISchemeRequest* request);
    void serve_asset(WebKitURISchemeRequest* request);
    void size_allocated(const std::string& label);
    void close_requested(const std::string& label);
    // The window's own keys: Ctrl+W and the tray menu's key equivalents. True when taken.
    bool key_pressed(GtkWindow* window, GdkEventKey* key);
    void window_destroyed(const std::string& label);
    void page_started(const std::string& label);
    void page_loaded(const std::string& label);
    WebKitWebView* automation_view();
    void automation_started(WebKitAutomationSession* session);
    void composition_changed(bool composited);
    void apply_geometry(Window& w);
    void refit(Window& w);

private:
    bool on_main() const { return std::this_thread::get_id() == main_thread_; }
    Window* find(const std::string& label);
    Result<Window*> window(const std::string& label);
    WebKitWebView* make_view(const std::string& label, WebKitWebView* related);
    GdkRectangle work_area(const Window& w);
    WindowSize room(const Window& w);
    // The limits the window system is given; `own`: the window's own, not those holding it at a fixed size.
    window_fit::Limits limits_of(const Window& w, bool own = false);
    static WindowSize coming_size(const Window& w);
    static void forget_request(Window& w);
    void deliver(Window& w, const std::string& event, const quarn::json& payload);
    void follow_desktop_theme();
    void follow_screen_composition();

    WebKitWebContext* context_ = nullptr;
    GSettings* interface_settings_ = nullptr;
    bool desktop_prefers_dark_ = false;
    bool composited_ = false;
    std::optional<std::string> theme_override_;
    bool automation_ = false;
    bool automation_session_ = false;
    std::function<WebKitWebView*()> automation_view_;
    dispatcher::Dispatcher* commands_ = nullptr;
    std::map<std::string, Window> windows_;
    EventRoutes routes_;
    std::string content_security_policy_;
    std::unique_ptr<WorkerPool> page_loader_;
    std::thread::id main_thread_;
    std::unique_ptr<PanelHost> panel_host_;
    bool drawing_ahead_ = false;  // the panels and the settings window are being made ready
    std::unique_ptr<tray::TrayHost> tray_host_;
    int exit_status_ = 0;

    friend void apply_desktop_theme(GtkShell* shell);
};

}  // namespace quarn::shell
