// CAta against simulated drives: the protocols, the waits and their time-outs, the failure record.
#include "ata/Ata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ata/AccessKey.h"
#include "support/SimFixture.h"

namespace {

using namespace ata;

// With a 2 s limit a wait spans 2,000,000 / 54,925 ≈ 36.4 ticks, which is why the time-out tests
// expect between 36 and 38 ticks.
constexpr uint64_t TickUs = 54925;  // one BIOS tick

// A single drive in slot 0 whose LBA 5000 is unreadable. The IDENTIFY test checks its model text
// and its 20,000,000-sector count, and the media-error test reads across LBA 5000.
constexpr const char* OneDrive = R"([[drive]]
slot = 0
model = "TALVERO TN60102AY"
serial = "      XY1234567890"
firmware = "A1B2C3D4"
sectors = 20000000
unreadable = [5000]
)";

// Builds a drive description for any slot with zero timing, so every wait on it is met at its
// first status read. `extra` is appended after the timing line and adds keys such as reject or
// access_key.
std::string DriveAt(int slot, const std::string& extra = "") {
    return "[[drive]]\nslot = " + std::to_string(slot) +
           "\nmodel = \"TALVERO TN60102AY\"\nsectors = 20000000\ntiming = \"zero\"\n" + extra;
}

// Slots 0 and 1 are on the primary channel and slots 2 and 3 on the secondary, chosen by slot / 2.
// slot % 2 sets bit 4 of Device/Head for the slave, so IDENTIFY of slot 3 sends 0xA0 | 0x10 = B0.
// The constructor gives every test 64 KiB to read into and 32 KiB to write from.
struct Ata : CAta {
    Ata() { EXPECT_TRUE(AllocBuffers(65536, 32768)); }
    bool Identify(int slot) {
        LoadTaskFile(0, 1, 1, 0, 0, static_cast<uint8_t>(DeviceHeadChs | (slot % 2) << 4), CmdIdentify);
        return Execute(slot / 2 != 0, PioIn);
    }
    bool Verify(int slot, uint32_t lba, uint8_t count) {
        // The 28-bit LBA is split over Sector Number, Cylinder Low, Cylinder High and the low
        // nibble of Device/Head. For example, 0x0123456 on slot 3 gives sn=56 cl=34 ch=12 dh=F0. A
        // count of 0 asks for 256 sectors.
        LoadTaskFile(0, count, static_cast<uint8_t>(lba), static_cast<uint8_t>(lba >> 8),
                     static_cast<uint8_t>(lba >> 16),
                     static_cast<uint8_t>(DeviceHeadLba | (slot % 2) << 4 | (lba >> 24 & 0x0F)),
                     CmdReadVerify);
        return Execute(slot / 2 != 0, NonData);
    }
};

// Reads a trace file as lines. A file that was never written gives an empty vector, which is how
// the tests see that no command reached a drive.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// TaskFile holds what gets sent and Registers what was read back. Both start with Sector Number 1
// and Device/Head 0xA0, and no buffers exist until AllocBuffers.
TEST(AtaConstruction, ValuesAsSpecifiedBeforeAnyCommand) {
    CAta ata;
    EXPECT_EQ(ata.TimeoutSeconds, 60);
    EXPECT_EQ(ata.BlockSectors, 1);
    EXPECT_EQ(ata.SectorsLeft, 256);
    EXPECT_EQ(ata.TaskFile.SectorNumber, 1);
    EXPECT_EQ(ata.TaskFile.DeviceHead, 0xA0);
    EXPECT_EQ(ata.Registers.SectorNumber, 1);
    EXPECT_EQ(ata.Registers.DeviceHead, 0xA0);
    EXPECT_EQ(ata.BuffersAllocated, 0);
    EXPECT_EQ(ata.ReadBuffer, nullptr);
}

TEST(AtaConstruction, BuffersZeroFilledAndReplacedOnASecondAllocation) {
    CAta ata;
    ASSERT_TRUE(ata.AllocBuffers(65536, 32768));
    EXPECT_EQ(ata.ReadBufferSize, 65536u);
    EXPECT_EQ(ata.WriteBufferSize, 32768u);
    EXPECT_EQ(ata.BuffersAllocated, 1);
    ata.ReadBuffer[100] = 1;
    ASSERT_TRUE(ata.AllocBuffers(1024, 512));  // the first pair is released, not leaked (ASan)
    // The byte set to 1 before now reads 0, so the replacement buffer is zero-filled.
    EXPECT_EQ(ata.ReadBuffer[100], 0);
    EXPECT_EQ(ata.ReadBufferSize, 1024u);
    ata.FreeBuffers();
    EXPECT_EQ(ata.BuffersAllocated, 0);
    EXPECT_EQ(ata.ReadBuffer, nullptr);
    EXPECT_EQ(ata.WriteBuffer, nullptr);
}

TEST(AtaProtocol, IdentifyReadsTheDriveTextInAtaByteOrder) {
    simtest::SimFixture pc(OneDrive);
    Ata ata;
    ASSERT_TRUE(ata.Identify(0));
    EXPECT_EQ(ata.ErrorKind, 0);
    // Word 27 holds "TA": 'T' in the high byte, so byte 54 is 'A' and byte 55 is 'T'.
    EXPECT_EQ(ata.ReadBuffer[54], 'A');
    EXPECT_EQ(ata.ReadBuffer[55], 'T');
    // Bytes 120 to 123 are IDENTIFY words 60 and 61, low word first: 20,000,000 is 0x01312D00,
    // stored as 00 2D 31 01. The top byte is cast so that the shift by 24 stays unsigned.
    uint32_t sectors = ata.ReadBuffer[120] | ata.ReadBuffer[121] << 8 | ata.ReadBuffer[122] << 16 |
                       static_cast<uint32_t>(ata.ReadBuffer[123]) << 24;
    EXPECT_EQ(sectors, 20000000u);
    EXPECT_EQ(ata.Registers.Status & (StatusBSY | StatusDRQ | StatusERR), 0);
}

TEST(AtaProtocol, FloatingBusEndsInBusyTimeoutJustAfterTheLimit) {
    simtest::SimFixture pc("");  // nothing attached
    Ata ata;
    // Using 2 s instead of the default 60 s keeps the expected span at about 37 ticks.
    ata.TimeoutSeconds = 2;
    const uint64_t start = pc.NowUs();
    EXPECT_FALSE(ata.Identify(0));
    const uint64_t spent = pc.NowUs() - start;
    EXPECT_EQ(ata.ErrorKind, BusyTimeout);
    EXPECT_STREQ(ata.ErrorText, "BSY Clear Timeout");
    // A bus with nothing attached reads all ones, so BSY never clears.
    EXPECT_EQ(ata.Registers.Status, 0xFF);
    // Counted in whole ticks: the first reading 37 ticks after the start, which is more than 36
    // ticks of time whatever the phase of the start within its tick.
    EXPECT_GT(spent, 36 * TickUs);
    EXPECT_LT(spent, 38 * TickUs);
}

TEST(AtaProtocol, WaitAcrossMidnightStillEndsAtItsLimit) {
    // The BIOS tick count starts again from zero at midnight, yet the wait still ends after the
    // same 36 to 38 ticks.
    simtest::SimFixture pc("[machine]\nclock = \"2026-12-31 23:59:59\"\n");
    Ata ata;
    ata.TimeoutSeconds = 2;
    const uint64_t start = pc.NowUs();
    EXPECT_FALSE(ata.Identify(0));
    EXPECT_EQ(ata.ErrorKind, BusyTimeout);
    EXPECT_GT(pc.NowUs() - start, 36 * TickUs);
    EXPECT_LT(pc.NowUs() - start, 38 * TickUs);
}

TEST(AtaProtocol, DriveWithoutDscIsNotReady) {
    simtest::SimFixture pc(DriveAt(0));
    // The drive raises DRDY but never DSC. The ready wait needs both, so it fails with NotReady
    // although the drive is not busy.
    pc.Pc().Ide().SetQuirks(0, {.NeverDsc = true});
    Ata ata;
    ata.TimeoutSeconds = 2;
    EXPECT_FALSE(ata.Identify(0));
    EXPECT_EQ(ata.ErrorKind, NotReady);
    EXPECT_STREQ(ata.ErrorText, "Device Not Ready");
    EXPECT_EQ(ata.Registers.Status & (StatusBSY | StatusDRDY | StatusDSC), StatusDRDY);
}

TEST(AtaProtocol, MissingSlaveBesideAMasterIsNotReady) {
    simtest::SimFixture pc(DriveAt(0));
    Ata ata;
    ata.TimeoutSeconds = 2;
    EXPECT_FALSE(ata.Identify(1));
    EXPECT_EQ(ata.ErrorKind, NotReady);
    // The status read for the absent slave returns 0x00. BSY is clear, so the busy wait passes,
    // but DRDY never comes, so the ready wait fails.
    EXPECT_EQ(ata.Registers.Status, 0x00);
}

TEST(AtaProtocol, DataInWithoutDrqCompletesAndLeavesReadBuffer) {
    simtest::SimFixture pc(DriveAt(0));
    // The drive ends IDENTIFY without raising DRQ. Execute reports success but transfers nothing,
    // so the 0xAB filling of the first 512 bytes stays.
    pc.Pc().Ide().SetQuirks(0, {.NoDataDrq = true});
    Ata ata;
    std::memset(ata.ReadBuffer, 0xAB, ata.ReadBufferSize);
    EXPECT_TRUE(ata.Identify(0));
    EXPECT_EQ(ata.ErrorKind, 0);
    for (uint32_t i = 0; i < 512; ++i) ASSERT_EQ(ata.ReadBuffer[i], 0xAB) << i;
}

TEST(AtaProtocol, DrqAfterTheLastSectorIsDataOverrun) {
    simtest::SimFixture pc(DriveAt(0));
    // DRQ still set after the single IDENTIFY sector has been read is reported as DataOverrun
    // rather than success.
    pc.Pc().Ide().SetQuirks(0, {.ExtraDrq = true});
    Ata ata;
    EXPECT_FALSE(ata.Identify(0));
    EXPECT_EQ(ata.ErrorKind, DataOverrun);
    EXPECT_STREQ(ata.ErrorText, "Data Overrun");
}

// Forwards to the simulated PC's clock; on one reading of the tick count, the simulated time first
// jumps by `Stop` microseconds, as when the process is stopped (Ctrl-Z) and continued later: the
// drive went on meanwhile, the program did not.
struct StoppingClock : platform::BiosClock {
    // The clock that every call is forwarded to.
    platform::BiosClock& Inner;
    // The simulated time that the stop is applied to.
    sim::VirtualClock& Time;
    int StopAtReading;
    uint64_t Stop;
    int Readings = 0;
    StoppingClock(platform::BiosClock& inner, sim::VirtualClock& time, int at, uint64_t stop)
        : Inner(inner), Time(time), StopAtReading(at), Stop(stop) {}
    uint32_t Ticks() override { return Inner.Ticks(); }
    uint64_t MonotonicTicks() override {
        // Only MonotonicTicks readings are counted, and Ticks passes through uncounted. The jump
        // comes before the inner reading, so the reading that triggers it already sees the 65 s as
        // gone.
        if (++Readings == StopAtReading) Time.Advance(Stop);
        return Inner.MonotonicTicks();
    }
    platform::RtcTime ReadTime() override { return Inner.ReadTime(); }
    platform::RtcDate ReadDate() override { return Inner.ReadDate(); }
    void DelayMs(uint32_t ms) override { Inner.DelayMs(ms); }
    void DelayNs(uint32_t ns) override { Inner.DelayNs(ns); }
};

struct StopCase {
    const char* What;
    std::string Bay;
    sim::DriveQuirks Quirks;
    int StopAtReading;  // tick readings of a READ VERIFY: 1-2 not busy, 3-4 ready, 5-6 not busy at the end
    uint8_t Kind;       // 0: the command passes
};

class AtaStopped : public ::testing::TestWithParam<StopCase> {};

// Only a drive still not ready when looked at after the limit times out; a stop of 65 s while
// the drive is ready (or finishes meanwhile) fails nothing.
TEST_P(AtaStopped, TimesOutOnlyIfStillNotReadyAfterTheStop) {
    const StopCase& c = GetParam();
    simtest::SimFixture pc(c.Bay);
    // Quirks can only be set on a described drive, and the floating-bus case has none.
    if (!c.Bay.empty()) pc.Pc().Ide().SetQuirks(0, c.Quirks);
    platform::Machine machine = pc.Pc().Machine();
    // 65 s exceeds the default 60 s limit, so any wait that counted the stop against its limit
    // would time out.
    StoppingClock clock(*machine.Clock, pc.Pc().Clock(), c.StopAtReading, 65'000'000);
    machine.Clock = &clock;
    // Install returns the machine it replaced. It is put back right after the command, before any
    // ASSERT can leave the test, because `clock` lives only in this frame.
    platform::Machine previous = platform::Install(machine);
    Ata ata;
    const uint64_t start = pc.NowUs();
    const bool passed = ata.Verify(0, 0, 1);
    platform::Install(previous);
    // Fewer readings than StopAtReading would mean the stop never happened and the case tested
    // nothing.
    ASSERT_GE(clock.Readings, c.StopAtReading) << c.What;
    EXPECT_GE(pc.NowUs() - start, 65'000'000u) << c.What;
    EXPECT_EQ(passed, c.Kind == 0) << c.What << ": " << ata.ErrorText;
    EXPECT_EQ(ata.ErrorKind, c.Kind) << c.What;
    // A time-out that stands is declared at the first look after the stop, not one limit later.
    if (!passed) {
        // A second full limit after the 65 s stop would take at least 125 s, so staying under 100
        // s shows the time-out came at the first look.
        EXPECT_LT(pc.NowUs() - start, 100'000'000u) << c.What;
    }
}

// The 30 s drive finishes during the 65 s stop, so its final busy check passes. The 90 s drive is
// still busy 25 s after the stop and times out. The no-DSC drive is stopped at its ready check and
// the floating bus at its first busy check.
INSTANTIATE_TEST_SUITE_P(
    All, AtaStopped,
    ::testing::Values(
        StopCase{"ready, stopped before the first busy check", DriveAt(0), {}, 2, 0},
        StopCase{"ready, stopped before the ready check", DriveAt(0), {}, 4, 0},
        StopCase{"ready, stopped before the final busy check", DriveAt(0), {}, 6, 0},
        StopCase{"busy 30 s, done while stopped", DriveAt(0), {.ExtraBusyUs = 30'000'000}, 6, 0},
        StopCase{
            "busy 90 s, still busy after the stop", DriveAt(0), {.ExtraBusyUs = 90'000'000}, 6, BusyTimeout},
        StopCase{"never ready (no DSC)", DriveAt(0), {.NeverDsc = true}, 4, NotReady},
        StopCase{"nothing attached (floating bus)", "", {}, 2, BusyTimeout}));

struct ErrorTextCase {
    uint8_t Error;
    const char* Text;
};

class AtaErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(AtaErrorText, DeviceErrorTextComesFromTheWholeErrorRegister) {
    // reject EC makes the drive refuse the IDENTIFY opcode (the trace shows it as cmd=EC) and
    // answer with the Error value set through AbortError.
    simtest::SimFixture pc(DriveAt(0, "reject = [\"EC\"]\n"));
    pc.Pc().Ide().SetQuirks(0, {.AbortError = GetParam().Error});
    Ata ata;
    EXPECT_FALSE(ata.Identify(0));
    EXPECT_EQ(ata.ErrorKind, DeviceError);
    EXPECT_EQ(ata.Registers.Error, GetParam().Error);
    // Each single bit has its own text. 0x14 and 0x41 set two listed bits each and give Unknown
    // Error, so the text is looked up from the whole register, not from one set bit.
    EXPECT_STREQ(ata.ErrorText, GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    All, AtaErrorText,
    ::testing::Values(ErrorTextCase{0x01, "Addr Mark Not Found"}, ErrorTextCase{0x02, "Track 0 Not Found"},
                      ErrorTextCase{0x04, "Aborted Command"}, ErrorTextCase{0x10, "ID Not Found"},
                      ErrorTextCase{0x40, "Uncorrectable Error"}, ErrorTextCase{0x80, "CRC Error Occured"},
                      ErrorTextCase{0x14, "Unknown Error"}, ErrorTextCase{0x41, "Unknown Error"}));

TEST(AtaProtocol, TimeoutSecondsZeroWaitsAsLongAsItTakes) {
    simtest::SimFixture pc(DriveAt(0));
    pc.Pc().Ide().SetQuirks(0, {.ExtraBusyUs = 90'000'000});  // 90 s busy per command
    Ata ata;
    // With the 60 s limit the command times out while the drive still has 30 s of its 90 s left.
    ata.TimeoutSeconds = 60;
    EXPECT_FALSE(ata.Verify(0, 0, 1));
    EXPECT_EQ(ata.ErrorKind, BusyTimeout);

    // A value of 0 turns the limit off, and the next command first waits for the drive to finish
    // the earlier one.
    ata.TimeoutSeconds = 0;
    const uint64_t start = pc.NowUs();
    EXPECT_TRUE(ata.Verify(0, 0, 1)) << ata.ErrorText;
    EXPECT_GE(pc.NowUs() - start, 30'000'000u);  // what was left of the earlier command, then this one
}

TEST(AtaProtocol, SecondarySlaveUsesItsPortsAndDeviceBit) {
    simtest::ScratchDir dir;
    simtest::SimFixture pc(DriveAt(3), dir.File("trace"));
    Ata ata;
    // Both commands go to the secondary channel with bit 4 set. IDENTIFY shows dh=B0, and READ
    // VERIFY shows dh=F0 (LBA mode, slave, LBA bits 24 to 27 zero) with count 16 = 0x10.
    ASSERT_TRUE(ata.Identify(3));
    ASSERT_TRUE(ata.Verify(3, 0x0123456, 16));
    auto lines = Lines(dir.File("trace"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("slot=3 cmd=EC fea=00 cnt=01 sn=01 cl=00 ch=00 dh=B0 "), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("slot=3 cmd=40 fea=00 cnt=10 sn=56 cl=34 ch=12 dh=F0 "), std::string::npos)
        << lines[1];
}

TEST(AtaProtocol, MediaErrorLeavesTheFailingLbaInRegisters) {
    simtest::SimFixture pc(OneDrive);
    Ata ata;
    EXPECT_FALSE(ata.Verify(0, 4864, 0));  // 256 sectors from 4864 cover LBA 5000
    EXPECT_EQ(ata.ErrorKind, DeviceError);
    EXPECT_STREQ(ata.ErrorText, "Uncorrectable Error");
    // After the error the registers hold the failing LBA in the layout Verify loaded: 5000 =
    // 0x1388, so Sector Number is 88 and Cylinder Low is 13.
    uint32_t lba = (ata.Registers.DeviceHead & 0x0Fu) << 24 | ata.Registers.CylinderHigh << 16 |
                   ata.Registers.CylinderLow << 8 | ata.Registers.SectorNumber;
    EXPECT_EQ(lba, 5000u);
    EXPECT_TRUE(ata.Registers.Status & StatusERR);
}

TEST(AtaProtocol, TransferLengthRules) {
    simtest::ScratchDir dir;
    simtest::SimFixture pc(DriveAt(0), dir.File("trace"));
    Ata ata;
    // IDENTIFY moves one sector whatever Sector Count says.
    ata.LoadTaskFile(0, 5, 1, 0, 0, DeviceHeadChs, CmdIdentify);
    EXPECT_TRUE(ata.Execute(false, PioIn));
    // READ SECTORS moves Sector Count sectors.
    ata.LoadTaskFile(0, 3, 0, 0, 0, DeviceHeadLba, CmdReadSectors);
    EXPECT_TRUE(ata.Execute(false, PioIn));
    // The override wins: the vendor sense data is one sector with Sector Count 0.
    ata.LoadTaskFile(0, 0, 0, 0, 0, DeviceHeadChs, CmdReadSense);
    // The override is set for this one command and cleared right after, so later commands go back
    // to the Sector Count rule. BlockSectors stays 1 throughout.
    ata.UseSectorOverride = 1;
    ata.SectorOverride = 1;
    EXPECT_TRUE(ata.Execute(false, PioIn));
    ata.UseSectorOverride = 0;
    auto lines = Lines(dir.File("trace"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("xfer=1"), std::string::npos);
    EXPECT_NE(lines[1].find("xfer=3"), std::string::npos);
    EXPECT_NE(lines[2].find("xfer=1"), std::string::npos);
    EXPECT_EQ(ata.BlockSectors, 1);
}

TEST(AtaProtocol, TransferLargerThanTheBufferIsRefusedBeforeTheCommand) {
    simtest::ScratchDir dir;
    simtest::SimFixture pc(DriveAt(0), dir.File("trace"));
    Ata ata;
    ata.LoadTaskFile(0, 0, 0, 0, 0, DeviceHeadLba, CmdReadSectors);  // 256 sectors: 128 KiB
    // The request is checked against the buffer sizes before any port is written. 256 × 512 =
    // 131,072 bytes exceeds the 65,536-byte read buffer, and 65 × 512 = 33,280 exceeds the
    // 32,768-byte write buffer.
    EXPECT_FALSE(ata.Execute(false, PioIn));
    EXPECT_EQ(ata.ErrorKind, DataOverrun);
    ata.LoadTaskFile(0, 65, 0, 0, 0, DeviceHeadLba, CmdWriteSectors);  // 65 sectors > 32 KiB
    EXPECT_FALSE(ata.Execute(false, PioOut));
    EXPECT_EQ(ata.ErrorKind, DataOverrun);
    EXPECT_TRUE(Lines(dir.File("trace")).empty());  // nothing reached the drive
    EXPECT_TRUE(ata.Identify(0));                   // and the drive is still in step
}

TEST(AtaProtocol, WriteThenReadBackOneSector) {
    simtest::SimFixture pc(DriveAt(0));
    Ata ata;
    // The pattern i * 7 is truncated to a byte, so neighbouring bytes differ.
    for (int i = 0; i < 512; ++i) ata.WriteBuffer[i] = static_cast<uint8_t>(i * 7);
    ata.LoadTaskFile(0, 1, 0x10, 0, 0, DeviceHeadLba, CmdWriteSectors);
    ASSERT_TRUE(ata.Execute(false, PioOut)) << ata.ErrorText;
    ata.LoadTaskFile(0, 1, 0x10, 0, 0, DeviceHeadLba, CmdReadSectors);
    ASSERT_TRUE(ata.Execute(false, PioIn)) << ata.ErrorText;
    // Compares the written bytes with those read back, byte by byte. Flipping every bit of one
    // byte and a single bit of another each count once, giving 2.
    EXPECT_EQ(ata.CountMismatches(0, 0, 512), 0u);
    ata.WriteBuffer[3] ^= 0xFF;
    ata.WriteBuffer[400] ^= 0x01;
    EXPECT_EQ(ata.CountMismatches(0, 0, 512), 2u);
}

TEST(AtaProtocol, SoftResetClearsOnlyTheErrorTextAndResetsTheChannel) {
    simtest::ScratchDir dir;
    simtest::SimFixture pc(DriveAt(2), dir.File("trace"));
    Ata ata;
    ata.TimeoutSeconds = 2;
    // Only slot 2 exists, so the primary channel floats and IDENTIFY of slot 0 times out.
    EXPECT_FALSE(ata.Identify(0));  // primary channel floats
    // SoftReset(true) resets the secondary channel, which the trace shows as chan=1 srst.
    ata.SoftReset(true);
    // The reset empties ErrorText but keeps the ErrorKind of the failed command, and leaves 0 in
    // DeviceControl.
    EXPECT_EQ(ata.ErrorText[0], 0);
    EXPECT_EQ(ata.ErrorKind, BusyTimeout);
    EXPECT_EQ(ata.TaskFile.DeviceControl, 0);
    EXPECT_TRUE(ata.WaitReady(SecondaryOffset));
    auto lines = Lines(dir.File("trace"));
    // There is one line only, because the failed IDENTIFY never reached a drive and the reset did.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" chan=1 srst"), std::string::npos) << lines[0];
}

TEST(AtaVendor, EnableVendorCommandsSendsTheAccessKey) {
    simtest::SimFixture pc(DriveAt(0));
    Ata ata;
    // Afterwards TaskFile still holds the command sent: the vendor-enable opcode, with the key's
    // first byte in Features and its fifth in Cylinder High.
    EXPECT_TRUE(ata.EnableVendorCommands(0)) << ata.ErrorText;
    EXPECT_EQ(ata.TaskFile.Command, CmdVendorEnable);
    EXPECT_EQ(ata.TaskFile.Features, ata::AccessKey()[0]);
    EXPECT_EQ(ata.TaskFile.CylinderHigh, ata::AccessKey()[4]);
}

TEST(AtaVendor, DriveWithAnotherKeyAbortsTheEnable) {
    // A drive in slot 1 that expects another key aborts the command. This is reported as a device
    // error with the text for 0x04.
    simtest::SimFixture pc(DriveAt(1, "access_key = [1, 2, 3, 4, 5]\n"));
    Ata ata;
    EXPECT_FALSE(ata.EnableVendorCommands(1));
    EXPECT_EQ(ata.ErrorKind, DeviceError);
    EXPECT_STREQ(ata.ErrorText, "Aborted Command");
}

TEST(AtaAccessKey, ParsesTenHexDigitsOnly) {
    AccessKeyBytes key = DefaultAccessKey;
    // Upper- and lower-case hex both parse, two digits per byte, in order.
    EXPECT_TRUE(ParseAccessKey("0102a0FFfe", key));
    EXPECT_EQ(key, (AccessKeyBytes{0x01, 0x02, 0xA0, 0xFF, 0xFE}));
    // Rejected inputs are: empty, nine or eleven digits, a non-hex digit, a leading space and a 0x
    // prefix. In each case the key passed in stays as it was.
    for (const char* bad : {"", "0102a0FFf", "0102a0FFfe0", "0102a0FFfg", " 102a0FFfe", "0x02a0FFfe"}) {
        AccessKeyBytes kept = DefaultAccessKey;
        EXPECT_FALSE(ParseAccessKey(bad, kept)) << bad;
        EXPECT_EQ(kept, DefaultAccessKey) << bad;
    }
}

}  // namespace

namespace {

// Forwards to the simulated channels and notes every port access: 'r'/'w' and the port.
struct RecordingPorts : platform::PortIo {
    platform::PortIo& Inner;
    // 'r' and 'w' mark byte reads and writes, and 'R' and 'W' mark 32-bit string transfers.
    std::vector<std::pair<char, uint16_t>> Log;
    std::vector<uint8_t> Written;  // values of the byte writes, in order
    explicit RecordingPorts(platform::PortIo& inner) : Inner(inner) {}
    uint8_t In8(uint16_t port) override {
        Log.push_back({'r', port});
        return Inner.In8(port);
    }
    void Out8(uint16_t port, uint8_t value) override {
        Log.push_back({'w', port});
        Written.push_back(value);
        Inner.Out8(port, value);
    }
    // String transfers go into Log but not into Written, which keeps byte writes only.
    void InStr32(uint16_t port, uint32_t* dest, size_t dwords) override {
        Log.push_back({'R', port});
        Inner.InStr32(port, dest, dwords);
    }
    void OutStr32(uint16_t port, const uint32_t* src, size_t dwords) override {
        Log.push_back({'W', port});
        Inner.OutStr32(port, src, dwords);
    }
};

TEST(AtaProtocol, NonDataCommandPortSequenceOfTheSecondarySlave) {
    simtest::SimFixture pc(DriveAt(3));
    // The recorder wraps the simulated channels and is installed as the machine's ports before the
    // CAta is constructed.
    RecordingPorts ports(pc.Pc().Ide());
    platform::Machine machine = pc.Pc().Machine();
    machine.Ports = &ports;
    platform::Machine previous = platform::Install(machine);
    Ata ata;
    ASSERT_TRUE(ata.Verify(3, 0x0ABCDEF, 1));
    platform::Install(previous);
    // The secondary command block is at 0x171 to 0x177 and its alternate status at 0x376. Command
    // is written last, so the drive starts only once every other register is set.
    const std::vector<std::pair<char, uint16_t>> expected = {
        {'r', 0x376},                                            // not busy
        {'w', 0x176},                                            // select
        {'r', 0x177},                                            // ready
        {'w', 0x171}, {'w', 0x172}, {'w', 0x173}, {'w', 0x174},  // command block
        {'w', 0x175}, {'w', 0x176}, {'w', 0x177},                // Device/Head again, Command last
        {'r', 0x376},                                            // not busy
        {'r', 0x177},                                            // ERR?
        {'r', 0x177}, {'r', 0x176}, {'r', 0x175}, {'r', 0x174},  // read-back, in order
        {'r', 0x173}, {'r', 0x172}, {'r', 0x171}, {'r', 0x376}};
    EXPECT_EQ(ports.Log, expected);  // a zero-timing drive is never found busy: one read per wait
    // F0 selects the slave in LBA mode, then come Features 0, Count 1, LBA bytes EF CD AB,
    // Device/Head F0 again and the opcode.
    EXPECT_EQ(ports.Written, (std::vector<uint8_t>{0xF0, 0x00, 0x01, 0xEF, 0xCD, 0xAB, 0xF0, CmdReadVerify}));
}

TEST(AtaProtocol, DataInCommandReadsOneSectorPerDrq) {
    simtest::SimFixture pc(DriveAt(0));
    RecordingPorts ports(pc.Pc().Ide());
    platform::Machine machine = pc.Pc().Machine();
    machine.Ports = &ports;
    platform::Machine previous = platform::Install(machine);
    Ata ata;
    ata.LoadTaskFile(0, 3, 0, 0, 0, DeviceHeadLba, CmdReadSectors);
    ASSERT_TRUE(ata.Execute(false, PioIn));
    platform::Install(previous);
    int blocks = 0;
    // Each 'R' on 0x1F0, the primary data port, moves one sector, so three sectors take three
    // string reads, one per DRQ.
    for (const auto& access : ports.Log) blocks += access.first == 'R' && access.second == 0x1F0;
    EXPECT_EQ(blocks, 3);
}

}  // namespace
