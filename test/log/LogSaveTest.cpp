/*
 * Drives CZelk's test-log saving and vendor commands against a simulated bay built by DriveRig,
 * checking both the return value and the command trace the simulator recorded. The families used
 * here save either through the sequence 0xC1, 0x64, 0xC2 or through the reserved-area sequence
 * 0xFB, 0xC1, 0xFD, 0xFC. Bay options such as reject, log_readback and sense_location make the
 * simulator refuse a command, alter the read-back or supply sense bytes. Each path must leave
 * UseSectorOverride at 0, failures included.
 */
#include <gtest/gtest.h>

#include "log/DriveRig.h"

namespace {

using tracetest::DriveRig;
using tracetest::OneDrive;

constexpr const char* Model0C58 = "TALVERO TN60120AY";
constexpr const char* Model0C17 = "TALVERO TN4010AX";
constexpr const char* Model09CE = "TALVERO TR4010AV";
constexpr const char* Model09D3 = "TALVERO TN70120AY";

TEST(LogPage, WrittenReadBackAndCompared) {
    DriveRig rig(OneDrive(2, Model09D3), 0x09D3);
    rig.Record(2).Tested = 1;
    // Elapsed times are hour, minute, second bytes. Adding 0:59:50 and 1:00:15 carries twice:
    // 50+15 = 65 gives 5 seconds, 59+1 = 60 gives 0 minutes, and 0+1+1 gives 2 hours, so the total
    // is {2, 0, 5}.
    const uint8_t quick[3] = {0, 59, 50}, comp[3] = {1, 0, 15};
    std::memcpy(rig.Record(2).QuickElapsed, quick, 3);
    std::memcpy(rig.Record(2).CompElapsed, comp, 3);
    EXPECT_TRUE(rig.zelk.SaveTestLog(2));
    const uint8_t total[3] = {2, 0, 5};
    EXPECT_EQ(0, std::memcmp(rig.Record(2).TotalElapsed, total, 3));
    // The total lands in WriteBuffer at offset 107, written here as 89 + 18.
    EXPECT_EQ(0, std::memcmp(rig.zelk.WriteBuffer + 89 + 18, total, 3));
    const uint8_t date[4] = {0x12, 0x12, 0x20, 0x26};  // the fixture's clock: 12 December 2026
    EXPECT_EQ(0, std::memcmp(rig.zelk.WriteBuffer + 110, date, 4));
    EXPECT_EQ(rig.zelk.WriteBuffer[80], 2);
    EXPECT_EQ(rig.zelk.UseSectorOverride, 0);
    const auto trace = rig.Trace();
    // The write carries count 1 and the read-back carries count 0, both with feature 0xA0 and two
    // transfer units, and the read-back's device/head register is also 0xA0.
    ASSERT_EQ(tracetest::Opcodes(trace), (std::vector<int>{0xC1, 0x64, 0xC2}));
    EXPECT_EQ(trace[1]["fea"], 0xA0);
    EXPECT_EQ(trace[1]["cnt"], 1);
    EXPECT_EQ(trace[1]["xfer"], 2);
    EXPECT_EQ(trace[2]["fea"], 0xA0);
    EXPECT_EQ(trace[2]["cnt"], 0);
    EXPECT_EQ(trace[2]["xfer"], 2);
    EXPECT_EQ(trace[2]["dh"], 0xA0);
    EXPECT_EQ(rig.Record(2).SlotMap, 0x00A0);
    EXPECT_EQ(0, std::memcmp(rig.zelk.WriteBuffer, "FTZELK    \x06\x0B", 12));
}

TEST(LogPage, ChangedReadBackIsAFailure) {
    DriveRig rig(OneDrive(0, Model09D3, "log_readback = \"corrupt\""), 0x09D3);
    // A read-back that differs from what was written fails the save even though every command was
    // accepted.
    EXPECT_FALSE(rig.zelk.SaveTestLog(0));
    EXPECT_EQ(rig.zelk.UseSectorOverride, 0);
    EXPECT_EQ(rig.Ops(), (std::vector<int>{0xC1, 0x64, 0xC2}));
}

TEST(LogPage, EveryRefusedCommandFailsTheSaveAndClearsTheOverride) {
    for (const char* refused : {"C1", "64", "C2"}) {
        DriveRig rig(OneDrive(1, Model09D3, std::string("reject = [\"") + refused + "\"]"), 0x09D3);
        EXPECT_FALSE(rig.zelk.SaveTestLog(1)) << refused;
        EXPECT_EQ(rig.zelk.UseSectorOverride, 0) << refused;
        // std::stoi with base 16 turns the refused opcode text into its number. The save stops at
        // the refusal, so the refused command is the last one traced.
        EXPECT_EQ(rig.Ops().back(), std::stoi(refused, nullptr, 16)) << refused;
    }
}

struct ReservedCase {
    const char* model;
    uint16_t family;
    int slot;
    const char* sense;  // bytes 18, 19, 20
    int cl, ch, dh, cnt;
};

class ReservedAreaSave : public ::testing::TestWithParam<ReservedCase> {};

TEST_P(ReservedAreaSave, SenseThenWriteThenRead) {
    const ReservedCase& c = GetParam();
    DriveRig rig(OneDrive(c.slot, c.model, std::string("sense_location = ") + c.sense), c.family);
    EXPECT_TRUE(rig.zelk.SaveTestLog(c.slot));
    EXPECT_EQ(rig.zelk.UseSectorOverride, 0);
    const auto trace = rig.Trace();
    ASSERT_EQ(tracetest::Opcodes(trace), (std::vector<int>{0xFB, 0xC1, 0xFD, 0xFC}));
    // The sense command's device/head is 0xA0 with bit 4 set for odd slots, so slot 3 gives 0xB0.
    EXPECT_EQ(trace[0]["dh"], 0xA0 | (c.slot % 2) << 4);
    for (int i : {2, 3}) {
        EXPECT_EQ(trace[i]["cl"], c.cl);
        EXPECT_EQ(trace[i]["ch"], c.ch);
        EXPECT_EQ(trace[i]["dh"], c.dh);
        EXPECT_EQ(trace[i]["cnt"], c.cnt);
        EXPECT_EQ(trace[i]["fea"], 0);
        EXPECT_EQ(trace[i]["sn"], 0);
        EXPECT_EQ(trace[i]["xfer"], 1);
    }
    EXPECT_EQ(0, std::memcmp(rig.zelk.WriteBuffer, "ZELK\x06\x0B", 6));
}

// Each case gives the cylinder low, cylinder high, device/head and count expected for its family,
// slot and sense bytes. The same family and sense bytes on slots 0 and 3 differ only in
// device/head, 0xA0 against 0xB0.
INSTANTIATE_TEST_SUITE_P(
    Families, ReservedAreaSave,
    ::testing::Values(ReservedCase{Model0C58, 0x0C58, 0, "[0x00, 0x01, 0x10]", 0x13, 0x01, 0xA0, 0},
                      ReservedCase{Model0C58, 0x0C58, 3, "[0x00, 0x01, 0x10]", 0x13, 0x01, 0xB0, 0},
                      ReservedCase{Model0C17, 0x0C17, 1, "[0x02, 0x20, 0x00]", 0x23, 0x02, 0x50, 1},
                      ReservedCase{Model09CE, 0x09CE, 0, "[0x00, 0xFE, 0x00]", 0x01, 0x00, 0xE0, 0}));

TEST(ReservedAreaSave, EveryRefusedCommandFailsTheSaveAndClearsTheOverride) {
    for (const char* refused : {"FB", "C1", "FD", "FC"}) {
        DriveRig rig(OneDrive(0, Model0C58, std::string("reject = [\"") + refused + "\"]"), 0x0C58);
        EXPECT_FALSE(rig.zelk.SaveTestLog(0)) << refused;
        EXPECT_EQ(rig.zelk.UseSectorOverride, 0) << refused;
        EXPECT_EQ(rig.Ops().back(), std::stoi(refused, nullptr, 16)) << refused;
    }
}

TEST(VendorCommands, SenseDataAndSetFeaturesRegisters) {
    DriveRig rig(OneDrive(3, Model0C58), 0x0C58);
    EXPECT_TRUE(rig.zelk.ReadSenseData(3));
    EXPECT_EQ(rig.zelk.UseSectorOverride, 0);
    EXPECT_TRUE(rig.zelk.SetFeatures(3, 0x55, 0));
    const auto trace = rig.Trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].Slot, 3);
    EXPECT_EQ(trace[0]["cmd"], 0xFB);
    EXPECT_EQ(trace[0]["dh"], 0xB0);
    EXPECT_EQ(trace[0]["xfer"], 1);
    EXPECT_EQ(trace[1]["cmd"], 0xEF);
    EXPECT_EQ(trace[1]["fea"], 0x55);
    EXPECT_EQ(trace[1]["cnt"], 0);
    // SetFeatures was called with 0 as its last argument, yet the trace shows sector number 1 and
    // count 0 for this command.
    EXPECT_EQ(trace[1]["sn"], 1);
    EXPECT_EQ(trace[1]["dh"], 0xB0);
}

TEST(VendorCommands, LogPageCommandsReportFailureAsTrue) {
    DriveRig rig(OneDrive(0, Model09D3, "reject = [\"64\", \"C2\"]"), 0x09D3);
    // These two calls return true when the drive refuses the command and false on success, the
    // opposite of SaveTestLog. The second rig enables vendor commands first, so both of its calls
    // succeed.
    EXPECT_TRUE(rig.zelk.WriteLogPage(0, 0xA0));
    EXPECT_TRUE(rig.zelk.ReadLogPage(0, 0xA0));
    EXPECT_EQ(rig.zelk.UseSectorOverride, 0);
    DriveRig good(OneDrive(0, Model09D3), 0x09D3);
    ASSERT_TRUE(good.zelk.EnableVendorCommands(0));
    EXPECT_FALSE(good.zelk.WriteLogPage(0, 0xA0));
    EXPECT_FALSE(good.zelk.ReadLogPage(0, 0xA0));
}

}  // namespace
