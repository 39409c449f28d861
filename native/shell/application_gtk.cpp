// The desktop application: single instance, the window shell, the setup hook, the main
// window's lifetime and the event loop.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <vector>

#include <gtk/gtk.h>

#include "config/app_config.h"
#include "config/capabilities.h"
#include "config/web_asset_table.h"
#include "shell/application.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/process_restart.h"
#include "shell/shell_gtk.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "transcription/transcriber.h"

namespace quarn::shell {

namespace {

// Later launches that arrive before the shell exists wait here.
std::mutex g_launch_mutex;
GtkShell* g_shell = nullptr;
std::vector<std::vector<std::string>> g_pending_launches;
std::atomic<bool> g_deep_links_installed{false};

void handle_launch(std::vector<std::string> args) {
    auto* copy = new std::vector<std::string>(std::move(args));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto& a = *static_cast<std::vector<std::string>*>(p);
            std::lock_guard lock(g_launch_mutex);
            if (!g_shell) {
                g_pending_launches.push_back(a);
                return G_SOURCE_REMOVE;
            }
            auto launch = startup::read_launch(a);
            if (!launch.deep_links.empty() && !g_deep_links_installed) {
                g_shell->show_main_window();
                return G_SOURCE_REMOVE;
            }
            startup::on_second_launch(*g_shell, a);
            return G_SOURCE_REMOVE;
        },
        copy, [](gpointer p) { delete static_cast<std::vector<std::string>*>(p); });
}

// The built-in configuration, grants and asset table, made on a thread with an 8 MiB stack.
bool materialise_context() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    pthread_t thread;
    static std::atomic<bool> ok{false};
    auto body = +[](void*) -> void* {
        try {
            (void)app_config::configuration();
            (void)capabilities::grant_table();
            (void)web_assets::embedded();
            ok = true;
        } catch (...) {
            ok = false;
        }
        return nullptr;
    };
    bool started = pthread_create(&thread, &attr, body, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (!started) return false;
    pthread_join(thread, nullptr);
    return ok;
}

// With no session bus named in the environment, libdbus (the accessibility bridge) and GDBus
// (settings, tray, notifications) would each start the desktop's launcher to find the bus of
// this display. Find it once, before either, and name it for everything after, the web
// processes included.
void name_the_session_bus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("DISPLAY")) return;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address) g_setenv("DBUS_SESSION_BUS_ADDRESS", address, TRUE);
    g_free(address);
}

struct App {
    GtkShell* shell;
    ManagedState* state;
    startup::Launch launch;
};

gboolean on_ready(gpointer data) {
    auto* app = static_cast<App*>(data);
    GtkShell& shell = *app->shell;
    // The main window from the configuration, then the setup hook, then Ready shows it.
    // Under automation WebDriver asks for the main window itself.
    if (!app->launch.automation) {
        if (auto s = shell.create_main_window(); !s) {
            std::cerr << "failed to build Quarn: " << s.error() << "\n";
            std::_Exit(101);
        }
    }
    auto steps = startup::setup_hook_steps(shell, *app->state, [] { g_deep_links_installed = true; });
    if (auto s = startup::run_setup(steps); !s) {
        std::cerr << startup::setup_failure_message(s.error()) << "\n";
        std::cerr.flush();
        std::_Exit(1);
    }
    shell.show_main_window();
    if (!app->launch.deep_links.empty()) startup::open_quarn_link(shell, app->launch.deep_links);

    std::lock_guard lock(g_launch_mutex);
    g_shell = app->shell;
    for (auto& args : g_pending_launches) startup::on_second_launch(shell, args);
    g_pending_launches.clear();
    return G_SOURCE_REMOVE;
}

}  // namespace

int run_application(int argc, char** argv) {
    transcription::set_thread_waiting_policy();
    process_restart::remember(argc, argv);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    startup::Launch launch = startup::read_launch(args);

    // Plug-in 1, single instance: a later launch hands its arguments over and ends.
    auto claim = single_instance::claim(args, handle_launch);
    if (!claim.claimed) return 0;

    // Plug-ins 2 to 8 (opener, HTTP, notification, updater, process, deep link, floating
    // panels) are the shell's own operations; their grants come with the configuration.
    (void)startup::plugin_order();

    // whisper.cpp and ggml write nothing to standard error.
    transcription::silence_whisper_logs();
    // The managed state objects, created in their order.
    static ManagedState state;

    if (!materialise_context()) {
        std::cerr << "The generated context failed during creation.\n";
        return 101;
    }

    name_the_session_bus();
    gdk_set_allowed_backends("x11");
    g_set_prgname("quarn");
    g_set_application_name(app_config::configuration().identity.product_name.c_str());
    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << "failed to build Quarn: no X11 display to open the window on.\n";
        return 1;
    }
    set_default_window_icon();

    static GtkShell shell(launch.automation);
    static dispatcher::Dispatcher commands(&shell, &state);
    shell.set_dispatcher(&commands);

    static App app{&shell, &state, launch};
    g_idle_add_full(G_PRIORITY_HIGH, on_ready, &app, nullptr);
    gtk_main();

    process_restart::exec_if_requested();
    std::fflush(stdout);
    std::fflush(stderr);
    // No exit step of the application's own: running work is abandoned.
    std::_Exit(shell.exit_status());
}

}  // namespace quarn::shell
