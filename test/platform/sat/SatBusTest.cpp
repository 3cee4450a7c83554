// The SAT channels under CAta, as the system uses them: registers in, one pass-through out,
// registers and data back; and the channel's own behaviour (BSY in flight, floating positions,
// SRST, selection).
#include "platform/sat/SatBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ata/Ata.h"
#include "platform/sat/FakeSg.h"

namespace {

using namespace ata;
using sattest::CheckCondition;
using sattest::DescriptorSense;
using sattest::FakeSg;
using sattest::LibataFixedSense;
using sattest::Scripted;

// Every reading moves one tick on, so a 60-second wait ends after some 1,100 polls, at once.
class SteppingClock : public platform::BiosClock {
public:
    // Ticks and MonotonicTicks share one counter that each call advances. Any wait measured in
    // ticks therefore runs out after a bounded number of readings instead of real time.
    uint32_t Ticks() override { return static_cast<uint32_t>(++ticks_); }
    uint64_t MonotonicTicks() override { return ++ticks_; }
    // Fixed BCD values keep the clock deterministic; none of these tests checks them.
    platform::RtcTime ReadTime() override { return {0x09, 0x30, 0x00}; }
    platform::RtcDate ReadDate() override { return {0x20, 0x26, 0x12, 0x12}; }
    // The delays return at once, so calls to them cost no real time.
    void DelayMs(uint32_t) override {}
    void DelayNs(uint32_t) override {}

private:
    // The one counter behind both readings; Ticks gives its low 32 bits.
    uint64_t ticks_ = 0;
};

// A SAT bus with fake devices at the given positions, installed as the PC's ports.
class SatPc {
public:
    // Positions are 0 primary master, 1 primary slave, 2 secondary master and 3 secondary slave;
    // slot / 2 picks the channel. A position not listed gets a SatDevice without a transport and
    // stays null in fakes_. The bus owns the fakes, while fakes_ keeps raw pointers so the test
    // can script and inspect them.
    explicit SatPc(std::initializer_list<int> slots) {
        std::array<sat::SatDevice, 4> devices;
        for (const int slot : slots) {
            auto device = std::make_unique<FakeSg>();
            fakes_[slot] = device.get();
            devices[slot].Transport = std::move(device);
        }
        bus_ = std::make_unique<sat::SatBus>(std::move(devices));
        // Install returns the machine it replaces, which is kept to be put back on destruction.
        previous_ = platform::Install({bus_.get(), &clock_, nullptr, nullptr, nullptr});
    }
    // The previous machine is reinstalled before the bus is freed, so the installed machine never
    // points at a destroyed bus.
    ~SatPc() {
        platform::Install(previous_);
        bus_.reset();
    }
    // Valid only for positions given to the constructor; the others hold null.
    FakeSg& Device(int slot) { return *fakes_[slot]; }
    sat::SatBus& Bus() { return *bus_; }

private:
    SteppingClock clock_;
    std::array<FakeSg*, 4> fakes_{};
    std::unique_ptr<sat::SatBus> bus_;
    platform::Machine previous_;
};

// Byte i is i*7+1 modulo 256, so byte 0 is 1 and never matches a zeroed buffer; the result is
// sectors*SectorBytes bytes long.
std::vector<uint8_t> Pattern(size_t sectors) {
    std::vector<uint8_t> data(sectors * SectorBytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    return data;
}

// Allocates the buffers CAta moves data through. A failed allocation is reported as a test
// failure, but the case still goes on.
struct Ata : CAta {
    Ata() { EXPECT_TRUE(AllocBuffers(65536, 32768)); }
};

// Block is in LoadTaskFile's argument order. Registers is read back in the order of the comparison
// below, where Error and Status come last.
struct Case {
    const char* Name;
    int Slot;
    std::array<uint8_t, 7> Block;  // Features, Count, Number, Cyl Low, Cyl High, Device/Head, Command
    AtaProtocol Protocol;
    uint16_t Override;  // SectorOverride, 0 = none
    std::vector<Scripted> Script;
    bool Ok;
    std::string ErrorText;
    std::array<uint8_t, 7> Registers;  // Count, Number, Cyl Low, Cyl High, Device/Head, Error, Status
    size_t Commands;                   // pass-throughs the device received
    size_t SectorsIn;                  // data read into ReadBuffer (the pattern)
};

// DataIn is patternSectors of Pattern. FakeSg copies at most the command's buffer length of it, so
// a reply with no sectors leaves the read buffer untouched.
Scripted Reply(sat::SgReply reply, size_t patternSectors = 0) {
    return {std::move(reply), Pattern(patternSectors)};
}

// A READ SECTORS of 64 from 00FFE0h covers 00FFE0h..01001Fh, so libata's low byte 0Ah can only be
// 01000Ah, read back as Number 0Ah, Cyl Low 00h, Cyl High 01h. Replies carrying device E0h or A0h
// for a slave read back F0h or B0h, the DEV bit as selected. The kernel timeout gives no
// registers: the channel stays busy, all seven read 80h, and CAta's limit ends the wait after one
// pass-through.
TEST(SatBus, CommandsThroughCAta) {
    const Case cases[] = {
        {"IDENTIFY: data-in, one sector",
         0,
         {0x00, 0x01, 0x01, 0x00, 0x00, 0xA0, 0xEC},
         PioIn,
         0,
         {Reply(sattest::Success(0x50), 1)},
         true,
         "",
         {0x01, 0x01, 0x00, 0x00, 0xA0, 0x00, 0x50},
         1,
         1},
        {"IDENTIFY on AHCI: ABORTED COMMAND with 58h, data complete",
         0,
         {0x00, 0x01, 0x01, 0x00, 0x00, 0xA0, 0xEC},
         PioIn,
         0,
         {Reply(CheckCondition(sattest::Hex(sattest::measured::IdentifyAhci)), 1)},
         true,
         "",
         {0x01, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x50},
         1,
         1},
        {"READ SECTORS of 64 on the secondary slave",
         3,
         {0x00, 0x40, 0x00, 0x10, 0x00, 0xF0, 0x20},
         PioIn,
         0,
         {Reply(sattest::Success(0x50, 0x3F, 0x10, 0x00, 0x00, 0xE0), 64)},
         true,
         "",
         {0x00, 0x3F, 0x10, 0x00, 0xF0, 0x00, 0x50},
         1,
         64},
        {"vendor READ LOG PAGE 31h: 8 sectors whatever Sector Count says",
         1,
         {0x31, 0x01, 0x00, 0x00, 0x00, 0xB0, 0xC2},
         PioIn,
         8,
         {Reply(sattest::Success(0x50, 0x00, 0x00, 0x00, 0x01, 0xA0), 8)},
         true,
         "",
         {0x01, 0x00, 0x00, 0x00, 0xB0, 0x00, 0x50},
         1,
         8},
        {"READ SECTORS of 8 failing at the sixth (QEMU's sense): ERR, the failing LBA whole, no data",
         0,
         {0x00, 0x08, 0x40, 0x23, 0x01, 0xE0, 0x20},
         PioIn,
         0,
         {Reply(CheckCondition(sattest::Hex(sattest::measured::ReadErrorFixed)))},
         false,
         "Aborted Command",
         {0x03, 0x45, 0x23, 0x01, 0xE0, 0x04, 0x41},
         1,
         0},
        {"READ SECTORS of 64 failing mid-transfer, LBA low only: rebuilt across a carry",
         0,
         {0x00, 0x40, 0xE0, 0xFF, 0x00, 0xE0, 0x20},
         PioIn,
         0,
         {Reply(CheckCondition(LibataFixedSense(0x03, 0x11, 0x04, 0x40, 0x51, 0xE0, 0x36, 0x0A)))},
         false,
         "Uncorrectable Error",
         {0x36, 0x0A, 0x00, 0x01, 0xE0, 0x40, 0x51},
         1,
         0},
        {"READ VERIFY failing: LBA from descriptor sense",
         2,
         {0x00, 0x00, 0x00, 0x00, 0x20, 0xE0, 0x40},
         NonData,
         0,
         {Reply(CheckCondition(DescriptorSense(0x03, 0x40, 0x9C, 0x64, 0x00, 0x20, 0xE0, 0x51)))},
         false,
         "Uncorrectable Error",
         {0x9C, 0x64, 0x00, 0x20, 0xE0, 0x40, 0x51},
         1,
         0},
        {"SMART RETURN STATUS: the cylinder registers come back",
         0,
         {0xDA, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0xB0},
         NonData,
         0,
         {Reply(sattest::Success(0x50, 0x00, 0xF4, 0x2C, 0x00, 0xA0))},
         true,
         "",
         {0x00, 0x00, 0xF4, 0x2C, 0xA0, 0x00, 0x50},
         1,
         0},
        {"SET FEATURES 03h, refused by libata itself: aborted",
         0,
         {0x03, 0x00, 0x01, 0x00, 0x00, 0xA0, 0xEF},
         NonData,
         0,
         {Reply(
             CheckCondition({0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24, 0x00, 0, 0xC0, 0x00, 0x04}))},
         false,
         "Aborted Command",
         {0x00, 0x01, 0x00, 0x00, 0xA0, 0x04, 0x51},
         1,
         0},
        {"an opcode not in the table never reaches the device",
         0,
         {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x91},
         NonData,
         0,
         {},
         false,
         "Aborted Command",
         {0x01, 0x00, 0x00, 0x00, 0xA0, 0x04, 0x51},
         0,
         0},
        {"a log page not in the table never reaches the device",
         0,
         {0x33, 0x01, 0x00, 0x00, 0x00, 0xA0, 0xC2},
         PioIn,
         8,
         {},
         false,
         "Aborted Command",
         {0x01, 0x00, 0x00, 0x00, 0xA0, 0x04, 0x51},
         0,
         0},
        {"the kernel times the command out: BSY until ZELK's own limit",
         0,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x40},
         NonData,
         0,
         {Reply([] {
             sat::SgReply reply;
             reply.HostStatus = 0x03;
             return reply;
         }())},
         false,
         "BSY Clear Timeout",
         {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
         1,
         0},
        {"UNIT ATTENTION: the command never ran and goes once more",
         0,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x40},
         NonData,
         0,
         {Reply(CheckCondition({0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x29, 0x00, 0, 0, 0, 0})),
          Reply(sattest::Success(0x50, 0x00, 0x00, 0x00, 0x00, 0xE0))},
         true,
         "",
         {0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x50},
         2,
         0},
        {"a device that refuses the 16-byte CDB gets the 12-byte one",
         0,
         {0x00, 0x01, 0x01, 0x00, 0x00, 0xA0, 0xEC},
         PioIn,
         0,
         {Reply(CheckCondition({0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0})),
          Reply(sattest::Success(0x50), 1)},
         true,
         "",
         {0x01, 0x01, 0x00, 0x00, 0xA0, 0x00, 0x50},
         2,
         1},
    };
    // Each case gets a fresh bus and a fresh CAta, so scripts, sent commands and buffers do not
    // carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SatPc pc({c.Slot});
        FakeSg& device = pc.Device(c.Slot);
        for (const Scripted& s : c.Script) device.Script.push_back(s);
        Ata ata;
        ata.SelectDevice(c.Slot);
        ata.LoadTaskFile(c.Block[0], c.Block[1], c.Block[2], c.Block[3], c.Block[4], c.Block[5], c.Block[6]);
        // The override fixes the transfer size whatever Count says, as the READ LOG PAGE case
        // needs: 8 sectors with Count 1.
        ata.UseSectorOverride = c.Override ? 1 : 0;
        ata.SectorOverride = c.Override;
        // The first argument is true for slots 2 and 3, the secondary channel.
        EXPECT_EQ(ata.Execute(c.Slot / 2 != 0, c.Protocol), c.Ok);
        EXPECT_EQ(std::string(ata.ErrorText), c.ErrorText);
        const RegisterBlock& r = ata.Registers;
        EXPECT_EQ((std::array<uint8_t, 7>{r.SectorCount, r.SectorNumber, r.CylinderLow, r.CylinderHigh,
                                          r.DeviceHead, r.Error, r.Status}),
                  c.Registers);
        // A command the table lacks must not reach the device at all. A UNIT ATTENTION retry or
        // the 12-byte fallback counts as a second pass-through.
        ASSERT_EQ(device.Sent.size(), c.Commands);
        if (c.Commands) {
            const sattest::SentCommand& sent = device.Sent.back();
            // The opcode sits at byte 14 of the 16-byte CDB and byte 9 of the 12-byte one. The
            // last CDB sent is checked, so after a fallback it is the 12-byte form.
            EXPECT_EQ(sent.Cdb[sent.Cdb.size() == 16 ? 14 : 9], c.Block[6]);
            EXPECT_GT(sent.TimeoutMs, 60000u);  // above ZELK's own longest wait
            // FakeSg records zeros of the buffer's length for data-in, so this checks both
            // directions: Override or Count times 512, and nothing for non-data.
            EXPECT_EQ(
                sent.Data.size(),
                c.Protocol == NonData ? 0u : static_cast<size_t>(c.Override ? c.Override : c.Block[1]) * 512);
        }
        const std::vector<uint8_t> pattern = Pattern(c.SectorsIn);
        // The first SectorsIn sectors of ReadBuffer must hold the pattern. With none expected, a
        // zero first byte shows nothing was copied, since the pattern starts with 1; this check
        // holds only while ReadBuffer starts at zero.
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), ata.ReadBuffer));
        if (!c.SectorsIn) {
            EXPECT_EQ(ata.ReadBuffer[0], 0);
        }
    }
}

// The data in WriteBuffer must arrive whole, in a single pass-through towards the device. Only
// WRITE SECTORS counts a cache drop here; the vendor log write and WRITE BUFFER leave CacheDrops
// at 0.
TEST(SatBus, DataOutGoesWithTheLastWordAndDropsTheCache) {
    struct OutCase {
        const char* Name;
        std::array<uint8_t, 7> Block;
        uint16_t Override;
        size_t Sectors;
        int CacheDrops;
    };
    const OutCase cases[] = {
        {"WRITE SECTORS", {0x00, 0x01, 0x34, 0x12, 0x00, 0xE0, 0x30}, 0, 1, 1},
        {"vendor WRITE LOG PAGE A0h, two sectors", {0xA0, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x64}, 2, 2, 0},
        {"WRITE BUFFER", {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0xE8}, 0, 1, 0},
    };
    for (const OutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SatPc pc({0});
        Ata ata;
        const std::vector<uint8_t> data = Pattern(c.Sectors);
        // The buffer is filled before Execute, which is what sends it.
        std::copy(data.begin(), data.end(), ata.WriteBuffer);
        ata.LoadTaskFile(c.Block[0], c.Block[1], c.Block[2], c.Block[3], c.Block[4], c.Block[5], c.Block[6]);
        ata.UseSectorOverride = c.Override ? 1 : 0;
        ata.SectorOverride = c.Override;
        EXPECT_TRUE(ata.Execute(false, PioOut));
        ASSERT_EQ(pc.Device(0).Sent.size(), 1u);
        EXPECT_EQ(pc.Device(0).Sent[0].Direction, sat::DataDirection::ToDevice);
        EXPECT_EQ(pc.Device(0).Sent[0].Data, data);
        EXPECT_EQ(pc.Device(0).CacheDrops, c.CacheDrops);
    }
}

// Primary channel ports; the secondary ones are found by subtracting SecondaryOffset.
constexpr uint16_t Status = PortStatus, AltStatus = PortAltStatus;

// Polls the alternate status up to 100000 times and returns the first value without BSY. If BSY
// never clears, it records a failure and returns BSY, so the caller's comparison fails as well.
uint8_t WaitNotBusy(sat::SatBus& bus, uint16_t altStatus = AltStatus) {
    for (int i = 0; i < 100000; ++i)
        if (const uint8_t s = bus.In8(altStatus); !(s & StatusBSY)) return s;
    ADD_FAILURE() << "still busy";
    return StatusBSY;
}

// With Held set the fake gives no reply, so the pass-through stays in flight and every register
// reads only BSY (80h). The IDENTIFY written meanwhile must be dropped: once released, the READ
// VERIFY completes with the fake's default success and the device has seen one command.
TEST(SatBus, StatusReadsBusyWhileThePassThroughIsInFlight) {
    SatPc pc({0});
    sat::SatBus& bus = pc.Bus();
    FakeSg& device = pc.Device(0);
    device.Held = true;
    bus.Out8(PortDeviceHead, 0xE0);
    bus.Out8(PortSectorCount, 0x00);
    bus.Out8(PortCommand, CmdReadVerify);
    for (const uint16_t port : {Status, AltStatus, PortError, PortCylinderLow})
        EXPECT_EQ(bus.In8(port), StatusBSY) << std::hex << port;
    // A second command while busy is not taken.
    bus.Out8(PortCommand, CmdIdentify);
    device.Held = false;
    EXPECT_EQ(WaitNotBusy(bus), StatusDRDY | StatusDSC);
    EXPECT_EQ(device.Sent.size(), 1u);
}

// The fake returns both pattern sectors at once, but the bus hands them out one sector at a time.
// DRQ stays set after the first sector's dwords and clears only after the second.
TEST(SatBus, DataInIsReadSectorBySectorWithDrq) {
    SatPc pc({0});
    sat::SatBus& bus = pc.Bus();
    pc.Device(0).Script.push_back(Reply(sattest::Success(0x50, 0x00, 0x00, 0x00, 0x00, 0xE0), 2));
    bus.Out8(PortDeviceHead, 0xE0);
    bus.Out8(PortSectorCount, 0x02);
    bus.Out8(PortCommand, CmdReadSectors);
    std::vector<uint32_t> words(2 * SectorDwords);
    EXPECT_EQ(WaitNotBusy(bus), StatusDRDY | StatusDSC | StatusDRQ);
    bus.InStr32(PortData, words.data(), SectorDwords);
    EXPECT_EQ(bus.In8(Status), StatusDRDY | StatusDSC | StatusDRQ);
    bus.InStr32(PortData, words.data() + SectorDwords, SectorDwords);
    EXPECT_EQ(bus.In8(Status), StatusDRDY | StatusDSC);  // DRQ clear after the data
    const std::vector<uint8_t> pattern = Pattern(2);
    EXPECT_EQ(std::memcmp(words.data(), pattern.data(), pattern.size()), 0);
}

// Only the primary slave exists. The secondary channel has no device, so its registers 1..7 and
// its alternate status read FFh. On the primary, the missing master selected at power-on reads
// Status 00h while Sector Count 01h comes from the slave. Selecting the slave gives 50h, and its
// IDENTIFY, answered by the fake's default success, sets DRQ.
TEST(SatBus, EmptyPositionsAndSelection) {
    SatPc pc({1});
    sat::SatBus& bus = pc.Bus();
    const uint16_t secondary = PortData - SecondaryOffset;
    // No device on the secondary channel: it floats.
    for (uint16_t port = secondary + 1; port <= secondary + 7; ++port)
        EXPECT_EQ(bus.In8(port), 0xFF) << std::hex << port;
    EXPECT_EQ(bus.In8(PortAltStatus - SecondaryOffset), 0xFF);
    // Primary: only the slave. With the missing master selected (after power-on), Status reads 00h
    // (not busy: the slave can be selected) and the other registers are the slave's.
    EXPECT_EQ(bus.In8(Status), 0x00);
    EXPECT_EQ(bus.In8(AltStatus), 0x00);
    EXPECT_EQ(bus.In8(PortSectorCount), 0x01);
    bus.Out8(PortDeviceHead, 0xB0);
    EXPECT_EQ(bus.In8(Status), StatusDRDY | StatusDSC);
    bus.Out8(PortCommand, CmdIdentify);
    EXPECT_EQ(WaitNotBusy(bus), StatusDRDY | StatusDSC | StatusDRQ);
    uint32_t sector[SectorDwords];
    bus.InStr32(PortData, sector, SectorDwords);
    EXPECT_EQ(pc.Device(1).Sent.size(), 1u);
    // A command to the missing master goes nowhere.
    bus.Out8(PortDeviceHead, 0xA0);
    bus.Out8(PortCommand, CmdIdentify);
    EXPECT_EQ(bus.In8(Status), 0x00);
    EXPECT_EQ(pc.Device(1).Sent.size(), 1u);
}

// Only the secondary slave exists. After CAta resets the secondary channel, an IDENTIFY to
// Device/Head B0h must reach position 3. TimeoutSeconds 2 bounds CAta's waits in ticks.
TEST(SatBus, ACAtaScanFindsASlaveBehindAMissingMaster) {
    SatPc pc({3});
    pc.Device(3).Script.push_back(Reply(sattest::Success(0x50), 1));
    Ata ata;
    ata.TimeoutSeconds = 2;
    ata.SoftReset(true);
    ata.LoadTaskFile(0, 1, 1, 0, 0, 0xB0, CmdIdentify);
    EXPECT_TRUE(ata.Execute(true, PioIn)) << ata.ErrorText;
    EXPECT_EQ(pc.Device(3).Sent.size(), 1u);
}

// A SEEK to the slave gets an aborted reply and leaves ERR. Waiting on the control port works
// because reading that port gives the alternate status. Setting and clearing SRST resets the
// channel inside the bus alone: the master is selected, Status reads 50h and Error through
// Device/Head read 01h 01h 01h 00h 00h 00h. The slave, selected with 10h, reads the same. The SEEK
// is the only command either device ever receives.
TEST(SatBus, SoftResetAnswersWithTheSignatureWithoutTouchingTheDevice) {
    SatPc pc({2, 3});
    sat::SatBus& bus = pc.Bus();
    const uint16_t base = PortData - SecondaryOffset, control = PortDeviceControl - SecondaryOffset;
    pc.Device(3).Script.push_back(Reply(CheckCondition(DescriptorSense(0x0B, 0x04, 0, 0, 0, 0, 0xB0, 0x51))));
    bus.Out8(base + 6, 0xB0);
    bus.Out8(base + 7, CmdSeek);
    EXPECT_EQ(WaitNotBusy(bus, control) & StatusERR, StatusERR);
    bus.Out8(control, ControlSRST);
    bus.Out8(control, 0);
    // Device 0 selected, ready, with the ATA signature; the slave too.
    EXPECT_EQ(bus.In8(base + 7), StatusDRDY | StatusDSC);
    const std::array<uint8_t, 6> signature = {0x01, 0x01, 0x01, 0x00, 0x00, 0x00};
    for (int reg = 1; reg <= 6; ++reg) EXPECT_EQ(bus.In8(base + reg), signature[reg - 1]) << reg;
    bus.Out8(base + 6, 0x10);
    EXPECT_EQ(bus.In8(base + 7), StatusDRDY | StatusDSC);
    EXPECT_EQ(bus.In8(base + 1), 0x01);
    EXPECT_EQ(pc.Device(2).Sent.size() + pc.Device(3).Sent.size(), 1u);
}

}  // namespace
