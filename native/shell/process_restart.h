#pragma once
// The process plug-in's restart: the executable and arguments are remembered at start
// (an update may replace the file later); a requested restart runs them again in place of
// this process once the event loop has ended.
#include <string>
#include <vector>

namespace quarn::process_restart {

// Called once at start with main's arguments.
void remember(int argc, char** argv);

// Marks the restart; the caller then ends the event loop.
void request();
bool requested();

// The executable and arguments that a restart runs.
std::string executable();
const std::vector<std::string>& arguments();

// Replaces the process with a new start of the remembered executable when a restart was
// requested; returns only when none was or the start failed.
void exec_if_requested();

}  // namespace quarn::process_restart
