#pragma once
// The grants of the shell's own operations and of the plug-ins' operations, per window
// label, and the check every such call passes before it runs. The program's commands are
// not in this table: every window may call every one of them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::capabilities {

struct Scope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct Grant {
    std::string operation;  // "shell:window.set_size", "shell:http.fetch", ...
    std::string label;      // exactly one window label
    std::optional<Scope> scope;
};

// The six window labels.
const std::vector<std::string>& window_labels();

// Every grant, one per operation and window.
const std::vector<Grant>& grant_table();

// The scope that applies to every call of a plug-in's operations from any window
// ("opener"), if the plug-in has one.
const Scope* global_scope(std::string_view plugin);

// The plug-in (or shell part) an operation belongs to: "shell:opener.open_url" -> "opener".
std::string plugin_of(std::string_view operation);

// The grants of the operation for the window; empty when the call is refused.
std::vector<const Grant*> check(std::string_view operation, std::string_view label);

// For scoped operations: true when the value matches an allowed value of one of the
// grants' scopes or of the plug-in's global scope, and no denied value.
bool scope_allows(const std::vector<const Grant*>& grants, std::string_view operation, std::string_view value);

// The sentence of a refused call.
std::string refusal(std::string_view operation);

// Glob matching of scope values: "*" matches any run of characters. URL patterns of the
// form "<scheme>://<host>:<port>" match any path of such an address.
bool url_matches(std::string_view pattern, std::string_view url);

// Path patterns "$HOME/Quarn/**": the path, after resolving, lies inside the folder.
bool path_matches(std::string_view pattern, std::string_view path);

}  // namespace quarn::capabilities
