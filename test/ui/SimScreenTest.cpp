// The toolkit on the whole simulated PC: its screen, keyboard queue and virtual clock.
#include <gtest/gtest.h>

#include "platform/KeyCodes.h"
#include "support/SimFixture.h"
#include "ui/Console.h"
#include "ui/DispCtl.h"

namespace {

namespace keys = platform::keys;

TEST(SimScreen, QuitConfirmationOnTheSimulatedPc) {
    simtest::SimFixture pc;
    CDispCtl ui;
    SetTextAttr(0x79);
    ClearScreen();
    ui.DrawStatusLine("ENTER Yes", 0, 7);
    const auto before = pc.Rows();
    const uint64_t start = pc.NowUs();

    pc.Keys({keys::Tab, keys::Enter});
    EXPECT_EQ(ui.MessageBox("Are you sure you want to quit?", 1, 7, 1, 2, 14, 1, 2, 2, 0, 14, 14, nullptr, 0),
              MessageNo);
    EXPECT_EQ(pc.Rows(), before);
    // 16 opening steps of 6 ms and the 100 ms pause of the pressed button, in simulated time.
    EXPECT_GE(pc.NowUs() - start, 196000u);
    EXPECT_LT(pc.NowUs() - start, 250000u);
    EXPECT_EQ(pc.Starved(), 0);
}

TEST(SimScreen, DriveListOnTheSimulatedPc) {
    simtest::SimFixture pc;
    CDispCtl ui;
    const char* lines[] = {"0  TALVERO A", "1  (none)", "2  OTHER B", "3  (none)"};
    const uint16_t group = 4;
    pc.Keys({keys::Down, keys::Down, keys::Enter});
    EXPECT_EQ(ui.ListBox(4, 9, 1, 0, 3, 0, 3, 0, "  DRIVE  ", 1, lines, 4, 4, 1, &group, 7, 0, 0), 2);
    EXPECT_EQ(pc.Row(10), "    0  TALVERO A");
    EXPECT_EQ(pc.Row(12), "    2  OTHER B");
    // The bar stays on the chosen line: black on light grey over the box's inner columns 5..16.
    std::string bar;
    for (int i = 0; i < 12; ++i) bar += "70";
    EXPECT_EQ(pc.Attrs(12).substr(2 * 3, 28), "33" + bar + "33");
    EXPECT_EQ(pc.Attrs(10).substr(2 * 4, 4), "3030");
    EXPECT_EQ(pc.Starved(), 0);
}

}  // namespace
