#pragma once
// The updater's commands, granted to the main and settings windows only:
//   check_for_update            -> {id, version, currentVersion, notes, pubDate} | null
//   download_update  {id}       downloads and verifies the announced release
//   install_update   {id}       replaces the application folder (then the page restarts)
#include "shell/dispatcher.h"

namespace quarn::updater_commands {

dispatcher::Answer check_for_update(const dispatcher::Invocation& inv);
dispatcher::Answer download_update(const dispatcher::Invocation& inv);
dispatcher::Answer install_update(const dispatcher::Invocation& inv);

}  // namespace quarn::updater_commands
