#pragma once
// The plug-ins' operations that pages call over IPC: HTTP fetch, opener, notifications and
// process restart. Each call is checked against the calling window's grants and, where
// the grant has one, its scope, before any work; answers may come later, from any thread.
//
//   shell:http.fetch            {method, url, headers: [[name, value]...], body: base64 | null,
//                                redirect: "follow" | "manual" | "error"} -> request id
//   shell:http.fetch_send       {rid} -> {status, statusText, headers: [[name, value]...], url, redirected}
//   shell:http.fetch_read_body  {rid} -> bytes of the body's next piece; none at the end
//   shell:http.fetch_cancel / fetch_cancel_body   {rid}
//   shell:opener.open_url       {url}
//   shell:opener.open_path      {path}
//   shell:opener.reveal_item_in_dir   {paths: [...]} (or {path})
//   shell:notification.notify / show  {title, body} -> id
//   shell:notification.is_permission_granted -> true; request_permission / permission_state -> "granted"
//   shell:notification.cancel {id} / cancel_all
//   shell:process.restart
#include <functional>
#include <string>
#include <string_view>

#include "shell/dispatcher.h"
#include "shell/shell_services.h"

namespace quarn::plugin_operations {

bool is_plugin_operation(std::string_view name);

using Resolve = std::function<void(dispatcher::Answer)>;

// `shell` may be null (the test host): operations that need the window shell are refused.
void call(ShellServices* shell, const dispatcher::Call& call, Resolve resolve);

// The window's page started loading again: its HTTP requests end.
void page_started(const std::string& label);

}  // namespace quarn::plugin_operations
