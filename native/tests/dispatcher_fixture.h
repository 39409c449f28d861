#pragma once
// A dispatcher over its own managed state, in a temporary HOME, for tests that call commands
// by name.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

namespace quarn::test {

struct DispatcherFixture : ::testing::Test {
    TempHome home;
    ManagedState state;
    dispatcher::Dispatcher d{nullptr, &state};

    // Arguments are parsed from text so that number literals keep their written form.
    dispatcher::Answer call(const std::string& name, const std::string& args) {
        dispatcher::Call c;
        c.name = name;
        c.arguments = json::parse(args);
        return d.call(std::move(c));
    }
};

}  // namespace quarn::test
