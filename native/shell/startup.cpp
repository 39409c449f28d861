/*
 * Holds the start-up order and decides how launch arguments and links reach the main window.
 * setup_hook_steps only builds a list; the work happens when run_setup goes through it, stopping
 * at the first failure. A later launch enters at on_second_launch, where read_launch picks out the
 * links, and both the link route and the plain one lead to show_main_window.
 */
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/json.h"
#include "core/json_reader.h"

#include "browser_bridge/native_messaging_registration.h"
#include "config/app_config.h"
#include "panels/panel_commands.h"

namespace quarn::startup {

const std::vector<std::string>& plugin_order() {
    static const std::vector<std::string> order = {"single-instance", "opener",    "http",      "notification",
                                                   "updater",         "process",   "deep-link", "floating-panels"};
    return order;
}

Status run_setup(const std::vector<SetupStep>& steps) {
    for (const auto& step : steps)
        if (auto s = step.run(); !s) return s;
    return {};
}

std::string setup_failure_message(const std::string& error) { return "Failed to setup app: " + error; }

Launch read_launch(const std::vector<std::string>& args) {
    Launch l;
    for (const auto& a : args) {
        if (a == "--automation") l.automation = true;
        for (const auto& scheme : app_config::configuration().deep_link_schemes)
            if (a.size() > scheme.size() && a.compare(0, scheme.size(), scheme) == 0 && a[scheme.size()] == ':')
                l.deep_links.push_back(a);
    }
    return l;
}

std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload) {
    try {
        auto parsed = parse_limited_json<quarn::json>(payload);
        if (!parsed || parsed->too_deep) return std::nullopt;
        const auto& value = parsed->value;
        if (!value.is_array()) return std::nullopt;
        std::vector<std::string> urls;
        for (const auto& v : value) {
            // One element that isn't a string rejects the whole payload, so the caller gets all
            // links or none. An empty array gives an empty list, not nullopt.
            if (!v.is_string()) return std::nullopt;
            urls.push_back(v.get<std::string>());
        }
        return urls;
    } catch (const quarn::json::exception&) {
        return std::nullopt;
    }
}

std::vector<SetupStep> setup_hook_steps(ShellServices& shell, ManagedState& state,
                                        std::function<void()> install_deep_link_listener) {
    // The four panels, each made hidden with its page loading.
    auto panel_step = [&shell](Status (*create)(PanelHost&)) {
        // The host is looked up when the step runs, not when the list is built. Steps hold shell
        // and state by reference, so both must outlive them.
        return [&shell, create] {
            PanelHost* host = shell.panel_host();
            if (!host) return Status{error("The floating panels are not available.")};
            return create(*host);
        };
    };
    return {
        {"capture-hud", panel_step(capture_hud::create)},
        {"quick-capture", panel_step(quick_capture::create)},
        {"voice-recorder", panel_step(voice_recorder::create)},
        {"timer-notch", panel_step(timer_notch::create)},
        {"tray",
         [&shell, &state] {
             return tray::create(shell, state.tray_menu, app_config::configuration().identity.version);
         }},
        {"browser-manifests",
         [] {
             try {
                 native_messaging_registration::write_browser_manifests_detached();
             } catch (const std::system_error&) {
                 // A thread that can't be started ends the process with status 101 here and never
                 // reaches run_setup as a failed Status. _Exit need not flush streams, hence the
                 // fflush.
                 std::fputs("failed to spawn thread\n", stderr);
                 std::fflush(stderr);
                 std::_Exit(101);
             }
             return Status{};
         }},
        {"deep-links",
         [install = std::move(install_deep_link_listener)] {
             install();
             return Status{};
         }},
    };
}

void open_quarn_link(ShellServices& shell, const std::vector<std::string>&) { shell.show_main_window(); }

void on_second_launch(ShellServices& shell, const std::vector<std::string>& args) {
    auto launch = read_launch(args);
    if (!launch.deep_links.empty()) {
        // A link opened while the application runs arrives as a later launch.
        auto urls = parse_deep_link_payload(quarn::json(launch.deep_links).dump());
        if (urls) open_quarn_link(shell, *urls);
        // open_quarn_link has already brought the window forward; going on would do it twice.
        return;
    }
    shell.show_main_window();
}

}  // namespace quarn::startup
