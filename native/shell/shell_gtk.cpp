/*
 * Runs the application's windows: GTK windows with one WebKitGTK view each, kept in windows_ by
 * label. A call from a page reaches serve_ipc, which checks the sender and passes it to the
 * plug-in operations, the shell operations or commands_; the answer returns to the GTK main loop
 * to finish the request. Events go the other way, as scripts run in pages that listen. Size
 * requests are tracked per window until the window system answers them. GTK and WebKit are used
 * from the main loop; work from other threads comes back through on_main_loop or run_on_main.
 */
#include "shell/shell_gtk.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <libsoup/soup.h>

#include "config/app_config.h"
#include "config/web_asset_table.h"
#include "documents/clipboard_files.h"
#include "core/app_identity.h"
#include "shell/asset_protocol.h"
#include "shell/ipc_protocol.h"
#include "shell/navigation_rules.h"
#include "shell/plugin_operations.h"
#include "shell/settings_window.h"
#include "shell/shell_operations.h"
#include "shell/tray.h"
#include "shell/window_fit.h"
#include "shell/web_notifications_gtk.h"

namespace quarn::shell {

namespace {

// The same key is set on the view and on its top-level window, because signal handlers receive
// just the widget and must find the entry in windows_ by label.
const char* kLabelKey = "quarn-window-label";

std::string label_of(WebKitWebView* view) {
    if (!view) return {};
    auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLabelKey));
    return label ? label : "";
}

// Runs `work` on a later pass through the GTK main loop.
void run_later(std::function<void()> work) {
    // Idle priority lets GTK's pending layout and drawing go first. The function lives on the heap
    // and is deleted by the destroy callback after its one run.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

Status no_window(const std::string& label) { return error("There is no window named \"" + label + "\"."); }

std::string xdg_folder(const char* variable, const char* fallback) {
    // Only an absolute path is taken from the variable, so an unset, empty or relative value falls
    // back to the home folder: with HOME=/home/me, the data folder is /home/me/.local/share.
    if (const char* v = std::getenv(variable); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/" + fallback;
}

// Finishes a scheme request with a complete answer; takes the body.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
            const Headers& headers) {
    // The pointer must come from the moved string on the heap: a short string keeps its characters
    // inside the object, so a pointer taken before the move would dangle. GBytes uses the text
    // without copying it and deletes the string with its last reference.
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    if (!content_type.empty()) webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    if (!content_type.empty()) soup_message_headers_replace(h, "Content-Type", content_type.c_str());
    // The response takes over the header object, which is why it is not released here; the other
    // three are our own references and are dropped below, once the request has the response.
    webkit_uri_scheme_response_set_http_headers(response, h);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void finish(WebKitURISchemeRequest* request, const ipc_protocol::Response& r) {
    finish(request, r.status, r.content_type, r.body, r.headers);
}

// The same, handing the body on without a copy.
void finish(WebKitURISchemeRequest* request, ipc_protocol::Response&& r) {
    finish(request, r.status, r.content_type, std::move(r.body), r.headers);
}

// Runs `work` on the GTK main loop, keeping `request` alive until then.
void on_main_loop(WebKitURISchemeRequest* request, std::function<void(WebKitURISchemeRequest*)> work) {
    struct Job {
        WebKitURISchemeRequest* request;
        std::function<void(WebKitURISchemeRequest*)> work;
    };
    // The job takes a reference of its own, so a caller may drop its reference as soon as this
    // returns. Called on the thread that runs the main loop, GLib does the work before returning;
    // from a worker it is queued.
    auto* job = new Job{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), std::move(work)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* j = static_cast<Job*>(p);
            j->work(j->request);
            return G_SOURCE_REMOVE;
        },
        job,
        [](gpointer p) {
            auto* j = static_cast<Job*>(p);
            g_object_unref(j->request);
            delete j;
        });
}

Headers request_headers(WebKitURISchemeRequest* request) {
    Headers out;
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            h,
            [](const char* name, const char* value, gpointer data) {
                static_cast<Headers*>(data)->emplace(name, value);
            },
            &out);
    }
    return out;
}

// Reads the body to its end in blocks of up to 64 KiB, waiting for the data. No stream means an
// empty body; the end (0) and a read error (negative) both stop the loop with what has come so
// far.
std::string request_body(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return body;
    char buf[65536];
    for (;;) {
        gssize n = g_input_stream_read(stream, buf, sizeof buf, nullptr, nullptr);
        if (n <= 0) break;
        body.append(buf, static_cast<std::size_t>(n));
    }
    g_object_unref(stream);
    return body;
}

bool is_app_uri(const std::string& uri) { return navigation_rules::is_app_address(uri); }

// TRUE says the decision has been made here, FALSE leaves it to WebKit, which then goes on
// loading. A new window is refused outright; a navigation is tested for any frame, and a response
// only for the main frame. So a frame that loads the video embed passes, while a main frame sent
// there starts and is stopped at its response.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!uri || !navigation_rules::navigation_may_start(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
            if (!uri || !navigation_rules::main_frame_may_show(uri)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The microphone for our own pages; every other permission is refused here.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    // A request for microphone and camera together is refused whole, since the video test fails;
    // so is one from a view that has no address yet.
    const char* uri = webkit_web_view_get_uri(view);
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) && uri && is_app_uri(uri) &&
        webkit_user_media_permission_is_for_audio_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
        !webkit_user_media_permission_is_for_video_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

// The web view's own menu (Back, Forward, Reload and the like) never shows: the pages open
// their own menus. A text field keeps its editing entries, and selected text its Copy.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
    static constexpr WebKitContextMenuAction kEditing[] = {
        WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL};
    const bool editable = webkit_hit_test_result_context_is_editable(hit);
    const bool selection = webkit_hit_test_result_context_is_selection(hit);
    if (!editable && !selection) return TRUE;
    // Walks a copy, because removing an item changes the menu's own list and would break the
    // iteration.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* i = items; i; i = i->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
        const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        // In a text field the five editing actions stay; on plain selected text only Copy does. A
        // selection outside a field therefore loses Cut, Paste, Delete and Select All along with
        // WebKit's other entries.
        bool keep = false;
        for (auto kept : kEditing)
            if (action == kept && (editable || kept == WEBKIT_CONTEXT_MENU_ACTION_COPY)) keep = true;
        if (!keep) webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0;
}

// A drag from a file manager offers the files' addresses only, and the page gets no files
// from it: the view keeps the addresses it receives, tells the page whether they name files,
// and hands them to the page's drop when the drag is dropped on it.
void on_drag_data_received(WebKitWebView* view, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer) {
    if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
    std::string list;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** u = uris; *u; ++u) list += std::string(*u) + "\r\n";
        g_strfreev(uris);
    }
    const bool files = clipboard::dropped_files_wanted(list);
    // Kept on the view until the drop; setting it again frees the list of the previous drag.
    g_object_set_data_full(G_OBJECT(view), "quarn-drag-uris", g_strdup(list.c_str()), g_free);
    const std::string mark = std::string("document.documentElement.dataset.quarnDragFiles = \"") +
                             (files ? "true" : "false") + "\";";
    webkit_web_view_evaluate_javascript(view, mark.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean on_drag_drop(WebKitWebView* view, GdkDragContext*, gint, gint, guint, gpointer) {
    auto* uris = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "quarn-drag-uris"));
    clipboard::remember_dropped_uri_list(uris ? uris : "");
    // Cleared after the hand-over, since `uris` points into the string that this frees. A later
    // drop then doesn't hand on the files of this one.
    g_object_set_data(G_OBJECT(view), "quarn-drag-uris", nullptr);
    return FALSE;  // the page's own drop goes on
}

// Marks our pages with the platform, their window's label, whether the screen shows
// transparency (a panel paints its own surface where it does not) and the native clipboard
// commands (the web clipboard cannot carry files).
std::string marker_script(const std::string& label, bool composited) {
    // The label goes through JSON so that quotes or backslashes in it still make a valid script
    // string: main becomes "main" with its quotes. The address test comes first because the script
    // is injected into every frame, the video embed's included.
    const std::string l = quarn::json(label).dump();
    return "(() => { if (location.protocol !== \"quarn-app:\" || location.host !== \"localhost\") return;"
           " const root = document.documentElement; if (!root) return;"
           " root.dataset.quarnShell = \"linux\"; root.dataset.quarnWindow = " + l + ";"
           " root.dataset.quarnNativeClipboard = \"true\";"
           " root.dataset.quarnComposited = \"" + (composited ? "true" : "false") + "\"; })();";
}

// At document start the marks are on the root element before the page's own scripts look for them.
// The script text is fixed when it is added, so a later change of `composited` needs a new script,
// as composition_changed makes.
void add_marker_script(WebKitUserContentManager* content, const std::string& label, bool composited) {
    WebKitUserScript* script =
        webkit_user_script_new(marker_script(label, composited).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void disable_hidden_throttling(WebKitSettings* settings) {
    // Matched by name: a feature that the installed WebKitGTK does not have is simply not met.
    // Left on, these would slow the timers and stop the animations of hidden pages, such as those
    // of windows made before they are shown.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* f = webkit_feature_list_get(features, i);
        const std::string id = webkit_feature_get_identifier(f);
        if (id == "HiddenPageDOMTimerThrottling" || id == "HiddenPageDOMTimerThrottlingAutoIncreases" ||
            id == "PageVisibilityBasedProcessSuppression" || id == "HiddenPageCSSAnimationSuspension")
            webkit_settings_set_feature_enabled(settings, f, FALSE);
    }
    webkit_feature_list_unref(features);
}

}  // namespace

void after_drawn_frame(WebKitWebView* view, std::function<void()> then) {
    // Two animation frames: by the second the page's first frame is drawn and handed over; a
    // little later the window shows it.
    webkit_web_view_call_async_javascript_function(
        view, "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true;", -1,
        nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // The callback runs whether the script ended or failed, and the result is dropped in
            // both cases, so `then` still runs if the page could not draw. Ownership of the
            // function passes from the script call to the timer, which deletes it after its run.
            if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
                g_object_unref(v);
            g_timeout_add_full(
                G_PRIORITY_DEFAULT, 300,
                +[](gpointer d) -> gboolean {
                    (*static_cast<std::function<void()>*>(d))();
                    return G_SOURCE_REMOVE;
                },
                data, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
        },
        new std::function<void()>(std::move(then)));
}

void apply_desktop_theme(GtkShell* shell) {
    GtkSettings* gs = gtk_settings_get_default();
    if (!gs) return;
    // An override wins over the desktop's preference, and a value other than "dark" counts as
    // light. desktop_prefers_dark_ is kept apart from it, so clearing the override returns to the
    // desktop's choice.
    bool dark = shell->desktop_prefers_dark_;
    if (shell->theme_override_) dark = *shell->theme_override_ == "dark";
    g_object_set(gs, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

GtkShell::GtkShell(bool automation) : automation_(automation), main_thread_(std::this_thread::get_id()) {
    page_loader_ = std::make_unique<WorkerPool>(2);
    // Built once from the hashes of the embedded scripts and sent with the HTML pages. serve_app
    // reads it on a worker thread without a lock, so it must not change after the constructor.
    content_security_policy_ = app_config::content_security_policy(web_assets::embedded().script_hashes());

    const std::string data = xdg_folder("XDG_DATA_HOME", ".local/share") + "/" + kApplicationIdentifier + "/webkit";
    const std::string cache = xdg_folder("XDG_CACHE_HOME", ".cache") + "/" + kApplicationIdentifier + "/webkit";
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    using Serve = void (GtkShell::*)(WebKitURISchemeRequest*);
    struct Scheme {
        const char* name;
        Serve serve;
    };
    static const Scheme schemes[] = {{app_config::kAppScheme, &GtkShell::serve_app},
                                     {app_config::kIpcScheme, &GtkShell::serve_ipc},
                                     {app_config::kAssetScheme, &GtkShell::serve_asset}};
    for (const auto& s : schemes) {
        // The callback gets a single pointer, so the shell and the member function travel as a
        // pair, which is deleted with the registration.
        auto* bound = new std::pair<GtkShell*, Serve>(this, s.serve);
        webkit_web_context_register_uri_scheme(
            context_, s.name,
            [](WebKitURISchemeRequest* request, gpointer p) {
                auto* b = static_cast<std::pair<GtkShell*, Serve>*>(p);
                (b->first->*(b->second))(request);
            },
            bound, [](gpointer p) { delete static_cast<std::pair<GtkShell*, Serve>*>(p); });
        // Secure keeps WebKit from treating these addresses as insecure content. CORS-enabled lets
        // an app page fetch from the IPC and asset schemes, whose origins differ from its own;
        // without it the requests would fail before reaching the handlers.
        webkit_security_manager_register_uri_scheme_as_secure(security, s.name);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.name);
    }

    if (automation_) {
        // Automation must be allowed on the context before a session can begin; automation_started
        // then arranges how the session gets its view.
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                             static_cast<GtkShell*>(self)->automation_started(session);
                         }),
                         this);
    }
    grant_app_notifications(context_);
    follow_desktop_theme();
    follow_screen_composition();
}

GtkShell::~GtkShell() {
    if (interface_settings_) g_object_unref(interface_settings_);
}

// The desktop's dark or light preference: GNOME's color-scheme setting where it exists,
// else a GTK theme whose name ends "-dark", else GTK's own preference. WebKitGTK answers
// prefers-color-scheme from gtk-application-prefer-dark-theme, and prefers-reduced-motion
// from gtk-enable-animations.
void GtkShell::follow_desktop_theme() {
    GtkSettings* gs = gtk_settings_get_default();
    if (!gs) return;
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    // Read before apply_desktop_theme writes the same property, or the shell would take its own
    // setting for the desktop's.
    g_object_get(gs, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    std::string name = theme_name ? theme_name : "";
    g_free(theme_name);
    // The name must be longer than the ending: "Adwaita-dark" counts, a theme named just "-dark"
    // does not.
    desktop_prefers_dark_ = prefer_dark || (name.size() > 5 && name.compare(name.size() - 5, 5, "-dark") == 0);

    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // The lookup comes first because g_settings_new ends the program when the schema is not
    // installed, and reading a key that the schema lacks does the same.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (schema && g_settings_schema_has_key(schema, "color-scheme")) {
        interface_settings_ = g_settings_new("org.gnome.desktop.interface");
        auto read = +[](GSettings* settings, const gchar*, gpointer self) {
            auto* shell = static_cast<GtkShell*>(self);
            gchar* scheme = g_settings_get_string(settings, "color-scheme");
            std::string s = scheme ? scheme : "";
            g_free(scheme);
            // On the first read, a value such as "default" leaves the answer taken from GTK's
            // theme above in place.
            if (s == "prefer-dark") shell->desktop_prefers_dark_ = true;
            else if (s == "prefer-light") shell->desktop_prefers_dark_ = false;
            apply_desktop_theme(shell);
        };
        read(interface_settings_, "color-scheme", this);
        g_signal_connect(interface_settings_, "changed::color-scheme", G_CALLBACK(read), this);
    }
    if (schema) g_settings_schema_unref(schema);
    apply_desktop_theme(this);
}

// Whether the screen has a compositing manager, now and whenever one starts or stops.
void GtkShell::follow_screen_composition() {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen) return;
    composited_ = gdk_screen_is_composited(screen);
    // A screen that changes size or monitors: every window fits the room there is now.
    auto refit_all = G_CALLBACK(+[](GdkScreen*, gpointer self) {
        auto* shell = static_cast<GtkShell*>(self);
        for (auto& [label, w] : shell->windows_) shell->refit(w);
    });
    g_signal_connect(screen, "monitors-changed", refit_all, this);
    g_signal_connect(screen, "size-changed", refit_all, this);
    g_signal_connect(screen, "composited-changed", G_CALLBACK(+[](GdkScreen* s, gpointer self) {
                         static_cast<GtkShell*>(self)->composition_changed(gdk_screen_is_composited(s));
                     }),
                     this);
}

void GtkShell::composition_changed(bool composited) {
    composited_ = composited;
    const std::string mark = std::string("if (location.protocol === \"quarn-app:\" && location.host === \"localhost\")"
                                         " document.documentElement.dataset.quarnComposited = \"") +
                             (composited ? "true" : "false") + "\";";
    for (auto& [label, w] : windows_) {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(w.view);
        // The mark is set twice: the new script covers pages loaded from now on, and `mark`
        // changes the page that is loaded now. Removing all scripts takes away every user script
        // of the view, so one added elsewhere would have to be added again here.
        webkit_user_content_manager_remove_all_scripts(content);
        add_marker_script(content, label, composited);
        webkit_web_view_evaluate_javascript(w.view, mark.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

// `related`, when given, is a view whose web process the new view shares.
WebKitWebView* GtkShell::make_view(const std::string& label, WebKitWebView* related) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // End-to-end tests record from WebKit's stand-in microphone.
    if (std::getenv("QUARN_MOCK_CAPTURE_DEVICES")) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (std::getenv("QUARN_DEVELOPER_EXTRAS")) webkit_settings_set_enable_developer_extras(settings, TRUE);
    disable_hidden_throttling(settings);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    add_marker_script(content, label, composited_);

    // Our pages may play sound without a gesture: the interface sounds also play in the hidden main window.
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // A related view takes the context (the one shared context) and the automation flag of the
    // view it is related to.
    auto* view = WEBKIT_WEB_VIEW(
        related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings, "user-content-manager",
                               content, "website-policies", policies, nullptr)
                : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings, "user-content-manager",
                               content, "is-controlled-by-automation", automation_ ? TRUE : FALSE, "website-policies",
                               policies, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(policies);
    // The label is the view's identity for the handlers below and for serve_ipc; it must be there
    // before the page loads, or the page's first calls would be refused.
    g_object_set_data_full(G_OBJECT(view), kLabelKey, g_strdup(label.c_str()), g_free);

    // The handlers are connected before create_window loads an address, so the first navigation is
    // already put to on_decide_policy.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
    route_web_notifications(view, label);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer self) {
                         static_cast<GtkShell*>(self)->close_requested(label_of(v));
                     }),
                     this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer self) {
                         // A start drops what belonged to the previous document; a finish lets the
                         // main window's first load set off the drawing ahead.
                         if (e == WEBKIT_LOAD_STARTED) static_cast<GtkShell*>(self)->page_started(label_of(v));
                         if (e == WEBKIT_LOAD_FINISHED) static_cast<GtkShell*>(self)->page_loaded(label_of(v));
                     }),
                     this);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason reason, gpointer) {
                         const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED               ? "it crashed"
                                           : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it ran out of memory"
                                                                                                : "it was ended";
                         std::cerr << "The page of the " << label_of(v) << " window stopped (" << why
                                   << "); loading it again.\n";
                         // The reload raises load-changed again, so page_started clears the dead
                         // page's listeners and HTTP requests, and the new page registers afresh.
                         // Views that share a web process lose it together, and this handler
                         // reloads the view it is called for.
                         webkit_web_view_reload(v);
                     }),
                     nullptr);
    return view;
}

Status GtkShell::create_main_window() {
    const auto& m = app_config::configuration().main_window;
    WindowSpec spec;
    // show_main_window, page_loaded and automation_view look for the literal "main", so the
    // configured label has to be that.
    spec.label = m.label;
    spec.page = m.page;
    spec.title = m.title;
    spec.size = {m.initial.width, m.initial.height};
    spec.min_size = WindowSize{m.minimum.width, m.minimum.height};
    spec.max_size = WindowSize{m.maximum.width, m.maximum.height};
    spec.resizable = m.resizable;
    spec.decorated = m.decorated;
    spec.transparent = m.transparent;
    spec.visible = false;  // shown after the setup hook
    spec.hide_on_close = true;
    return create_window(spec);
}

Status GtkShell::create_window(const WindowSpec& spec) {
    // Tested before anything is built: a second window under the same label would take over the
    // first one's entry in windows_.
    if (find(spec.label)) return error("A window named \"" + spec.label + "\" exists already.");
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), spec.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(win), spec.resizable);
    gtk_window_set_decorated(GTK_WINDOW(win), spec.decorated);
    gtk_window_set_keep_above(GTK_WINDOW(win), spec.keep_above);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(win), spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(win), spec.skip_taskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(win), spec.accept_focus);
    gtk_window_set_focus_on_map(GTK_WINDOW(win), spec.accept_focus);
    if (spec.sticky) gtk_window_stick(GTK_WINDOW(win));

    // The panels' small pages share one web process: at start-up the main page then loads
    // beside one more process, not beside four.
    WebKitWebView* related = nullptr;
    // An empty group name relates the view to no other. Any view of the group will do, since they
    // share one process; the last one met is taken. The relation can be set only while a view is
    // constructed, so it is found first.
    if (!spec.web_process_group.empty())
        for (const auto& [label, other] : windows_)
            if (other.web_process_group == spec.web_process_group) related = other.view;
    WebKitWebView* view = make_view(spec.label, related);
    if (spec.transparent) {
        // The visual has to be set before the window is realized; without an RGBA visual the
        // window stays opaque. The view's own background is cleared too, since it would otherwise
        // cover the transparent window with an opaque colour.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(win))) gtk_widget_set_visual(win, rgba);
        gtk_widget_set_app_paintable(win, TRUE);
        GdkRGBA clear = {0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));

    // The entry is filled before the geometry calls, which read the window and its limits from it,
    // and before the signals are connected, whose handlers find it by label.
    Window& w = windows_[spec.label];
    w.label = spec.label;
    w.window = GTK_WINDOW(win);
    w.view = view;
    w.hide_on_close = spec.hide_on_close;
    w.web_process_group = spec.web_process_group;
    w.min_size = spec.min_size;
    w.max_size = spec.max_size;
    apply_geometry(w);
    // A window asked for larger than the screen starts at a size that fits. The real frame can be
    // measured only after mapping, so refit takes it into account on the map event.
    const WindowSize first = window_fit::size_within(spec.size, limits_of(w), room(w));
    gtk_window_set_default_size(GTK_WINDOW(win), first.width, first.height);
    g_object_set_data_full(G_OBJECT(win), kLabelKey, g_strdup(spec.label.c_str()), g_free);

    g_signal_connect(win, "size-allocate", G_CALLBACK(+[](GtkWidget* widget, GdkRectangle*, gpointer self) {
                         auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kLabelKey));
                         static_cast<GtkShell*>(self)->size_allocated(label ? label : "");
                     }),
                     this);
    // Framed by the window manager, maximised or back: the limits are set again for the room.
    g_signal_connect(win, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer self) -> gboolean {
                         auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kLabelKey));
                         auto* shell = static_cast<GtkShell*>(self);
                         if (Window* found = shell->find(label ? label : "")) shell->refit(*found);
                         return FALSE;
                     }),
                     this);
    g_signal_connect(win, "window-state-event",
                     G_CALLBACK(+[](GtkWidget* widget, GdkEventWindowState* e, gpointer self) -> gboolean {
                         // Focus and minimising raise this event too; only maximised and full
                         // screen change the limits, through `filling` in limits_of.
                         if (!(e->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))) return FALSE;
                         auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kLabelKey));
                         auto* shell = static_cast<GtkShell*>(self);
                         if (Window* found = shell->find(label ? label : "")) shell->apply_geometry(*found);
                         return FALSE;
                     }),
                     this);
    g_signal_connect(win, "delete-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer self) -> gboolean {
                         auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kLabelKey));
                         auto* shell = static_cast<GtkShell*>(self);
                         Window* found = shell->find(label ? label : "");
                         // TRUE stops GTK from destroying the window, so its page stays loaded and
                         // can be shown again at once. Otherwise GTK destroys the window and the
                         // "destroy" handler below removes the entry.
                         if (found && found->hide_on_close) {
                             gtk_widget_hide(widget);
                             return TRUE;
                         }
                         return FALSE;
                     }),
                     this);
    // Pointers and references to this window's entry in windows_ end here; code that may destroy a
    // window must look it up again afterwards.
    g_signal_connect(win, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                         auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kLabelKey));
                         static_cast<GtkShell*>(self)->window_destroyed(label ? label : "");
                     }),
                     this);
    // Many desktops show no tray: Ctrl+W closes (the main window hides), and the key
    // equivalents shown in the tray menu work in every window of ours.
    g_signal_connect(win, "key-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* key, gpointer self) -> gboolean {
                         // This runs before the key reaches the web view: true keeps it from the
                         // page, false passes it on.
                         return static_cast<GtkShell*>(self)->key_pressed(GTK_WINDOW(widget), key);
                     }),
                     this);

    gtk_widget_show(GTK_WIDGET(view));
    // The page may carry a query, as in "settings.html?section=about". Loading comes last, with
    // the entry, the label and the handlers in place.
    const std::string uri = std::string(app_config::kAppOrigin) + "/" + spec.page;
    webkit_web_view_load_uri(view, uri.c_str());
    if (spec.visible) gtk_widget_show(win);
    return {};
}

// The work area of the monitor the window is on (the primary one before it is shown).
GdkRectangle GtkShell::work_area(const Window& w) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    // A window that has not been realized has no GdkWindow, and a display may name no primary
    // monitor; the first monitor then serves. With none at all the area stays 0 by 0, which room
    // and center_window take as unknown.
    GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// The inner size that fits in the work area with the window's frame.
WindowSize GtkShell::room(const Window& w) {
    const GdkRectangle area = work_area(w);
    // An unknown work area must not shrink windows, so 65536 by 65536 stands for no limit.
    // Otherwise the frame is taken off: a 1920 by 1040 area with a frame of 2 by 38 leaves 1918 by
    // 1002.
    if (area.width <= 0 || area.height <= 0) return {1 << 16, 1 << 16};
    return {std::max(1, area.width - w.frame.width), std::max(1, area.height - w.frame.height)};
}

window_fit::Limits GtkShell::limits_of(const Window& w, bool own) {
    // A fixed size acts as minimum and maximum at once. `own` looks past it to the window's own
    // limits, which set_window_size needs: checked against the old fixed size, a new one could not
    // differ from it.
    const auto& min_size = w.fixed_size && !own ? w.fixed_size : w.min_size;
    const auto& max_size = w.fixed_size && !own ? w.fixed_size : w.max_size;
    // The window system's state: GTK's own flag follows only after the state event.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    const bool filling = gdk && (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
    return window_fit::limits(min_size, max_size, room(w), filling);
}

// The hints replace the earlier ones as a whole, so both limits are worked out on each call; one
// whose bit is missing from the mask no longer holds.
void GtkShell::apply_geometry(Window& w) {
    GdkGeometry g{};
    int mask = 0;
    const auto limits = limits_of(w);
    if (limits.min) {
        g.min_width = limits.min->width;
        g.min_height = limits.min->height;
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (limits.max) {
        g.max_width = limits.max->width;
        g.max_height = limits.max->height;
        mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(w.window, nullptr, &g, static_cast<GdkWindowHints>(mask));
}

// Once the window manager has framed the window, or the screen changed: the limits follow
// the room there is, and a window larger than that room is brought inside the work area.
void GtkShell::refit(Window& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (!gdk || !gtk_widget_get_mapped(GTK_WIDGET(w.window))) return;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    WindowSize inner{};
    gtk_window_get_size(w.window, &inner.width, &inner.height);
    // The frame is what the outer size has beyond the inner one: 1000 by 738 around 1000 by 700
    // gives 0 by 38. Negative differences are held at 0. It is stored before apply_geometry, since
    // room subtracts it from the work area.
    w.frame = {std::max(0, frame.width - inner.width), std::max(0, frame.height - inner.height)};
    apply_geometry(w);
    if (gtk_window_is_maximized(w.window)) return;
    const WindowSize fits = room(w);
    const WindowSize now = coming_size(w);
    if (now.width <= fits.width && now.height <= fits.height) return;
    const WindowSize size = window_fit::size_within(now, limits_of(w), fits);
    gtk_window_resize(w.window, size.width, size.height);
    // forget_request also clears requested_size, so the new request is recorded after it;
    // size_allocated then follows it up.
    forget_request(w);
    w.requested_size = size;
    const GdkRectangle area = work_area(w);
    // The window moves no further than needed: with a 1280 wide area at 0, a size of 1000 and a
    // frame of 2, x may be at most 278, so 600 becomes 278 and 100 stays. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow.
    const int x = std::clamp(frame.x, area.x, std::max(area.x, area.x + area.width - size.width - w.frame.width));
    const int y = std::clamp(frame.y, area.y, std::max(area.y, area.y + area.height - size.height - w.frame.height));
    gtk_window_move(w.window, x, y);
}

// The pointer leads into windows_ and holds until that entry is erased; null means there is no
// such window.
GtkShell::Window* GtkShell::find(const std::string& label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : &it->second;
}

Result<GtkShell::Window*> GtkShell::window(const std::string& label) {
    if (Window* w = find(label)) return w;
    return Error{no_window(label).error()};
}

bool GtkShell::has_window(const std::string& label) { return find(label) != nullptr; }

std::vector<std::string> GtkShell::window_labels() {
    std::vector<std::string> out;
    for (const auto& [label, w] : windows_) out.push_back(label);
    return out;
}

Result<WindowState> GtkShell::window_state(const std::string& label) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    GtkWindow* win = (*w)->window;
    WindowState s;
    s.title = gtk_window_get_title(win) ? gtk_window_get_title(win) : "";
    gtk_window_get_size(win, &s.inner_size.width, &s.inner_size.height);
    // Until the window is realized the inner size stands in for the outer one, and minimized keeps
    // its default. After that the window system's frame gives size and position, decorations
    // included.
    s.outer_size = s.inner_size;
    gtk_window_get_position(win, &s.x, &s.y);
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(win))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        s.outer_size = {frame.width, frame.height};
        s.x = frame.x;
        s.y = frame.y;
        s.minimized = gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED;
    }
    s.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(win));
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    s.theme = dark ? "dark" : "light";
    s.visible = gtk_widget_get_visible(GTK_WIDGET(win));
    s.focused = gtk_window_is_active(win);
    s.maximized = gtk_window_is_maximized(win);
    // set_window_resizable leaves GTK's flag on and fixes the size through limits instead, so the
    // flag alone would call a fixed window resizable.
    s.resizable = gtk_window_get_resizable(win) && !(*w)->fixed_size;
    return s;
}

Status GtkShell::show_window(const std::string& label) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    gtk_widget_show(GTK_WIDGET((*w)->window));
    return {};
}

Status GtkShell::hide_window(const std::string& label) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    gtk_widget_hide(GTK_WIDGET((*w)->window));
    return {};
}

Status GtkShell::close_window(const std::string& label) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    // Destroying does not pass through delete-event, so hide_on_close has no say and even the main
    // window goes. The destroy handler erases the entry before this returns, so the label can be
    // used again at once.
    gtk_widget_destroy(GTK_WIDGET((*w)->window));
    return {};
}

Status GtkShell::unminimize_window(const std::string& label) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    // Only a minimised window: deiconifying one still waiting for its map maps it again.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED)) gtk_window_deiconify((*w)->window);
    return {};
}

Status GtkShell::focus_window(const std::string& label) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    gtk_window_present_with_time((*w)->window, GDK_CURRENT_TIME);
    gtk_widget_grab_focus(GTK_WIDGET((*w)->view));
    return {};
}

// The three fields describe one request and are cleared together, or a new request would begin
// with the retries of the last.
void GtkShell::forget_request(Window& w) {
    w.requested_size.reset();
    w.answered_size.reset();
    w.resize_retries = 0;
}

// A window manager that answers late can apply a stale request after ours: GTK then meets a
// size outside the new limits and asks for the nearest size within them, which the window
// manager applies last. A size other than the one asked for is answered by asking again, a
// few times, so a window manager that keeps its own size is not asked for ever.
void GtkShell::size_allocated(const std::string& label) {
    constexpr int kMaxResizeRetries = 3;
    Window* w = find(label);
    if (!w || !w->requested_size) return;
    WindowSize size{};
    gtk_window_get_size(w->window, &size.width, &size.height);
    const WindowSize asked = *w->requested_size;
    if (size.width == asked.width && size.height == asked.height) {
        forget_request(*w);
        return;
    }
    // GTK may allocate the same size several times; a repeat of the last answer is not counted.
    if (w->answered_size && w->answered_size->width == size.width && w->answered_size->height == size.height) return;
    w->answered_size = size;
    // Asked for 800 by 600 and given 700, 710 and 720 wide in turn, the window is asked again
    // three times; a fourth different size ends the request and is accepted. A maximised window
    // ends it without asking again.
    if (w->resize_retries >= kMaxResizeRetries || gtk_window_is_maximized(w->window)) {
        forget_request(*w);
        return;
    }
    ++w->resize_retries;
    // Not while GTK is allocating: the request goes out on the next pass through the loop.
    run_later([this, label, asked] {
        // The window may be gone or a newer size requested by now, so it is looked up by label and
        // the size compared before asking.
        Window* again = find(label);
        if (again && again->requested_size && again->requested_size->width == asked.width &&
            again->requested_size->height == asked.height)
            gtk_window_resize(again->window, asked.width, asked.height);
    });
}

// The size asked for while the window system has not applied it yet, else the current one.
WindowSize GtkShell::coming_size(const Window& w) {
    if (w.requested_size) return *w.requested_size;
    WindowSize size{};
    gtk_window_get_size(w.window, &size.width, &size.height);
    return size;
}

Status GtkShell::set_window_size(const std::string& label, WindowSize size) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    // The window system keeps a window within its limits, and ours keep it on the screen:
    // expect the size it will give.
    WindowSize expected = window_fit::size_within(size, limits_of(**w, true), room(**w));
    // A window that is not resizable is fixed at the new size.
    if ((*w)->fixed_size) {
        (*w)->fixed_size = expected;
        // The limits must move to the new size first: with the old fixed size still as minimum and
        // maximum, the resize below would be held at it.
        apply_geometry(**w);
    }
    gtk_window_resize((*w)->window, expected.width, expected.height);
    forget_request(**w);
    (*w)->requested_size = expected;
    return {};
}

// nullopt removes the window's own minimum. For a window held at a fixed size the value is kept
// but does not enter the hints until the window is resizable again; set_window_size respects it
// meanwhile.
Status GtkShell::set_window_min_size(const std::string& label, std::optional<WindowSize> size) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    (*w)->min_size = size;
    apply_geometry(**w);
    return {};
}

Status GtkShell::set_window_max_size(const std::string& label, std::optional<WindowSize> size) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    (*w)->max_size = size;
    apply_geometry(**w);
    return {};
}

Status GtkShell::set_window_resizable(const std::string& label, bool resizable) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    GtkWindow* win = (*w)->window;
    // A window that is not resizable is held at its size by limits of ours: GTK's own fixed size
    // follows its content's natural size, and a web view's is the page as last laid out, which
    // is still the old size while a resize is on its way. The size kept is the current one, or
    // the one just asked for when the window system has not applied it yet.
    if (resizable)
        (*w)->fixed_size.reset();
    else
        (*w)->fixed_size = coming_size(**w);
    gtk_window_set_resizable(win, TRUE);
    apply_geometry(**w);
    // The wider limits let GTK fall back to the size it last heard of: ask for the pending one.
    if (const auto& asked = (*w)->requested_size) gtk_window_resize(win, asked->width, asked->height);
    return {};
}

Status GtkShell::set_window_position(const std::string& label, int x, int y) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    gtk_window_move((*w)->window, x, y);
    return {};
}

Status GtkShell::center_window(const std::string& label) {
    auto w = window(label);
    if (!w) return Error{w.error()};
    GtkWindow* win = (*w)->window;
    const GdkRectangle area = work_area(**w);
    if (area.width <= 0 || area.height <= 0) return {};
    // Centre the size asked for when the window system has not applied it yet.
    const WindowSize size = coming_size(**w);
    // In a 1920 by 1040 area at 0,0 a window of 860 by 620 goes to 530,210. Adding the area's
    // corner keeps the window on its own monitor when several stand side by side.
    gtk_window_move(win, area.x + (area.width - size.width) / 2, area.y + (area.height - size.height) / 2);
    return {};
}

Status GtkShell::set_window_theme(const std::string& label, std::optional<std::string> theme) {
    // The label only has to name an existing window; the override applies to the whole
    // application, and nullopt gives the choice back to the desktop.
    if (!find(label)) return no_window(label);
    // GTK keeps one dark preference for the whole application.
    theme_override_ = std::move(theme);
    apply_desktop_theme(this);
    return {};
}

Status GtkShell::start_dragging(const std::string& label) {
    // A panel drags from the press on its page, and only while the button is held.
    if (panel_host_ && panel_host_->has_panel(label)) return panel_host_->start_drag(label);
    auto w = window(label);
    if (!w) return Error{w.error()};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET((*w)->window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag((*w)->window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    return {};
}

Status GtkShell::set_drag_region(const std::string& label, const DragRegion& region) {
    if (panel_host_ && panel_host_->has_panel(label)) return panel_host_->set_drag_region(label, region);
    // Other windows drag only when their page asks.
    if (!find(label)) return no_window(label);
    return {};
}

void GtkShell::show_main_window() {
    if (!on_main()) return run_on_main([this] { show_main_window(); });
    Window* w = find("main");
    if (!w) return;
    // Presenting shows, raises and focuses. Only a minimised window is deiconified: on a
    // window still waiting for its first map, deiconifying sends it a second map request.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED)) gtk_window_deiconify(w->window);
    gtk_window_present_with_time(w->window, GDK_CURRENT_TIME);
}

// Only a page that has asked for an event is sent it. The routes are dropped when a page starts
// loading, so a new document has to listen again.
void GtkShell::listen(const std::string& label, const std::string& event) { routes_.listen(label, event); }

void GtkShell::unlisten(const std::string& label, const std::string& event) { routes_.unlisten(label, event); }

void GtkShell::deliver(Window& w, const std::string& event, const quarn::json& payload) {
    // Ill-formed UTF-8 in the payload becomes U+FFFD; with the default error handler the dump
    // would throw here.
    const std::string script = event_delivery_script(
        event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkShell::emit(const std::string& event, const quarn::json& payload) {
    if (!on_main()) return run_on_main([this, event, payload] { emit(event, payload); });
    for (const auto& label : routes_.listeners(event))
        if (Window* w = find(label)) deliver(*w, event, payload);
}

void GtkShell::emit_to(const std::string& label, const std::string& event, const quarn::json& payload) {
    if (!on_main()) return run_on_main([this, label, event, payload] { emit_to(label, event, payload); });
    Window* w = find(label);
    if (!w || !routes_.listens(label, event)) return;  // dropped: nobody would hear it
    deliver(*w, event, payload);
}

void GtkShell::run_on_main(std::function<void()> work) {
    // On the main thread the work is done when this returns; from another thread it may only have
    // been queued, so its outcome can't be relied on yet.
    if (on_main()) return work();
    auto* job = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void GtkShell::quit(int status) {
    if (!on_main()) return run_on_main([this, status] { quit(status); });
    exit_status_ = status;
    gtk_main_quit();
}

bool GtkShell::key_pressed(GtkWindow* window, GdkEventKey* key) {
    // Caps Lock and Num Lock are masked out, so that the exact comparison with Ctrl below still
    // works while they are on. Without Ctrl or Alt the key is ordinary typing and goes to the
    // page.
    const auto mods = key->state & gtk_accelerator_get_default_mod_mask();
    if (!(mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return false;
    const guint keyval = gdk_keyval_to_lower(key->keyval);
    if (mods == GDK_CONTROL_MASK && keyval == GDK_KEY_w) {
        // Closing this way raises delete-event, so a window with hide_on_close hides. The
        // comparison is exact: Ctrl+Shift+W is not this shortcut.
        gtk_window_close(window);
        return true;
    }
    std::string pressed;
    if (mods & GDK_CONTROL_MASK) pressed += "Ctrl+";
    if (mods & GDK_MOD1_MASK) pressed += "Alt+";
    if (mods & GDK_SHIFT_MASK) pressed += "Shift+";
    // The key as typed without Shift: Shift+C arrives as "C", Alt+Shift+R may as "®".
    guint plain = keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(key->window));
    guint unshifted = 0;
    if (gdk_keymap_translate_keyboard_state(keymap, key->hardware_keycode, GdkModifierType(0), key->group, &unshifted,
                                            nullptr, nullptr, nullptr))
        plain = gdk_keyval_to_lower(unshifted);
    const gunichar c = gdk_keyval_to_unicode(plain);
    // Only printable ASCII other than space can be a shortcut; function and arrow keys have no
    // character, give 0 and end here. Ctrl+Shift+C goes on as "Ctrl+Shift+c".
    if (c < 0x21 || c > 0x7e) return false;
    pressed += static_cast<char>(c);
    auto entry = tray::entry_of_shortcut(pressed);
    if (!entry) return false;
    tray::handle_menu_event(*this, *entry);
    return true;
}

// A page's own window.close comes here and not through delete-event, so the hide_on_close rule is
// applied again.
void GtkShell::close_requested(const std::string& label) {
    Window* w = find(label);
    if (!w) return;
    if (w->hide_on_close) gtk_widget_hide(GTK_WIDGET(w->window));
    else gtk_widget_destroy(GTK_WIDGET(w->window));
}

void GtkShell::window_destroyed(const std::string& label) {
    routes_.forget(label);
    windows_.erase(label);
}

void GtkShell::page_started(const std::string& label) {
    routes_.forget(label);
    plugin_operations::page_started(label);
}

// Once the main window has drawn its page, the panels draw theirs out of sight and the
// settings window is made hidden with its page loaded, so that each first showing draws at
// once; one at a time, after the main window.
void GtkShell::page_loaded(const std::string& label) {
    // drawing_ahead_ is set on the first load and not cleared here, so a reload of the main page
    // doesn't repeat the work.
    if (label != "main" || drawing_ahead_) return;
    Window* w = find(label);
    if (!w) return;
    drawing_ahead_ = true;
    after_drawn_frame(w->view, [this] {
        auto make_settings = [this] { (void)settings_window::preload(this); };
        // make_settings is passed on as what to do after the panels are drawn; without a panel
        // host it runs directly.
        if (PanelHost* host = panel_host()) host->draw_unseen(make_settings);
        else make_settings();
    });
}

void GtkShell::automation_started(WebKitAutomationSession* session) {
    automation_session_ = true;
    const auto& identity = app_config::configuration().identity;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "quarn");
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                         return static_cast<GtkShell*>(self)->automation_view();
                     }),
                     this);
}

// WebDriver's view is the main window, made on its request and loading the main page as at
// a normal start.
WebKitWebView* GtkShell::automation_view() {
    if (Window* w = find("main")) return webkit_web_view_is_controlled_by_automation(w->view) ? w->view : nullptr;
    if (auto s = create_main_window(); !s) return nullptr;
    show_main_window();
    return find("main")->view;
}

void GtkShell::serve_app(WebKitURISchemeRequest* request) {
    const char* raw = webkit_uri_scheme_request_get_path(request);
    std::string path = ipc_protocol::percent_decode(raw ? raw : "/");
    auto* held = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    // The asset is fetched on a worker so that the main loop stays free, and the request is
    // finished back on the main loop, where WebKit's objects belong.
    page_loader_->post([this, path, held] {
        auto asset = web_assets::embedded().get(path);
        std::string csp = content_security_policy_;
        on_main_loop(held, [asset = std::move(asset), csp](WebKitURISchemeRequest* r) mutable {
            if (!asset) {
                finish(r, 500, "text/plain; charset=utf-8", asset.error(), {});
                return;
            }
            Headers headers;
            if (asset->html) headers.emplace("Content-Security-Policy", csp);
            headers.emplace("Access-Control-Allow-Origin", app_config::kAppOrigin);
            // no-cache makes WebKit ask again before reusing a stored copy, so pages of an updated
            // program are not mixed with old ones.
            headers.emplace("Cache-Control", "no-cache");
            finish(r, 200, asset->content_type, std::move(asset->bytes), headers);
        });
        g_object_unref(held);
    });
}

void GtkShell::serve_ipc(WebKitURISchemeRequest* request) {
    ipc_protocol::Request in;
    in.headers = request_headers(request);
    // The sender first: nothing else is read or run for another origin.
    auto origin = in.headers.find("Origin");
    if (origin == in.headers.end() || origin->second != app_config::kAppOrigin) {
        finish(request, ipc_protocol::refusal(403, ipc_protocol::kForeignOrigin));
        return;
    }
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    // The label comes from the view that sent the request, not from anything the page says, and
    // the plug-in operations check their grants against it. A view whose window is gone is
    // refused.
    in.window_label = label_of(view);
    if (in.window_label.empty() || !find(in.window_label)) {
        finish(request, ipc_protocol::refusal(403, ipc_protocol::kForeignOrigin));
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    in.method = method ? method : "GET";
    const char* path = webkit_uri_scheme_request_get_path(request);
    in.path = path ? path : "/";
    in.body = request_body(request);

    auto read = ipc_protocol::read(std::move(in));
    if (auto* refused = std::get_if<ipc_protocol::Response>(&read)) {
        finish(request, *refused);
        return;
    }
    auto call = std::get<dispatcher::Call>(std::move(read));
    if (plugin_operations::is_plugin_operation(call.name)) {
        // The answer may come later and from another thread, so the request is held until then.
        // The callback must run exactly once: if it never ran, the request would stay open with
        // its reference held; run twice, it would release that reference twice.
        auto* held = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
        plugin_operations::call(this, call, [held](dispatcher::Answer answer) {
            // std::function needs a copyable callable, so the response travels in a shared_ptr and
            // its body is not copied with the callable.
            auto response = std::make_shared<ipc_protocol::Response>(ipc_protocol::write(answer));
            on_main_loop(held, [response](WebKitURISchemeRequest* r) { finish(r, *response); });
            g_object_unref(held);
        });
        return;
    }
    if (shell_operations::is_shell_operation(call.name)) {
        finish(request, ipc_protocol::write(shell_operations::call(*this, call)));
        return;
    }
    if (!commands_) {
        finish(request, ipc_protocol::refusal(503, dispatcher::kInterrupted));
        return;
    }
    auto* held = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    commands_->dispatch(std::move(call), [held](dispatcher::Answer answer) {
        auto response = std::make_shared<ipc_protocol::Response>(ipc_protocol::write(std::move(answer)));
        on_main_loop(held, [response](WebKitURISchemeRequest* r) { finish(r, std::move(*response)); });
        g_object_unref(held);
    });
}

void GtkShell::serve_asset(WebKitURISchemeRequest* request) {
    Headers in = request_headers(request);
    std::optional<std::string> range;
    if (auto it = in.find("Range"); it != in.end()) range = it->second;
    const char* raw = webkit_uri_scheme_request_get_path(request);
    // The path as it was sent: the asset protocol decodes it itself.
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string path = raw ? raw : "";
    if (uri) {
        std::string u = uri;
        const std::string origin = std::string(app_config::kAssetOrigin);
        if (u.rfind(origin, 0) == 0) {
            // An address made of the origin and "/a%20b.mp3?x" gives "/a%20b.mp3", still encoded.
            // WebKit's own path serves only when the address does not begin with the origin.
            path = u.substr(origin.size());
            path = path.substr(0, path.find_first_of("?#"));
        }
    }
    auto* held = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    page_loader_->post([path, range, held] {
        auto plan = asset_protocol::plan(path, range ? std::optional<std::string_view>(*range) : std::nullopt);
        Headers headers;
        headers.emplace("Access-Control-Allow-Origin", app_config::kAppOrigin);
        headers.emplace("Accept-Ranges", "bytes");
        headers.emplace("Access-Control-Expose-Headers", "Content-Range, Accept-Ranges, Content-Length");
        std::string body;
        std::string type = plan.content_type;
        if (plan.status == 200 || plan.status == 206) {
            // A range is served at most 64 MiB at a time, since the body is held whole in memory.
            // A 206 answer may be shorter than asked: the player reads its end from Content-Range
            // and can ask for the rest. A 200 answer is not cut, since it promises the whole file.
            constexpr std::uint64_t kMaxRange = 64ull << 20;
            std::uint64_t length = plan.status == 206 ? std::min(plan.length, kMaxRange) : plan.length;
            if (auto read = asset_protocol::read_planned(plan, length)) body = std::move(*read);
            // The end comes from the bytes actually read. A range of 100 MiB from the start of a
            // file of that size gives 67108864 bytes and "bytes 0-67108863/104857600".
            if (plan.status == 206)
                headers.emplace("Content-Range", "bytes " + std::to_string(plan.offset) + "-" +
                                                     std::to_string(plan.offset + body.size() - (body.empty() ? 0 : 1)) +
                                                     "/" + std::to_string(plan.total));
        } else {
            if (plan.status == 416) headers.emplace("Content-Range", "bytes */" + std::to_string(plan.total));
            body = plan.message;
            type = "text/plain; charset=utf-8";
        }
        auto status = plan.status;
        on_main_loop(held, [status, type, body = std::move(body), headers](WebKitURISchemeRequest* r) mutable {
            finish(r, status, type, std::move(body), headers);
        });
        g_object_unref(held);
    });
}

}  // namespace quarn::shell
