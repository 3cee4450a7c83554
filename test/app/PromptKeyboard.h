// Keys for the run modes' prompts, handed over only when the program waits for one, and F10 put
// under a look at the keyboard once a condition holds (a user abandoning a test).
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>

#include "platform/KeyCodes.h"
#include "platform/Pc.h"

namespace apptest {

// Keys for the prompts: a key of the script is handed over only when the program waits for one
// (a read), never to a look between drive commands, so the tests' quit polls see nothing. A
// trigger puts F10 under a look once its condition holds, as a user pressing it mid-test.
class PromptKeyboard : public platform::Keyboard {
public:
    std::deque<platform::KeyEvent> Script;
    std::function<bool()> F10When;

    platform::KeyEvent Peek() override {
        if (F10When && F10When()) {
            F10When = nullptr;
            pending_.push_back(platform::keys::F10);
        }
        return pending_.empty() ? 0 : pending_.front();
    }
    platform::KeyEvent Read() override {
        if (pending_.empty()) {
            if (Script.empty())
                throw std::runtime_error("the program waits for a key the script does not have");
            pending_.push_back(Script.front());
            Script.pop_front();
        }
        const platform::KeyEvent key = pending_.front();
        pending_.pop_front();
        return key;
    }

private:
    std::deque<platform::KeyEvent> pending_;
};

// A trigger that fires at the n-th look at the keyboard after `condition` first held: well inside
// the test that starts then, past the identification's own polls.
inline std::function<bool()> AfterLooks(int n, std::function<bool()> condition) {
    return [n, condition, looks = 0]() mutable { return (looks > 0 || condition()) && ++looks >= n; };
}

}  // namespace apptest
