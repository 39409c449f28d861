#pragma once
// Start-up and lifetime rules of the desktop application, apart from GTK: the plug-ins in
// their order, the setup hook's steps, deep-link routing and the launch arguments.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/managed_state.h"
#include "shell/shell_services.h"

namespace quarn::startup {

// The plug-ins, registered in this order.
const std::vector<std::string>& plugin_order();

struct SetupStep {
    std::string name;
    std::function<Status()> run;
};

// The setup hook: runs the steps in order; the first failure ends it with its error.
Status run_setup(const std::vector<SetupStep>& steps);

// What the process writes to standard error when the setup hook fails.
std::string setup_failure_message(const std::string& error);

// Launch options of the application mode.
struct Launch {
    bool automation = false;             // "--automation": WebDriver may drive the views
    std::vector<std::string> deep_links; // arguments of the "quarn" scheme
};
Launch read_launch(const std::vector<std::string>& args);

// A deep-link event's payload: a JSON array of URL strings; nothing when it isn't one.
std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload);

// Deep-link routing: brings the main window forward once, whatever the list holds.
void open_quarn_link(ShellServices& shell, const std::vector<std::string>& urls);

// The setup hook's steps, in order: the four panels, the menu-bar item, the browser
// manifests (a detached thread) and the deep-link listener. The menu-bar step registers
// the tray's state in `state`.
std::vector<SetupStep> setup_hook_steps(ShellServices& shell, ManagedState& state,
                                        std::function<void()> install_deep_link_listener);

// The single-instance callback: the later launch's arguments are not used beyond
// bringing the main window forward.
void on_second_launch(ShellServices& shell, const std::vector<std::string>& args);

}  // namespace quarn::startup
