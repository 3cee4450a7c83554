// The wait that keeps ZELK_BUS=sat's lines on a terminal before the title: it ends with a typed
// line or the end of the input at once (the limit is far beyond the test's run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host/Session.h"

TEST(HoldForReading, EndsAtATypedLineOrTheEndOfInput) {
    struct Case {
        const char* Name;
        std::string Typed;
        bool Closed;  // nothing more will come
        int TimeoutMs;
        bool Line;
    };
    const Case cases[] = {
        {"Enter", "\n", false, 600000, true},
        {"a word, then Enter", "abc\n", false, 600000, true},
        {"a carriage return", "\r", false, 600000, true},
        {"the input ends", "", true, 600000, false},
        {"the input ends without a line", "abc", true, 600000, false},
        {"no time to wait", "", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.Typed.data(), c.Typed.size()), static_cast<ssize_t>(c.Typed.size()));
        if (c.Closed) close(fds[1]);
        EXPECT_EQ(host::HoldForReading(fds[0], c.TimeoutMs), c.Line);
        close(fds[0]);
        if (!c.Closed) close(fds[1]);
    }
}
