/*
 * Tests the opening of the legacy IDE ports for ZELK_BUS=ports. FindDriverClaim looks in
 * /proc/ioports text for a driver holding IDE ports and returns its name and range.
 * OpenLegacyPorts reads that text through a PortAccessOps hook and refuses when it is unreadable
 * or claimed. Otherwise it calls ioperm for four ranges and gives back the granted ones when a
 * call fails. FakeSystem supplies both hooks and records every ioperm call.
 */
#include "platform/host/LegacyPorts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// /proc/ioports of a PIIX PC with the controller in compatibility mode and no ATA driver loaded
// (what the QEMU check boots into): the PCI function owns the legacy regions, nobody drives them.
const char kNoDriver[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0170-0177 : 0000:00:01.1\n"
    "  01f0-01f7 : 0000:00:01.1\n"
    "  0376-0376 : 0000:00:01.1\n"
    "  03c0-03df : vga+\n"
    "  03f6-03f6 : 0000:00:01.1\n"
    "  03f8-03ff : serial\n"
    "0cf8-0cff : PCI conf1\n";

// Owner nullptr means no claim is expected; First and Last are then unused.
struct ClaimCase {
    const char* Name;
    std::string Text;
    const char* Owner;  // nullptr: no claim
    uint16_t First, Last;
};

class DriverClaim : public testing::TestWithParam<ClaimCase> {};

// The streamed claim->Owner is evaluated only when the expectation fails, that is when a claim was
// found, so it is read only from a filled optional.
TEST_P(DriverClaim, FindsOnlyDriversOverTheIdePorts) {
    const ClaimCase& c = GetParam();
    const auto claim = host::FindDriverClaim(c.Text);
    if (!c.Owner) {
        EXPECT_FALSE(claim.has_value()) << claim->Owner;
        return;
    }
    ASSERT_TRUE(claim.has_value());
    EXPECT_EQ(claim->Owner, c.Owner);
    EXPECT_EQ(claim->First, c.First);
    EXPECT_EQ(claim->Last, c.Last);
}

// PCI function entries such as 0000:00:01.1 are not drivers, but a driver nested under them counts
// with its own range, and upper-case hex is read. All-zero ranges, as an unprivileged reader sees
// them, ranges that only border the IDE ports, a wide reserved span and malformed lines give no
// claim. Each case's Name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Ioports, DriverClaim,
    testing::Values(
        ClaimCase{"PciFunctionOnly", kNoDriver, nullptr, 0, 0},
        ClaimCase{"AtaPiixOnSecondary",
                  std::string(kNoDriver) + "  0170-0177 : 0000:00:01.1\n    0170-0177 : ata_piix\n",
                  "ata_piix", 0x170, 0x177},
        ClaimCase{"OldIdeDriverOnControl", "0000-0cf7 : PCI Bus 0000:00\n  03f6-03f6 : ide0\n", "ide0", 0x3F6,
                  0x3F6},
        ClaimCase{"PataLegacyUpperCase", "  01F0-01F7 : pata_legacy\n", "pata_legacy", 0x1F0, 0x1F7},
        ClaimCase{"NotRootShowsZeros", "0000-0000 : PCI Bus 0000:00\n  0000-0000 : ata_piix\n", nullptr, 0,
                  0},
        ClaimCase{"NeighboursOnly", "  03f2-03f5 : floppy\n  03f7-03f7 : floppy DIR\n  01f8-01ff : other\n",
                  nullptr, 0, 0},
        ClaimCase{"WideReservation", "  0100-03ff : reserved\n", nullptr, 0, 0},
        ClaimCase{"Garbage", "no ports here\n 01f0 : x\nzzzz-01f7 : y\n", nullptr, 0, 0}),
    [](const testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.Name); });

// The system's side of opening, faked: what /proc/ioports says and what ioperm answers.
struct FakeSystem {
    bool Readable = true;
    std::string Ioports = kNoDriver;
    int FailAtCall = -1;  // ioperm call (0-based) that fails with FailErrno
    int FailErrno = EPERM;
    struct Call {
        uint16_t First, Count;
        bool On;
    };
    std::vector<Call> Calls;

    // The failing call is still recorded, so Calls shows the attempt; Ioperm answers with an errno
    // value, or 0 for success.
    host::PortAccessOps Ops() {
        host::PortAccessOps ops;
        ops.ReadIoports = [this](std::string& text) {
            text = Ioports;
            return Readable;
        };
        ops.Ioperm = [this](uint16_t first, uint16_t count, bool on) {
            const bool fail = static_cast<int>(Calls.size()) == FailAtCall;
            Calls.push_back({first, count, on});
            return fail ? FailErrno : 0;
        };
        return ops;
    }
};

// The primary command block and control port come first, then the secondary pair, each granted
// once and in this order.
TEST(OpenLegacyPorts, GrantsTheFourRanges) {
    FakeSystem system;
    std::string error;
    ASSERT_TRUE(host::OpenLegacyPorts(system.Ops(), error)) << error;
    ASSERT_EQ(system.Calls.size(), 4u);
    const uint16_t firsts[] = {0x1F0, 0x3F6, 0x170, 0x376};
    const uint16_t counts[] = {8, 1, 8, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(system.Calls[i].First, firsts[i]);
        EXPECT_EQ(system.Calls[i].Count, counts[i]);
        EXPECT_TRUE(system.Calls[i].On);
    }
}

// With failAt 2 the calls are grants 0 and 1, the failing call 2, then 0 and 1 taken back in the
// same order: 2*2+1=5 calls. With failAt 0 only the failing call is made. The text after ioperm is
// the strerror of EPERM.
TEST(OpenLegacyPorts, NoPrivilegeRefusesAndGivesBackWhatWasGranted) {
    for (const int failAt : {0, 2}) {
        FakeSystem system;
        system.FailAtCall = failAt;
        std::string error;
        EXPECT_FALSE(host::OpenLegacyPorts(system.Ops(), error));
        EXPECT_EQ(
            error,
            "zelk: ZELK_BUS=ports: no right to use the IDE ports (ioperm: Operation not permitted); run as "
            "root, on x86 Linux");
        // The grants before the failing one, then exactly those taken back.
        ASSERT_EQ(system.Calls.size(), static_cast<size_t>(2 * failAt + 1));
        for (int i = 0; i < failAt; ++i) {
            EXPECT_TRUE(system.Calls[i].On);
            EXPECT_FALSE(system.Calls[failAt + 1 + i].On);
            EXPECT_EQ(system.Calls[failAt + 1 + i].First, system.Calls[i].First);
        }
    }
}

// ENOSYS gets its own message about how the kernel is built, instead of the one about privilege.
TEST(OpenLegacyPorts, KernelWithoutIopermSaysSo) {
    FakeSystem system;
    system.FailAtCall = 0;
    system.FailErrno = ENOSYS;
    std::string error;
    EXPECT_FALSE(host::OpenLegacyPorts(system.Ops(), error));
    EXPECT_EQ(
        error,
        "zelk: ZELK_BUS=ports: this kernel gives programs no port I/O (ioperm: Function not implemented); it "
        "needs a kernel built with CONFIG_X86_IOPL_IOPERM");
}

// The added line nests ata_piix under the primary range. The refusal names it with the range in
// upper-case hex, and no ioperm call is made.
TEST(OpenLegacyPorts, DriverOnThePortsRefusesBeforeAnyGrant) {
    FakeSystem system;
    system.Ioports += "    01f0-01f7 : ata_piix\n";
    std::string error;
    EXPECT_FALSE(host::OpenLegacyPorts(system.Ops(), error));
    EXPECT_EQ(
        error,
        "zelk: ZELK_BUS=ports: the kernel driver \"ata_piix\" holds ports 01F0h-01F7h; two masters on one "
        "controller corrupt data: unload that driver (or boot without it) first");
    EXPECT_TRUE(system.Calls.empty());
}

// Nothing is granted when /proc/ioports cannot be read.
TEST(OpenLegacyPorts, UnreadableIoportsRefusesBeforeAnyGrant) {
    FakeSystem system;
    system.Readable = false;
    std::string error;
    EXPECT_FALSE(host::OpenLegacyPorts(system.Ops(), error));
    EXPECT_NE(error.find("cannot read /proc/ioports"), std::string::npos) << error;
    EXPECT_TRUE(system.Calls.empty());
}

}  // namespace
