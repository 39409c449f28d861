// The launch-mode test: which command lines start the native-messaging host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/process_entry.h"

namespace {

// The name becomes the last part of the generated test's name, so it may hold only letters, digits
// and underscores and must differ in each case.
struct LaunchCase {
    const char* name;
    std::vector<std::string> argv;  // argv[0] is the program path
    bool host_mode;
};

class LaunchMode : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchMode, is_chosen_by_the_arguments_after_the_program_path) {
    std::vector<std::string> args = GetParam().argv;
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args has to outlive argv and keep its
    // contents until the call is over.
    for (auto& a : args) argv.push_back(a.data());
    // A real argv ends with a null pointer that argc doesn't count, which is why the count below
    // comes from args and not from argv.
    argv.push_back(nullptr);
    EXPECT_EQ(quarn::process_entry::is_host_mode(static_cast<int>(args.size()), argv.data()), GetParam().host_mode);
}

// The prefix is compared byte for byte from the start of an argument, and what follows it isn't
// checked. The literal is split after \xff because the e of "extension" is a hex digit and would
// join the escape.
INSTANTIATE_TEST_SUITE_P(
    Arguments, LaunchMode,
    testing::Values(LaunchCase{"no_arguments", {"/usr/bin/quarn"}, false},
                    LaunchCase{"an_extension_origin", {"/usr/bin/quarn", "chrome-extension://abcdef/"}, true},
                    LaunchCase{"the_bare_prefix", {"/usr/bin/quarn", "chrome-extension://"}, true},
                    LaunchCase{"prefix_without_its_last_slash", {"/usr/bin/quarn", "chrome-extension:/"}, false},
                    LaunchCase{"prefix_in_capitals", {"/usr/bin/quarn", "Chrome-Extension://abc/"}, false},
                    LaunchCase{"prefix_after_a_blank", {"/usr/bin/quarn", " chrome-extension://abc/"}, false},
                    LaunchCase{"origin_in_second_place", {"/usr/bin/quarn", "--flag", "chrome-extension://abc/"}, true},
                    LaunchCase{"origin_as_program_path", {"chrome-extension://abc/"}, false},
                    LaunchCase{"origin_as_program_path_with_other_arguments", {"chrome-extension://abc/", "x"}, false},
                    LaunchCase{"ill_formed_utf8_after_the_prefix", {"/usr/bin/quarn", "chrome-extension://\xff\xfe/"}, true},
                    LaunchCase{"ill_formed_utf8_inside_the_prefix", {"/usr/bin/quarn", "chrome-\xff""extension://"}, false},
                    LaunchCase{"a_deep_link", {"/usr/bin/quarn", "quarn://open"}, false}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

}  // namespace
