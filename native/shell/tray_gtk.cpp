// The menu-bar item on Linux: an Ayatana indicator with a GTK menu; its label is the
// tray title. Where no indicator host runs, the indicator is made all the same: it shows
// as a status icon in an XEmbed tray where there is one, and otherwise not at all.
#include <cmath>
#include <filesystem>
#include <map>

#include <libayatana-appindicator/app-indicator-enum-types.h>
#include <libayatana-appindicator/app-indicator.h>

#include "core/app_identity.h"
#include "shell/shell_gtk.h"
#include "shell/tray.h"

// An indicator with a stand-in of our own for sessions without an indicator host. The
// library's stand-in names its status icon, and naming makes GTK 3 unrealize and show
// again a tray icon that an XEmbed tray is embedding, which ends in the GDK critical
// "gdk_window_thaw_toplevel_updates: assertion ... failed" at every start.
struct QuarnIndicator {
    // The parent instance comes first, as GObject requires: a QuarnIndicator pointer is then also
    // a valid AppIndicator pointer.
    AppIndicator parent;
};
struct QuarnIndicatorClass {
    // Also first, so that class_init can reach the library's virtual slots through it.
    AppIndicatorClass parent_class;
};
// Declares the class_init and init functions defined below and generates
// quarn_indicator_get_type(), which make_item passes to g_object_new.
G_DEFINE_TYPE(QuarnIndicator, quarn_indicator, APP_INDICATOR_TYPE)

namespace {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkStatusIcon is the XEmbed tray's only client in GTK 3

void show_status_icon_image(AppIndicator* indicator, GtkStatusIcon* icon) {
    const bool attention = app_indicator_get_status(indicator) == APP_INDICATOR_STATUS_ATTENTION;
    // The attention icon is used only while the status asks for attention and such an icon is set;
    // otherwise the ordinary icon stands in.
    const char* name = attention && app_indicator_get_attention_icon(indicator) ? app_indicator_get_attention_icon(indicator)
                                                                                : app_indicator_get_icon(indicator);
    if (!name) return;
    const char* folder = app_indicator_get_icon_theme_path(indicator);
    // With the folder from write_icon and the name "quarn-tray-symbolic" this gives
    // "<folder>/quarn-tray-symbolic.png", the file write_icon leaves there. Without a theme path
    // it stays empty, and the name is looked up in the icon theme instead.
    const std::string file = folder ? std::string(folder) + "/" + name + ".png" : "";
    if (!file.empty() && g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) gtk_status_icon_set_from_file(icon, file.c_str());
    else gtk_status_icon_set_from_icon_name(icon, name);
    // Runs on every refresh, so a change to or from the passive status hides or shows the icon
    // through the same function.
    gtk_status_icon_set_visible(icon, app_indicator_get_status(indicator) != APP_INDICATOR_STATUS_PASSIVE);
}

void pop_up_indicator_menu(AppIndicator* indicator) {
    // With a null trigger event GTK takes the event being handled, here the click on the status
    // icon, to place the menu.
    if (GtkMenu* menu = app_indicator_get_menu(indicator)) gtk_menu_popup_at_pointer(menu, nullptr);
}

GtkStatusIcon* make_status_icon(AppIndicator* indicator) {
    GtkStatusIcon* icon = gtk_status_icon_new();
    if (const char* title = app_indicator_get_title(indicator)) gtk_status_icon_set_title(icon, title);
    show_status_icon_image(indicator, icon);
    auto changed = G_CALLBACK(+[](AppIndicator* i, gpointer data) { show_status_icon_image(i, GTK_STATUS_ICON(data)); });
    // The icon is the user data of all three handlers on the indicator; drop_status_icon finds
    // them by that pointer, so a handler added here with other data would stay connected.
    g_signal_connect(indicator, APP_INDICATOR_SIGNAL_NEW_ICON, changed, icon);
    g_signal_connect(indicator, APP_INDICATOR_SIGNAL_NEW_ATTENTION_ICON, changed, icon);
    // This signal carries the new status as an extra string before the user data, so it can't
    // share the handler above.
    g_signal_connect(indicator, APP_INDICATOR_SIGNAL_NEW_STATUS,
                     G_CALLBACK(+[](AppIndicator* i, const gchar*, gpointer data) {
                         show_status_icon_image(i, GTK_STATUS_ICON(data));
                     }),
                     icon);
    g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer i) {
                         pop_up_indicator_menu(APP_INDICATOR(i));
                     }),
                     indicator);
    // The button and time that come with this signal aren't needed, since the menu is placed by
    // the current event. Both clicks open the same menu.
    g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer i) {
                         pop_up_indicator_menu(APP_INDICATOR(i));
                     }),
                     indicator);
    return icon;
}

void drop_status_icon(AppIndicator* indicator, GtkStatusIcon* icon) {
    // Must come before the unref: the handlers hold the icon as a bare pointer, and a later signal
    // from the indicator would reach a freed object.
    g_signal_handlers_disconnect_by_data(indicator, icon);
    gtk_status_icon_set_visible(icon, FALSE);
    g_object_unref(icon);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

static void quarn_indicator_class_init(QuarnIndicatorClass* klass) {
    // GObject gives each derived class its own copy of the parent's class structure, so these two
    // slots change for QuarnIndicator alone and plain AppIndicators keep the library's functions.
    klass->parent_class.fallback = make_status_icon;
    klass->parent_class.unfallback = drop_status_icon;
}

// There is no state per instance to set up, but G_DEFINE_TYPE needs the function to exist.
static void quarn_indicator_init(QuarnIndicator*) {}

namespace quarn::shell {

namespace {

namespace fs = std::filesystem;

class GtkMenuEntry final : public tray::MenuEntry {
public:
    // Turns the new widget's floating reference into one this entry owns. The menu takes its own
    // when the widget is appended, so either can go first.
    explicit GtkMenuEntry(GtkWidget* widget) : widget_(GTK_WIDGET(g_object_ref_sink(widget))) {}
    ~GtkMenuEntry() override { g_object_unref(widget_); }
    Status set_text(const std::string& text) override {
        // A separator is a GtkMenuItem too, so the first test alone would let it through.
        if (!GTK_IS_MENU_ITEM(widget_) || GTK_IS_SEPARATOR_MENU_ITEM(widget_))
            return error("This menu entry has no text.");
        gtk_menu_item_set_label(GTK_MENU_ITEM(widget_), text.c_str());
        return {};
    }
    GtkWidget* widget() const { return widget_; }

private:
    GtkWidget* widget_;
};

// "Ctrl+Shift+C" as GTK's accelerator "<Control><Shift>c".
bool parse_accelerator(const std::string& text, guint& key, GdkModifierType& mods) {
    std::string gtk;
    // For "Ctrl+Shift+C" the pluses at 4 and 10 end the two modifiers, and start stops at 11,
    // where the key "C" begins.
    std::size_t start = 0;
    while (true) {
        std::size_t plus = text.find('+', start);
        if (plus == std::string::npos || plus == text.size() - 1) break;
        std::string part = text.substr(start, plus - start);
        if (part == "Ctrl") gtk += "<Control>";
        else if (part == "Alt") gtk += "<Alt>";
        else if (part == "Shift") gtk += "<Shift>";
        start = plus + 1;
    }
    std::string k = text.substr(start);
    // GTK wants the key's symbol name: a comma is spelt out, a single letter is lowered, and
    // longer names such as "F5" pass as they are.
    if (k == ",") k = "comma";
    else if (k.size() == 1) k = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(k[0]))));
    gtk += k;
    gtk_accelerator_parse(gtk.c_str(), &key, &mods);
    // GTK reports text it can't parse as key 0; make_entry then shows the entry without an
    // accelerator.
    return key != 0;
}

// The icon, drawn here: a rounded square with a ring and a tail, in black on clear for
// the panel to tint.
Result<std::string> write_icon() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CACHE_HOME is ignored, as the base directory rules ask. With HOME=/home/user
    // and no cache variable the folder starts at /home/user/.cache; without HOME, at /tmp/.cache.
    fs::path folder = (cache && *cache == '/') ? fs::path(cache) : fs::path(home ? home : "/tmp") / ".cache";
    folder = folder / kApplicationIdentifier / "tray";
    std::error_code ec;
    // The error code keeps this from throwing. It isn't read, since a folder that couldn't be made
    // shows up as a failed PNG write below.
    fs::create_directories(folder, ec);
    // A new ARGB surface starts fully transparent, so only the strokes leave pixels.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_line_width(cr, 7);
    cairo_arc(cr, 30, 30, 17, 0, 2 * M_PI);
    cairo_stroke(cr);
    // This point is about 14.1 from the ring's centre, inside the stroked band from 13.5 to 20.5,
    // so the tail joins the ring without a gap.
    cairo_move_to(cr, 40, 40);
    cairo_line_to(cr, 54, 54);
    // The cap is read when stroking, so setting it after the path still rounds the tail.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_destroy(cr);
    const fs::path file = folder / "quarn-tray-symbolic.png";
    cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    // Freed before the status is looked at, so the error return doesn't leak it.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return error("Quarn couldn't make its menu bar icon.");
    return folder.string();
}

class GtkTrayHost final : public tray::TrayHost {
public:
    explicit GtkTrayHost(GtkShell& shell) : shell_(shell) {}
    // Gives up the two references make_item stored for each item; the choice handler is deleted
    // when its menu is finalized.
    ~GtkTrayHost() override {
        for (auto& [id, item] : items_) {
            g_object_unref(item.indicator);
            g_object_unref(item.menu);
        }
    }

    Result<std::shared_ptr<tray::MenuEntry>> make_entry(const tray::Entry& e) override {
        GtkWidget* widget = nullptr;
        if (e.separator) {
            widget = gtk_separator_menu_item_new();
        } else {
            widget = gtk_menu_item_new_with_label(e.text.c_str());
            gtk_widget_set_sensitive(widget, e.enabled);
            guint key = 0;
            GdkModifierType mods{};
            if (!e.accelerator.empty() && parse_accelerator(e.accelerator, key, mods))
                if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget)); GTK_IS_ACCEL_LABEL(label))
                    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
            // The widget owns a copy of the id, so the Entry may go away before anything is
            // chosen. Separators get no id.
            g_object_set_data_full(G_OBJECT(widget), "quarn-entry-id", g_strdup(e.id.c_str()), g_free);
        }
        if (!widget) return error("Quarn couldn't make its menu bar menu.");
        // Menu items start hidden in GTK 3, and the menu would leave this one out.
        gtk_widget_show(widget);
        return std::shared_ptr<tray::MenuEntry>(std::make_shared<GtkMenuEntry>(widget));
    }

    Status make_item(const tray::ItemSpec& spec, std::function<void(const std::string&)> on_choice) override {
        // Checked before anything is made, so a repeated id leaves the existing item as it was.
        if (items_.count(spec.id)) return error("The menu bar icon exists already.");
        auto icon_folder = write_icon();
        if (!icon_folder) return Error{icon_folder.error()};
        GtkWidget* menu = gtk_menu_new();
        g_object_ref_sink(menu);
        // The menu owns this heap copy from the next statement on, so dropping the menu on the
        // failure path below frees it too.
        auto* handler = new std::function<void(const std::string&)>(std::move(on_choice));
        g_object_set_data_full(G_OBJECT(menu), "quarn-choice", handler,
                               [](gpointer p) { delete static_cast<std::function<void(const std::string&)>*>(p); });
        for (const auto& entry : spec.menu) {
            // A null entry, or one of another MenuEntry class, gives null here and is skipped.
            auto* gtk_entry = dynamic_cast<GtkMenuEntry*>(entry.get());
            if (!gtk_entry) continue;
            GtkWidget* w = gtk_entry->widget();
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
            if (GTK_IS_SEPARATOR_MENU_ITEM(w)) continue;
            // The handler finds the id on the item and the callback on the menu, so it needs no
            // captured state and can be a plain C callback.
            g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer menu_ptr) {
                                 auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "quarn-entry-id"));
                                 auto* choice = static_cast<std::function<void(const std::string&)>*>(
                                     g_object_get_data(G_OBJECT(menu_ptr), "quarn-choice"));
                                 if (id && choice) (*choice)(id);
                             }),
                             menu);
        }
        // The "category" property takes the enum value's nick as a string, and the class has to be
        // held while category points into it. It is released once the object is built.
        GEnumClass* categories = G_ENUM_CLASS(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY));
        GEnumValue* category = g_enum_get_value(categories, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        // Built with g_object_new because app_indicator_new would make the library's own type,
        // without the status icon functions set above.
        auto* indicator = APP_INDICATOR(g_object_new(quarn_indicator_get_type(), "id", spec.id.c_str(), "category",
                                                     category ? category->value_nick : nullptr, "icon-name",
                                                     "quarn-tray-symbolic", "icon-theme-path", icon_folder->c_str(), nullptr));
        g_type_class_unref(categories);
        if (!indicator) {
            g_object_unref(menu);
            return error("Quarn couldn't make its menu bar icon.");
        }
        app_indicator_set_title(indicator, spec.tooltip.c_str());
        app_indicator_set_menu(indicator, GTK_MENU(menu));
        // A new indicator is passive, which means hidden. It is made active last, when its title
        // and menu are in place.
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
        items_[spec.id] = {indicator, menu};
        return {};
    }

    bool has_item(const std::string& id) override { return items_.count(id) > 0; }

    Status set_title(const std::string& id, const std::optional<std::string>& title) override {
        auto it = items_.find(id);
        if (it == items_.end()) return error(tray::kNotAvailable);
        // The last argument is the guide, a hint at the label's widest text; none is given.
        app_indicator_set_label(it->second.indicator, title ? title->c_str() : "", "");
        return {};
    }

private:
    struct Item {
        AppIndicator* indicator = nullptr;
        GtkWidget* menu = nullptr;
    };
    GtkShell& shell_;
    // Keyed by ItemSpec::id. Each value holds one owned reference to its indicator and one to its
    // menu.
    std::map<std::string, Item> items_;
};

}  // namespace

tray::TrayHost* GtkShell::tray_host() {
    // Made on first use and kept by the shell, so later calls see the same items. Callers must not
    // delete the pointer.
    if (!tray_host_) tray_host_ = std::make_unique<GtkTrayHost>(*this);
    return tray_host_.get();
}

}  // namespace quarn::shell
