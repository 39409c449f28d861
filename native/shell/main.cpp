// Process entry: the native-messaging host or the desktop application.
#include "browser_bridge/native_messaging_host.h"
#include "shell/application.h"
#include "shell/process_entry.h"

int main(int argc, char** argv) {
    if (quarn::process_entry::is_host_mode(argc, argv)) return quarn::native_messaging_host::run();
    return quarn::shell::run_application(argc, argv);
}
