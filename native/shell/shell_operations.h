#pragma once
// The shell's own operations that pages call over IPC with names starting "shell:":
// events, window control and queries, application information. Each call is checked
// against the calling window's grants before it runs. Runs on the main loop.
#include <string_view>

#include "shell/dispatcher.h"
#include "shell/shell_services.h"

namespace quarn::shell_operations {

inline constexpr std::string_view kPrefix = "shell:";

inline bool is_shell_operation(std::string_view name) { return name.substr(0, kPrefix.size()) == kPrefix; }

// Arguments (JSON object):
//   shell:event.listen / unlisten   {event}
//   shell:event.emit                {event, payload}
//   shell:event.emit_to             {target, event, payload}
//   shell:window.set_size           {width, height}
//   shell:window.set_min_size / set_max_size   {width, height}, or {} to remove the limit
//   shell:window.set_resizable      {resizable}
//   shell:window.set_theme          {theme: "light" | "dark" | null}
//   shell:window.center / show / unminimize / set_focus / start_dragging   {}
//   shell:window.set_drag_region    {areas: [{x, y, width, height}], holes: [...]}
//   shell:window.<query>            {}: label, title, inner_size, outer_size, outer_position,
//                                   inner_position, scale_factor, theme, is_visible,
//                                   is_focused, is_minimized, is_maximized, is_resizable
//   shell:app.version / name / identifier   {}
//   shell:media.base                {}: the address under which library media is served
// Window operations act on the calling window.
dispatcher::Answer call(ShellServices& shell, const dispatcher::Call& call);

}  // namespace quarn::shell_operations
