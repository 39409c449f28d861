/*
 * Runs one table of addresses through navigation_may_start and main_frame_may_show, and fails if
 * either answer differs from its row.
 */
#include <gtest/gtest.h>

#include "shell/navigation_rules.h"

using namespace quarn;

TEST(NavigationRules, FramesAndTheMainFrame) {
    const struct {
        // An address may be allowed to start and still be refused in the main frame, as
        // about:blank is. The .evil rows begin with an allowed host, so a check that compared only
        // the beginning would let them through.
        const char* uri;
        bool may_start, main_frame;
    } cases[] = {
        {"quarn-app://localhost/index.html", true, true},
        {"quarn-app://localhost", true, true},
        {"quarn-app://localhost.evil/index.html", false, false},
        {"about:blank", true, false},
        {"about:srcdoc", true, false},
        {"https://www.youtube-nocookie.com/embed/abc", true, false},
        {"https://www.youtube-nocookie.com.evil/embed", false, false},
        {"https://example.com/", false, false},
        {"http://127.0.0.1:1420/", false, false},
        {"file:///etc/passwd", false, false},
        {"ipc://localhost/library_folder_path", false, false},
        {"asset://localhost/%2Fhome", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(navigation_rules::navigation_may_start(c.uri), c.may_start);
        EXPECT_EQ(navigation_rules::main_frame_may_show(c.uri), c.main_frame);
    }
}
