#pragma once
// Where the web views may go: our pages stay on the app origin, new windows are refused,
// and a frame loads only what the content-security policy admits (the video embed).
#include <string_view>

namespace quarn::navigation_rules {

// An address on the app origin.
bool is_app_address(std::string_view uri);

// A navigation of any frame may start: the app origin, blank and inline documents, and the
// video site's embed origin (a main frame that goes there is stopped at its response).
bool navigation_may_start(std::string_view uri);

// The main frame's document may come only from the app origin.
bool main_frame_may_show(std::string_view uri);

}  // namespace quarn::navigation_rules
