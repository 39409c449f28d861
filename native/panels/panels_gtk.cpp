// The floating panels on GTK 3 (X11): undecorated windows kept above the others, outside
// the taskbar and pager, placed by the program and shown without or with the keyboard.
#include <cmath>
#include <deque>
#include <map>

#include "panels/floating_panels.h"
#include "shell/shell_gtk.h"

#include <gdk/gdkx.h>
#undef Status  // Xlib's; the name is ours

namespace quarn::shell {

namespace {

struct PressedButton {
    guint button = 0;
    int x_root = 0, y_root = 0;
    guint32 time = 0;
};

struct Panel {
    PanelSpec spec;
    PanelFrame frame;      // the last size and position set, or reported by the window manager
    PressedButton press;   // the last button press on the panel's page
    DragRegion drag;       // where a press drags the panel at once
    bool shown = false;    // shown at least once, its page drawn on the screen
    bool unseen = false;   // mapped out of sight to draw its page once
    guint unseen_timeout = 0;
};

constexpr int kStatusLevel = 25;

int whole(double v, int least) {
    if (!std::isfinite(v)) return least;
    return static_cast<int>(std::lround(std::clamp(v, static_cast<double>(least), 32767.0)));
}

int coordinate(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6)));
}

// The panel's size, fixed by equal minimum and maximum hints.
void hold_size(GtkWindow* window, int width, int height) {
    GdkGeometry g{};
    g.min_width = g.max_width = width;
    g.min_height = g.max_height = height;
    gtk_window_set_geometry_hints(window, nullptr, &g, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    gtk_window_resize(window, width, height);
}

guint32 server_time(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk && GDK_IS_X11_WINDOW(gdk)) return gdk_x11_get_server_time(gdk);
    return GDK_CURRENT_TIME;
}

class GtkPanelHost final : public PanelHost {
public:
    explicit GtkPanelHost(GtkShell& shell) : shell_(shell) {}

    Status create_panel(const PanelSpec& spec) override {
        WindowSpec w;
        w.label = spec.label;
        w.page = spec.page;
        w.title = spec.title;
        w.size = {whole(spec.width, 1), whole(spec.height, 1)};
        // Resizable for GTK, which then follows every resize, but held at its size by
        // equal minimum and maximum hints, so nobody else resizes it.
        w.resizable = true;
        w.decorated = false;
        w.visible = false;
        w.transparent = true;
        w.keep_above = true;
        w.skip_taskbar = true;
        w.accept_focus = spec.can_become_key;
        w.sticky = spec.all_workspaces;
        w.web_process_group = "panels";
        if (auto s = shell_.create_window(w); !s) return s;
        GtkWindow* window = shell_.gtk_window(spec.label);
        WebKitWebView* view = shell_.gtk_view(spec.label);
        if (!window || !view) return error(floating_panels::not_available(spec.label));

        // A panel at the status level (the timer notch) sits over the desktop's top bar: as a
        // dock, which window managers keep above, never focus and do not push out of the bar.
        gtk_window_set_type_hint(window, spec.level >= kStatusLevel ? GDK_WINDOW_TYPE_HINT_DOCK : GDK_WINDOW_TYPE_HINT_UTILITY);
        // Showing never takes the keyboard by itself; making a panel key does.
        gtk_window_set_focus_on_map(window, FALSE);
        hold_size(window, w.size.width, w.size.height);

        Panel& p = panels_[spec.label];
        order_.push_back(spec.label);
        p.spec = spec;
        p.frame = {0, 0, static_cast<double>(w.size.width), static_cast<double>(w.size.height)};

        auto* self = this;
        g_object_set_data_full(G_OBJECT(window), "quarn-panel-label", g_strdup(spec.label.c_str()), g_free);
        g_object_set_data_full(G_OBJECT(view), "quarn-panel-label", g_strdup(spec.label.c_str()), g_free);
        g_signal_connect(window, "configure-event",
                         G_CALLBACK(+[](GtkWidget* widget, GdkEventConfigure* e, gpointer data) -> gboolean {
                             static_cast<GtkPanelHost*>(data)->configured(widget, e);
                             return FALSE;
                         }),
                         self);
        g_signal_connect(view, "button-press-event",
                         G_CALLBACK(+[](GtkWidget* widget, GdkEventButton* e, gpointer data) -> gboolean {
                             return static_cast<GtkPanelHost*>(data)->pressed(widget, e);
                         }),
                         self);
        return {};
    }

    bool has_panel(const std::string& label) override {
        return panels_.count(label) && shell_.gtk_window(label) != nullptr;
    }

    Result<DisplayLayout> display_layout() override {
        GdkDisplay* display = gdk_display_get_default();
        if (!display) return error(floating_panels::kNoScreen);
        DisplayLayout layout;
        const int n = gdk_display_get_n_monitors(display);
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        double pointer_scale = 1;
        for (int i = 0; i < n; ++i) {
            GdkMonitor* m = gdk_display_get_monitor(display, i);
            GdkRectangle g;
            gdk_monitor_get_geometry(m, &g);
            const double scale = gdk_monitor_get_scale_factor(m);
            // GTK gives logical points; the layout is in physical pixels with each scale.
            layout.displays.push_back({g.x * scale, g.y * scale, g.width * scale, g.height * scale, scale});
            if (m == primary) layout.primary = static_cast<std::size_t>(i);
            if (i == 0) pointer_scale = scale;
        }
        // A display without a primary monitor takes the first one.
        if (!layout.primary && n > 0) layout.primary = 0;
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (pointer) {
            int x = 0, y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            layout.pointer_x = x * pointer_scale;
            layout.pointer_y = y * pointer_scale;
        } else {
            layout.pointer_x = layout.pointer_y = -1e9;  // on no display: the primary one
        }
        return layout;
    }

    Result<PanelFrame> frame(const std::string& label) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        return p->frame;
    }

    Status set_size(const std::string& label, double width, double height) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        const int w = whole(width, 1), h = whole(height, 1);
        hold_size(shell_.gtk_window(label), w, h);
        p->frame.width = w;
        p->frame.height = h;
        return {};
    }

    Status move(const std::string& label, double x, double y) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        const int ix = coordinate(x), iy = coordinate(y);
        gtk_window_move(shell_.gtk_window(label), ix, iy);
        p->frame.x = ix;
        p->frame.y = iy;
        return {};
    }

    Status show(const std::string& label, bool make_key) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        GtkWindow* window = shell_.gtk_window(label);
        p->shown = true;
        if (p->unseen) end_unseen(*p, false);
        gtk_widget_realize(GTK_WIDGET(window));
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        if (!p->spec.all_workspaces && gdk && GDK_IS_X11_WINDOW(gdk)) gdk_x11_window_move_to_current_desktop(gdk);
        // Where it was placed, also when the window manager moved it while hidden.
        gtk_window_move(window, static_cast<int>(p->frame.x), static_cast<int>(p->frame.y));
        gtk_widget_show(GTK_WIDGET(window));
        gtk_window_move(window, static_cast<int>(p->frame.x), static_cast<int>(p->frame.y));
        if (gdk) gdk_window_raise(gdk);
        if (make_key && p->spec.can_become_key) take_keyboard(label, window);
        return {};
    }

    Status make_key(const std::string& label) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        GtkWindow* window = shell_.gtk_window(label);
        if (p->spec.can_become_key && gtk_widget_get_visible(GTK_WIDGET(window))) take_keyboard(label, window);
        return {};
    }

    Status hide(const std::string& label) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        if (p->unseen) end_unseen(*p, false);
        gtk_widget_hide(GTK_WIDGET(shell_.gtk_window(label)));
        return {};
    }

    // A web view draws nothing while its window is unmapped, and its first frame after the
    // first map takes seconds (its drawing surfaces are made then): each panel is mapped once
    // at start with empty drawing and input shapes, so nothing shows and nothing is hit, until
    // its page has drawn a frame; then it is unmapped. One panel at a time.
    void draw_unseen(std::function<void()> done) override {
        for (const auto& label : order_)
            if (Panel* p = find(label); p && !p->shown) unseen_queue_.push_back(label);
        unseen_done_ = std::move(done);
        next_unseen();
    }

    Status start_drag(const std::string& label) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        GtkWindow* window = shell_.gtk_window(label);
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        if (!pointer || !gdk) return {};
        // The call arrives after the press: drag only while the button is still down, or
        // the window would stick to the pointer.
        GdkModifierType mask{};
        gdk_device_get_state(pointer, gdk, nullptr, &mask);
        if (!(mask & GDK_BUTTON1_MASK) || p->press.button != GDK_BUTTON_PRIMARY) return {};
        gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, p->press.x_root, p->press.y_root, p->press.time);
        return {};
    }

    Status set_drag_region(const std::string& label, const DragRegion& region) override {
        Panel* p = find(label);
        if (!p) return error(floating_panels::not_available(label));
        p->drag = region;
        return {};
    }

private:
    void next_unseen() {
        while (!unseen_queue_.empty()) {
            const std::string label = unseen_queue_.front();
            unseen_queue_.pop_front();
            if (Panel* p = find(label); p && !p->shown && !gtk_widget_get_visible(GTK_WIDGET(shell_.gtk_window(label)))) {
                begin_unseen(*p);
                return;
            }
        }
        if (auto done = std::move(unseen_done_)) {
            unseen_done_ = nullptr;
            done();
        }
    }

    static void set_shapes(GtkWidget* window, bool empty) {
        cairo_region_t* none = empty ? cairo_region_create() : nullptr;
        gtk_widget_shape_combine_region(window, none);
        gtk_widget_input_shape_combine_region(window, none);
        if (none) cairo_region_destroy(none);
    }

    void begin_unseen(Panel& p) {
        const std::string label = p.spec.label;
        GtkWidget* window = GTK_WIDGET(shell_.gtk_window(label));
        WebKitWebView* view = shell_.gtk_view(label);
        p.unseen = true;
        set_shapes(window, true);
        gtk_window_move(GTK_WINDOW(window), static_cast<int>(p.frame.x), static_cast<int>(p.frame.y));
        gtk_widget_show(window);
        unseen_label_ = label;
        // A page that never draws is given up on.
        p.unseen_timeout = g_timeout_add_seconds(
            20,
            +[](gpointer data) -> gboolean {
                auto* self = static_cast<GtkPanelHost*>(data);
                if (Panel* q = self->find(self->unseen_label_)) {
                    q->unseen_timeout = 0;  // this source ends by returning
                    self->end_unseen(*q, true);
                }
                return G_SOURCE_REMOVE;
            },
            this);
        after_drawn_frame(view, [this, label] {
            if (unseen_label_ != label) return;
            if (Panel* q = find(label)) end_unseen(*q, true);
        });
    }

    // `hide`: the panel is still only drawing out of sight, and goes back to hidden.
    void end_unseen(Panel& p, bool hide) {
        if (!p.unseen) return;
        p.unseen = false;
        if (p.unseen_timeout) g_source_remove(p.unseen_timeout);
        p.unseen_timeout = 0;
        GtkWidget* window = GTK_WIDGET(shell_.gtk_window(p.spec.label));
        if (hide) gtk_widget_hide(window);
        set_shapes(window, false);
        unseen_label_.clear();
        next_unseen();
    }

    Panel* find(const std::string& label) {
        auto it = panels_.find(label);
        if (it == panels_.end() || !shell_.gtk_window(label)) return nullptr;
        return &it->second;
    }

    void take_keyboard(const std::string& label, GtkWindow* window) {
        gtk_widget_grab_focus(GTK_WIDGET(shell_.gtk_view(label)));
        gtk_window_present_with_time(window, server_time(window));
    }

    static std::string label_of(GtkWidget* widget) {
        auto* l = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "quarn-panel-label"));
        return l ? l : "";
    }

    void configured(GtkWidget* widget, GdkEventConfigure* e) {
        Panel* p = find(label_of(widget));
        if (!p || !gtk_widget_get_visible(widget)) return;
        int x = e->x, y = e->y;
        if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_get_root_origin(gdk, &x, &y);
        p->frame.x = x;
        p->frame.y = y;
        p->frame.width = e->width;
        p->frame.height = e->height;
    }

    // A press in the page's drag region starts the window manager's move from this very
    // press, while the button is surely held, and the page does not see it; any other press
    // is kept for a drag the page asks for.
    gboolean pressed(GtkWidget* widget, GdkEventButton* e) {
        Panel* p = find(label_of(widget));
        if (!p || e->type != GDK_BUTTON_PRESS) return FALSE;
        p->press = {e->button, static_cast<int>(e->x_root), static_cast<int>(e->y_root), e->time};
        if (e->button != GDK_BUTTON_PRIMARY || !p->drag.contains(e->x, e->y)) return FALSE;
        gtk_window_begin_move_drag(shell_.gtk_window(p->spec.label), GDK_BUTTON_PRIMARY, p->press.x_root, p->press.y_root, e->time);
        return TRUE;
    }

    GtkShell& shell_;
    std::map<std::string, Panel> panels_;
    std::vector<std::string> order_;  // as made
    std::deque<std::string> unseen_queue_;
    std::string unseen_label_;        // the panel drawing out of sight
    std::function<void()> unseen_done_;
};

}  // namespace

PanelHost* GtkShell::panel_host() {
    if (!panel_host_) panel_host_ = std::make_unique<GtkPanelHost>(*this);
    return panel_host_.get();
}

}  // namespace quarn::shell
