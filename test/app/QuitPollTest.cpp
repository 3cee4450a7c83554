/*
 * Checks CZelk's quit poll on a simulated PC. With no key waiting it answers 0, and any key but
 * F10 is taken and dropped. F10 opens a confirmation that answers 1 for Yes and 0 otherwise. Each
 * test compares the screen, text attribute and cursor set in SetUp with those after the poll, so
 * the confirmation must put back everything it drew over.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/Zelk.h"
#include "support/SimFixture.h"
#include "ui/Console.h"

using platform::keys::Enter;
using platform::keys::Esc;
using platform::keys::F10;
using platform::keys::Tab;

namespace {

class QuitPollTest : public ::testing::Test {
protected:
    // Fills all 25 rows of 80 columns with letters and attributes that vary by cell, so a restore
    // that misses any cell changes the comparison.
    void SetUp() override {
        // Something on every row, in several attributes, with the cursor somewhere particular.
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                PokeCell(column, row, static_cast<uint8_t>('A' + (row + column) % 26),
                         static_cast<uint8_t>((row * 7 + column) & 0x7F));
        SetTextAttr(0x1E);
        GotoXY(33, 4);
    }
    std::vector<platform::Cell> Cells() {
        return {pc.Pc().Screen().Cells.begin(), pc.Pc().Screen().Cells.end()};
    }

    simtest::SimFixture pc;
    CZelk zelk;
};

}  // namespace

TEST_F(QuitPollTest, NoKeyWaiting) { EXPECT_EQ(zelk.PollQuitRequest(), 0); }

TEST_F(QuitPollTest, OtherKeysAreConsumedAndIgnored) {
    const auto before = Cells();
    // Each key is fed alone and the keyboard must be empty after the poll, so the poll has to read
    // the key, not only look at it.
    for (platform::KeyEvent key : {platform::KeyEvent('a'), Enter, Esc, platform::KeyEvent(0x4400 | 'D')}) {
        pc.Keys({key});
        EXPECT_EQ(zelk.PollQuitRequest(), 0) << std::hex << key;
        EXPECT_EQ(platform::Pc().Keys->Peek(), 0);
    }
    EXPECT_EQ(Cells(), before);
}

TEST_F(QuitPollTest, AnswersAndTheScreenAfterwards) {
    struct Case {
        std::vector<platform::KeyEvent> Keys;
        uint8_t Result;
    };
    const Case cases[] = {
        {{F10, Enter}, 1},       // Yes is selected first
        {{F10, Tab, Enter}, 0},  // No
        {{F10, Esc}, 0},
    };
    const auto before = Cells();
    for (const auto& c : cases) {
        // All keys of a case are queued before the poll; the cases share one screen, so each must
        // leave it as it found it for the next.
        for (platform::KeyEvent key : c.Keys) pc.Keys({key});
        EXPECT_EQ(zelk.PollQuitRequest(), c.Result);
        EXPECT_EQ(pc.Starved(), 0);
        EXPECT_EQ(platform::Pc().Keys->Peek(), 0);
        EXPECT_EQ(Cells(), before);
        EXPECT_EQ(TextAttr(), 0x1E);
        EXPECT_EQ(WhereX(), 33);
        EXPECT_EQ(WhereY(), 4);
    }
}

// While the confirmation waits, the status row names its keys and the box asks the question.
TEST_F(QuitPollTest, ConfirmationScreen) {
    // A keyboard that takes a picture of the screen the first time the program finds it empty,
    // then answers Enter.
    struct PictureKeyboard : platform::Keyboard {
        std::deque<platform::KeyEvent> Queue{F10};
        std::vector<std::string> Picture;
        simtest::SimFixture* Pc = nullptr;
        // The picture is taken on the first look after F10 has been read, while the box waits;
        // Enter is queued only then, so nothing answers the box before it is drawn.
        platform::KeyEvent Peek() override {
            if (Queue.empty() && Picture.empty()) {
                Picture = Pc->Rows();
                Queue.push_back(Enter);
            }
            return Queue.empty() ? 0 : Queue.front();
        }
        platform::KeyEvent Read() override {
            // Read goes through Peek so the picture is also taken when the program reads without
            // looking first.
            Peek();
            platform::KeyEvent key = Queue.front();
            Queue.pop_front();
            return key;
        }
    } keyboard;
    keyboard.Pc = &pc;
    platform::Machine machine = platform::Pc();
    machine.Keys = &keyboard;
    // Install hands back the machine it replaces, which is put back right after the poll.
    const platform::Machine previous = platform::Install(machine);
    const uint8_t answer = zelk.PollQuitRequest();
    platform::Install(previous);

    EXPECT_EQ(answer, 1);
    ASSERT_EQ(keyboard.Picture.size(), 25u);
    EXPECT_EQ(keyboard.Picture[24], " ENTER Yes    ESC No");
    EXPECT_EQ(keyboard.Picture[11].find("Are you sure you want to quit?"), 25u);
}
