#pragma once
// Calls a shell plug-in operation as the window `label` would and waits for its answer.
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "shell/dispatcher.h"
#include "shell/plugin_operations.h"

namespace quarn::test {

inline dispatcher::Answer plugin_call(const std::string& label, const std::string& name, json args) {
    dispatcher::Call call;
    call.name = name;
    call.window_label = label;
    call.arguments = std::move(args);
    auto p = std::make_shared<std::promise<dispatcher::Answer>>();
    auto f = p->get_future();
    plugin_operations::call(nullptr, call, [p](dispatcher::Answer a) { p->set_value(std::move(a)); });
    if (f.wait_for(std::chrono::seconds(15)) != std::future_status::ready) throw std::runtime_error("no answer in time");
    return f.get();
}

}  // namespace quarn::test
