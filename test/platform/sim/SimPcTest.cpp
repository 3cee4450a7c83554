/*
 * Exercises the simulated PC that stands in for the real machine: its virtual clock, the BIOS tick
 * counter and packed-BCD real-time clock built on it, the scripted keyboard queue with its
 * starvation handlers, video mode sets and their trace, the port bus and the text-screen dump.
 * Most tests build a SimFixture, which installs the simulated machine behind platform::Pc() for
 * the test's scope. They then move time with Clock().Advance and read the results back through the
 * platform interfaces. Time is counted in microseconds from 0, so each expected value follows from
 * the advances made before it.
 */
#include "platform/sim/SimPc.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/KeyCodes.h"
#include "platform/sim/ScreenDump.h"
#include "support/SimFixture.h"

namespace {

namespace keys = platform::keys;
using simtest::SimFixture;

// Microseconds in one second, the unit of NowUs, Advance and WaitUntil.
constexpr uint64_t Second = 1000000;

// Builds a bay that sets only the machine's start time, so the BIOS clock begins at that moment.
std::string ClockBay(const char* clock) { return std::string("[machine]\nclock = \"") + clock + "\"\n"; }

TEST(VirtualClock, InstantMovesOnlyWhenAdvanced) {
    // At instant pace the clock is a plain counter from 0: only Advance and WaitUntil move it, and
    // WaitUntil jumps straight to its deadline.
    sim::VirtualClock clock(sim::Pace::Instant);
    EXPECT_EQ(clock.NowUs(), 0u);
    clock.Advance(250);
    EXPECT_EQ(clock.NowUs(), 250u);
    clock.WaitUntil(1000);
    EXPECT_EQ(clock.NowUs(), 1000u);
    clock.WaitUntil(10);  // a deadline already passed does not turn time back
    EXPECT_EQ(clock.NowUs(), 1000u);
}

TEST(VirtualClock, RealtimeOwesSmallAdvancesWithoutGoingBack) {
    // At real-time pace a small Advance is not slept, but it is still counted, and later reads
    // never go backwards.
    sim::VirtualClock clock(sim::Pace::Realtime);
    const uint64_t before = clock.NowUs();
    clock.Advance(300);  // below the slack: no sleep, but the time is spent at once
    const uint64_t after = clock.NowUs();
    EXPECT_GE(after, before + 300);
    EXPECT_GE(clock.NowUs(), after);
}

TEST(BiosClock, TicksAtEighteenPointTwoPerSecond) {
    SimFixture pc(ClockBay("2026-12-12 00:00:00"));
    platform::BiosClock& bios = *platform::Pc().Clock;
    EXPECT_EQ(bios.Ticks(), 0u);
    pc.Pc().Clock().Advance(Second);
    EXPECT_EQ(bios.Ticks(), 18u);
    pc.Pc().Clock().Advance(9 * Second);
    EXPECT_EQ(bios.Ticks(), 182u);  // 182.06
    pc.Pc().Clock().Advance(3590 * Second);
    EXPECT_EQ(bios.Ticks(), 65543u);  // one hour
    EXPECT_EQ(bios.MonotonicTicks(), 65543u);
}

TEST(BiosClock, StartsAtTheBayClock) {
    // 09:30:00 is 34200 s past midnight, so the counter starts at that many seconds' worth of
    // ticks, not at 0.
    SimFixture pc(ClockBay("2026-12-12 09:30:00"));
    EXPECT_EQ(platform::Pc().Clock->Ticks(), 622661u);  // 34200 s x 18.2065
}

TEST(BiosClock, TicksWrapAtMidnightButMonotonicTicksDoNot) {
    SimFixture pc(ClockBay("2026-12-31 23:59:59"));
    platform::BiosClock& bios = *platform::Pc().Clock;
    EXPECT_EQ(bios.Ticks(), 1573021u);  // 86399 s x 18.2065
    pc.Pc().Clock().Advance(Second - 1);
    EXPECT_EQ(bios.Ticks(), 1573040u);  // 1800B0h: the last tick of the day
    const uint64_t before = bios.MonotonicTicks();
    // In all, 2 s have passed since 23:59:59, which is 00:00:01 of the next day: the daily count
    // restarts while MonotonicTicks carries on, and the date rolls over to 2027-01-01.
    pc.Pc().Clock().Advance(1 + Second);
    EXPECT_EQ(bios.Ticks(), 18u);
    EXPECT_EQ(bios.MonotonicTicks(), before + 18);
    const platform::RtcDate date = bios.ReadDate();
    EXPECT_EQ(date.Century, 0x20);
    EXPECT_EQ(date.Year, 0x27);
    EXPECT_EQ(date.Month, 0x01);
    EXPECT_EQ(date.Day, 0x01);
}

TEST(BiosClock, RealTimeClockInPackedBcd) {
    SimFixture pc(ClockBay("2028-02-28 23:58:45"));
    platform::BiosClock& bios = *platform::Pc().Clock;
    platform::RtcTime t = bios.ReadTime();
    EXPECT_EQ(t.Hours, 0x23);
    EXPECT_EQ(t.Minutes, 0x58);
    EXPECT_EQ(t.Seconds, 0x45);
    // 75.5 s after 23:58:45 is half a second past midnight, and the date becomes 29 February
    // because 2028 is a leap year.
    pc.Pc().Clock().Advance(75 * Second + Second / 2);
    t = bios.ReadTime();
    EXPECT_EQ(t.Hours, 0x00);
    EXPECT_EQ(t.Minutes, 0x00);
    EXPECT_EQ(t.Seconds, 0x00);
    const platform::RtcDate d = bios.ReadDate();  // a leap year
    EXPECT_EQ(d.Century, 0x20);
    EXPECT_EQ(d.Year, 0x28);
    EXPECT_EQ(d.Month, 0x02);
    EXPECT_EQ(d.Day, 0x29);
}

TEST(BiosClock, DelaysSpendSimulatedTime) {
    SimFixture pc;
    platform::BiosClock& bios = *platform::Pc().Clock;
    bios.DelayMs(20);
    EXPECT_EQ(pc.NowUs(), 20000u);
    // Nanosecond delays build up a remainder and are spent in whole microseconds: 800 ns stays
    // owed, the third 400 makes 1200 ns and spends 1 µs, and 200 + 5000 spends 5 µs more.
    bios.DelayNs(400);
    bios.DelayNs(400);
    EXPECT_EQ(pc.NowUs(), 20000u);  // 800 ns owed
    bios.DelayNs(400);
    EXPECT_EQ(pc.NowUs(), 20001u);
    bios.DelayNs(5000);
    EXPECT_EQ(pc.NowUs(), 20006u);
}

TEST(Keyboard, QueueInOrderPeekKeepsReadRemoves) {
    SimFixture pc;
    platform::Keyboard& kb = *platform::Pc().Keys;
    // Peek on an empty queue returns 0 instead of waiting, and is not counted as starvation.
    EXPECT_EQ(kb.Peek(), 0);
    pc.Keys({keys::F10, keys::Enter});
    pc.Type("y");
    EXPECT_EQ(pc.Pc().PendingKeys(), 3u);
    // Peek leaves the key queued, so repeated Peeks agree until Read removes it.
    EXPECT_EQ(kb.Peek(), keys::F10);
    EXPECT_EQ(kb.Peek(), keys::F10);
    EXPECT_EQ(kb.Read(), keys::F10);
    EXPECT_EQ(kb.Read(), keys::Enter);
    EXPECT_EQ(kb.Read(), 0x1579);  // 'y': scan 15h
    EXPECT_EQ(kb.Peek(), 0);
    EXPECT_EQ(pc.Starved(), 0);
}

TEST(Keyboard, StarvedHandlerAnswersWhenTheQueueIsEmpty) {
    SimFixture pc;
    int calls = 0;
    // The handler runs only when Read finds the queue empty, and Read returns the key it gives.
    pc.Pc().OnKeyboardStarved([&] {
        ++calls;
        return keys::F4;
    });
    pc.Keys({keys::Tab});
    EXPECT_EQ(platform::Pc().Keys->Read(), keys::Tab);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(platform::Pc().Keys->Read(), keys::F4);
    EXPECT_EQ(calls, 1);
}

TEST(Keyboard, FixtureFailsTheTestWhenTheScriptRunsOut) {
    SimFixture pc;
    platform::KeyEvent key = 0;
    // The fixture's handler records a non-fatal failure whose message contains "none left",
    // answers Esc and counts one starvation.
    EXPECT_NONFATAL_FAILURE(key = platform::Pc().Keys->Read(), "none left");
    EXPECT_EQ(key, keys::Esc);
    EXPECT_EQ(pc.Starved(), 1);
}

TEST(Keyboard, DefaultStarvedKeyboardExits251) {
    // A bare SimPc's default handler exits with status 251. EXPECT_EXIT runs this in a child
    // process.
    EXPECT_EXIT(
        {
            sim::SimPc pc(simtest::BayFromToml(""));
            pc.Machine().Keys->Read();
        },
        testing::ExitedWithCode(251), "waiting for a key");
}

TEST(Video, ModeSetsAreRecordedAndTracedButOnlyTextModesAct) {
    simtest::ScratchDir dir;
    SimFixture pc("[machine]\nvideo_mode = 7\n", dir.File("trace"));
    platform::Video& video = *platform::Pc().Display;
    EXPECT_EQ(video.GetMode(), 7);
    video.Screen().At(1, 1).Char = 'X';
    // Mode 13h is recorded but not applied, so the mode and the screen stay as they were.
    video.SetMode(0x13);
    EXPECT_EQ(video.GetMode(), 7);
    EXPECT_EQ(pc.Row(1), "X");
    pc.Pc().Clock().Advance(1500);
    video.SetMode(2);
    EXPECT_EQ(video.GetMode(), 2);
    EXPECT_EQ(pc.Row(1), "");  // a mode set clears the screen
    EXPECT_EQ(pc.Pc().ModeSets(), (std::vector<uint8_t>{0x13, 0x02}));
    std::stringstream trace;
    trace << std::ifstream(dir.File("trace")).rdbuf();
    // Each SetMode, the ignored one included, writes "t=<microseconds> video=<two hex digits>".
    EXPECT_EQ(trace.str(), "t=0 video=13\nt=1500 video=02\n");
}

TEST(SimPc, InstallsForItsLifetimeAndRestores) {
    const platform::Machine before = platform::Pc();
    {
        SimFixture pc("[machine]\ndos = \"6.20\"\nwindows = 3\n");
        EXPECT_EQ(platform::Pc().Clock, pc.Pc().Machine().Clock);
        EXPECT_EQ(platform::Pc().Ports, &pc.Pc().Ide());
        EXPECT_EQ(platform::Pc().System->Version().Major, 6);
        EXPECT_EQ(platform::Pc().System->Version().Minor, 20);
        EXPECT_EQ(platform::Pc().System->WindowsQuery(), 3);
    }
    // Destroying the fixture put back the machine that was installed before it.
    EXPECT_EQ(platform::Pc().Clock, before.Clock);
    EXPECT_EQ(platform::Pc().Keys, before.Keys);
}

TEST(SimPc, EmptySlotFloatsAndPollingSpendsTime) {
    SimFixture pc;
    platform::PortIo& ports = *platform::Pc().Ports;
    const uint64_t before = pc.NowUs();
    // 0x1F7 and 0x3F6 are the ATA status and alternate status ports; with no drive, both read
    // 0xFF.
    EXPECT_EQ(ports.In8(0x1F7), 0xFF);  // no drive: the bus floats
    EXPECT_EQ(ports.In8(0x3F6), 0xFF);
    EXPECT_GT(pc.NowUs(), before);  // so a busy-wait on it reaches its time-out at instant pace
}

TEST(ScreenDump, RowsAsBytesAndAttributesAsHex) {
    SimFixture pc;
    platform::TextScreen& s = pc.Pc().Screen();
    // At takes the column and then the row, both from 1, so At(1, 2) is the first cell of rows[1].
    s.At(1, 2) = {0xC9, 0x1F};
    s.At(2, 2) = {'A', 0x70};
    s.At(80, 25) = {0xB1, 0x79};
    const std::vector<std::string> rows = sim::ScreenRows(s);
    ASSERT_EQ(rows.size(), 25u);
    // Rows are raw bytes with trailing blanks trimmed by default. Passing false keeps all 80
    // columns.
    EXPECT_EQ(rows[1],
              "\xC9"
              "A");
    EXPECT_EQ(rows[24], std::string(79, ' ') + "\xB1");
    EXPECT_EQ(sim::ScreenRows(s, false)[0], std::string(80, ' '));
    // Attrs gives two hex digits per column, and cells never written keep 07: here 1F and 70, then
    // 78 times 07.
    std::string attrs = "1F70";
    for (int column = 3; column <= 80; ++column) attrs += "07";
    EXPECT_EQ(pc.Attrs(2), attrs);
}

}  // namespace
