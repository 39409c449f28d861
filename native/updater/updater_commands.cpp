/*
 * Exposes the updater's three steps as commands for the pages. Each command first asks refused
 * whether the calling window holds the grant for that operation, then calls the shared updater
 * with freshly built settings and turns its result into an Answer. The page carries the id from
 * one command to the next.
 */
#include "updater/updater_commands.h"

#include "config/capabilities.h"
#include "updater/updater.h"

namespace quarn::updater_commands {

using dispatcher::Answer;

namespace {

// The updater's grant for the calling window, as the shell's own operations are checked.
std::optional<Answer> refused(const dispatcher::Invocation& inv, const char* operation) {
    // An empty result from check means no grant; nullopt here lets the command go on.
    if (capabilities::check(operation, inv.call.window_label).empty())
        return Answer::reject(capabilities::refusal(operation));
    return std::nullopt;
}

std::uint64_t id_of(const dispatcher::Invocation& inv) { return inv["id"].get<std::uint64_t>(); }

}  // namespace

Answer check_for_update(const dispatcher::Invocation& inv) {
    if (auto no = refused(inv, "shell:updater.check")) return *no;
    auto found = updater::installed_updater().check(updater::installed_settings());
    if (!found) return Answer::reject(found.error());
    // JSON null tells the page there is nothing newer, while a failed check is a rejection.
    return Answer::of(*found ? json(**found) : json(nullptr));
}

Answer download_update(const dispatcher::Invocation& inv) {
    if (auto no = refused(inv, "shell:updater.download")) return *no;
    return dispatcher::answer(updater::installed_updater().download(updater::installed_settings(), id_of(inv)));
}

Answer install_update(const dispatcher::Invocation& inv) {
    if (auto no = refused(inv, "shell:updater.install")) return *no;
    return dispatcher::answer(updater::installed_updater().install(updater::installed_settings(), id_of(inv)));
}

}  // namespace quarn::updater_commands
