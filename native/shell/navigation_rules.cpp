/*
 * Decides by origin and scheme which addresses the web views may start loading and which the main
 * frame may show.
 */
#include "shell/navigation_rules.h"

#include <string>

#include "config/app_config.h"

namespace quarn::navigation_rules {

namespace {

bool on_origin(std::string_view uri, std::string_view origin) {
    if (uri.substr(0, origin.size()) != origin) return false;
    return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
           uri[origin.size()] == '#';
}

}  // namespace

bool is_app_address(std::string_view uri) { return on_origin(uri, app_config::kAppOrigin); }

bool navigation_may_start(std::string_view uri) {
    return is_app_address(uri) || uri.substr(0, 6) == "about:" || uri.substr(0, 5) == "blob:" ||
           uri.substr(0, 5) == "data:" || on_origin(uri, app_config::kVideoEmbedOrigin);
}

bool main_frame_may_show(std::string_view uri) { return is_app_address(uri); }

}  // namespace quarn::navigation_rules
