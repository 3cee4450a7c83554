// The translation itself: CDBs from the task file, registers from the answers, as the kernel and
// USB bridges give them.
#include "platform/sat/PassThrough.h"

#include <gtest/gtest.h>

#include "platform/sat/FakeSg.h"

namespace {

using namespace sat;
using sattest::CheckCondition;
using sattest::DescriptorSense;
using sattest::LibataFixedSense;
using sattest::SatFixedSense;

// The braced list fills TaskRegisters as features, count, LBA low, mid, high, device, command. The
// command passed first here therefore lands last, so the cases read opcode-first while the struct
// keeps register order.
TaskRegisters Task(uint8_t command, uint8_t features, uint8_t count, uint8_t low, uint8_t mid, uint8_t high,
                   uint8_t device) {
    return {features, count, low, mid, high, device, command};
}

// One task file, the CDB size to build and the bytes expected. Only the first Length bytes of the
// built CDB are compared, so the 12-byte case lists just 12.
struct CdbCase {
    const char* Name;
    TaskRegisters Sent;
    CdbForm Form;
    std::vector<uint8_t> Expected;
};

// In the 16-byte form, byte 1 holds the SAT protocol shifted left by one: 4 (PIO data-in) gives
// 08h, 3 (non-data) 06h and 5 (PIO data-out) 0Ah. Byte 2 holds the transfer flags: 2Eh is CK_COND,
// T_DIR from the device, BYT_BLOK and length in Sector Count; 26h is the same towards the device;
// 00h is non-data. The device byte loses bit 4 in both forms, so FAh goes out as EAh and B0h as
// A0h.
TEST(SatPassThrough, CdbFromTheLatchedRegisters) {
    const CdbCase cases[] = {
        {"IDENTIFY, data-in, CK_COND",
         Task(0xEC, 0x00, 0x01, 0x01, 0x00, 0x00, 0xA0),
         CdbForm::Sixteen,
         {0x85, 0x08, 0x2E, 0, 0x00, 0, 0x01, 0, 0x01, 0, 0x00, 0, 0x00, 0xA0, 0xEC, 0}},
        {"READ SECTORS at LBA 0A123456h on the slave: DEV bit sent clear",
         Task(0x20, 0x00, 0x40, 0x56, 0x34, 0x12, 0xFA),
         CdbForm::Sixteen,
         {0x85, 0x08, 0x2E, 0, 0x00, 0, 0x40, 0, 0x56, 0, 0x34, 0, 0x12, 0xEA, 0x20, 0}},
        {"READ VERIFY, non-data, without CK_COND",
         Task(0x40, 0x00, 0x00, 0x10, 0x20, 0x30, 0xE1),
         CdbForm::Sixteen,
         {0x85, 0x06, 0x00, 0, 0x00, 0, 0x00, 0, 0x10, 0, 0x20, 0, 0x30, 0xE1, 0x40, 0}},
        {"vendor WRITE LOG PAGE, data-out, 12-byte form",
         Task(0x64, 0xA0, 0x01, 0x00, 0x00, 0x00, 0xB0),
         CdbForm::Twelve,
         {0xA1, 0x0A, 0x26, 0xA0, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x64, 0, 0}},
    };
    // ASSERT_TRUE inside the loop ends the whole test at the first command/features pair the table
    // lacks, so the cases after it are not run.
    for (const CdbCase& c : cases) {
        const std::optional<CommandSpec> spec = LookUpCommand(c.Sent.Command, c.Sent.Features);
        ASSERT_TRUE(spec) << c.Name;
        const Cdb cdb = BuildCdb(c.Sent, *spec, c.Form);
        EXPECT_EQ(std::vector<uint8_t>(cdb.Bytes.begin(), cdb.Bytes.begin() + cdb.Length), c.Expected)
            << c.Name;
    }
}

// Expected is compared only when How is Completed. The other endings carry no registers and leave
// it empty.
struct AnswerCase {
    const char* Name;
    TaskRegisters Sent;
    SgReply Reply;
    Ending How;
    ResultRegisters Expected;  // Error, Count, LBA low, mid, high, Device, Status
};

// A default-constructed reply, which the GOOD case below expects to complete with the registers as
// written and Status 50h.
SgReply Good() { return {}; }
// The call itself failed with this errno; ENODEV (19) below ends in GaveUp.
SgReply Failed(int error) {
    SgReply reply;
    reply.Errno = error;
    return reply;
}
// A host byte from the kernel; 03h is DID_TIME_OUT, which also ends in GaveUp.
SgReply Host(uint16_t hostStatus) {
    SgReply reply;
    reply.HostStatus = hostStatus;
    return reply;
}

// Fixed sense carries LBA low only, so the rest is rebuilt from the range the command covered.
// read8 covers 12340h..12347h, and low 45h fits only 12345h, giving mid 23h and high 01h. verify
// covers 123456h..123555h, and low 01h fits 123501h. slaveRead covers 30FFFF0h..310002Fh, and low
// 02h fits 3100002h: mid 00h, high 10h, device nibble 3. The device byte gets back the DEV bit as
// sent, so E3h becomes F3h.
TEST(SatPassThrough, RegistersFromTheAnswer) {
    namespace m = sattest::measured;
    using sattest::Hex;
    const TaskRegisters verify = Task(0x40, 0x00, 0x00, 0x56, 0x34, 0x12, 0xE0);     // 256 from 123456h
    const TaskRegisters slaveRead = Task(0x20, 0x00, 0x40, 0xF0, 0xFF, 0x0F, 0xF3);  // 64 from 30FFFF0h
    const TaskRegisters read8 = Task(0x20, 0x00, 0x08, 0x40, 0x23, 0x01, 0xE0);      // 8 from 12340h
    const TaskRegisters read8At0 = Task(0x20, 0x00, 0x08, 0x00, 0x00, 0x00, 0xE0);
    const TaskRegisters write1 = Task(0x30, 0x00, 0x01, 0x07, 0x00, 0x00, 0xE0);
    const TaskRegisters smartStatus = Task(0xB0, 0xDA, 0x00, 0x00, 0x4F, 0xC2, 0xA0);
    const TaskRegisters identify = Task(0xEC, 0x00, 0x01, 0x01, 0x00, 0x00, 0xA0);
    const TaskRegisters readSense = Task(0xFB, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0);
    const TaskRegisters setFeatures03 = Task(0xEF, 0x03, 0x0C, 0x00, 0x00, 0x00, 0xA0);
    // The sense key alone does not decide the ending. AHCI's ABORTED COMMAND with 58h and full
    // data is success with DRQ dropped, while Status 41h is an abort kept as returned. Registers
    // the sense does not carry come back as written. With no sense, or libata's own refusal, Error
    // is 04h and Status 51h.
    const AnswerCase cases[] = {
        // As the kernel answered on QEMU.
        {"PIIX: IDENTIFY succeeded, descriptor sense",
         identify,
         CheckCondition(Hex(m::IdentifyPiix)),
         Ending::Completed,
         {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50}},
        {"AHCI: IDENTIFY succeeded as ABORTED COMMAND with 58h: success, DRQ dropped",
         identify,
         CheckCondition(Hex(m::IdentifyAhci)),
         Ending::Completed,
         {0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x50}},
        {"AHCI: READ SECTORS succeeded, fixed sense: the LBA after the transfer from its low byte",
         read8At0,
         CheckCondition(Hex(m::Read8Ahci)),
         Ending::Completed,
         {0x00, 0x00, 0x08, 0x00, 0x00, 0xE0, 0x50}},
        {"WRITE SECTORS succeeded",
         write1,
         CheckCondition(Hex(m::Write1)),
         Ending::Completed,
         {0x00, 0x00, 0x08, 0x00, 0x00, 0xE0, 0x50}},
        {"vendor FBh aborted by the drive: fixed sense, Status 41h as returned",
         readSense,
         CheckCondition(Hex(m::AbortedFixed)),
         Ending::Completed,
         {0x04, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x41}},
        {"read error at 12345h, fixed sense: the LBA whole from its low byte and the range",
         read8,
         CheckCondition(Hex(m::ReadErrorFixed)),
         Ending::Completed,
         {0x04, 0x03, 0x45, 0x23, 0x01, 0xE0, 0x41}},
        {"the same read error in descriptor sense (D_SENSE set)",
         read8,
         CheckCondition(Hex(m::ReadErrorDescriptor)),
         Ending::Completed,
         {0x04, 0x03, 0x45, 0x23, 0x01, 0xE0, 0x41}},
        {"SET FEATURES 03h refused by libata itself (ILLEGAL REQUEST 24h/00h): aborted",
         setFeatures03,
         CheckCondition(Hex(m::SetFeatures03Refused)),
         Ending::Completed,
         {0x04, 0x0C, 0x00, 0x00, 0x00, 0xA0, 0x51}},
        {"an ATAPI device aborts IDENTIFY DEVICE",
         identify,
         CheckCondition(Hex(m::IdentifyAtapi)),
         Ending::Completed,
         {0x04, 0x01, 0x01, 0x00, 0x00, 0xA0, 0x41}},
        // Other drives and bridges.
        {"SMART RETURN STATUS, descriptor sense: the exceeded signature",
         smartStatus,
         CheckCondition(DescriptorSense(0x01, 0x00, 0x00, 0x00, 0xF4, 0x2C, 0xA0, 0x50)),
         Ending::Completed,
         {0x00, 0x00, 0x00, 0xF4, 0x2C, 0xA0, 0x50}},
        {"libata fixed sense, 256 sectors from 123456h failing at 123501h",
         verify,
         CheckCondition(LibataFixedSense(0x03, 0x11, 0x04, 0x40, 0x51, 0xE0, 0x00, 0x01)),
         Ending::Completed,
         {0x40, 0x00, 0x01, 0x35, 0x12, 0xE0, 0x51}},
        {"libata fixed sense on the slave, the range across a carry into bits 24..27: 3100002h",
         slaveRead,
         CheckCondition(LibataFixedSense(0x03, 0x11, 0x04, 0x40, 0x51, 0xE0, 0x2E, 0x02)),
         Ending::Completed,
         {0x40, 0x2E, 0x02, 0x00, 0x10, 0xF3, 0x51}},
        {"descriptor sense on the slave: the channel's DEV bit",
         slaveRead,
         CheckCondition(DescriptorSense(0x03, 0x40, 0x3A, 0xF5, 0xFF, 0x0F, 0xE3, 0x51)),
         Ending::Completed,
         {0x40, 0x3A, 0xF5, 0xFF, 0x0F, 0xF3, 0x51}},
        {"SAT fixed sense from a bridge: LBA whole in bytes 9..11",
         verify,
         CheckCondition(SatFixedSense(0x03, 0x40, 0x51, 0xE0, 0x00, 0x99, 0x34, 0x12)),
         Ending::Completed,
         {0x40, 0x00, 0x99, 0x34, 0x12, 0xE0, 0x51}},
        {"libata fixed sense of an aborted SMART command: mid and high as written",
         smartStatus,
         CheckCondition(LibataFixedSense(0x0B, 0x00, 0x00, 0x04, 0x51, 0xA0, 0x00, 0x00)),
         Ending::Completed,
         {0x04, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0x51}},
        {"ATA PASS-THROUGH (16) unknown to the device: try the 12-byte form",
         identify,
         CheckCondition({0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0}),
         Ending::TryTwelve,
         {}},
        {"UNIT ATTENTION in descriptor sense: the command never ran",
         identify,
         CheckCondition({0x72, 0x06, 0x29, 0x00, 0, 0, 0, 0}),
         Ending::RetryOnce,
         {}},
        {"GOOD without sense (a bridge without CK_COND): done, registers as written",
         identify,
         Good(),
         Ending::Completed,
         {0x00, 0x01, 0x01, 0x00, 0x00, 0xA0, 0x50}},
        {"CHECK CONDITION without sense: aborted",
         identify,
         CheckCondition({}),
         Ending::Completed,
         {0x04, 0x01, 0x01, 0x00, 0x00, 0xA0, 0x51}},
        {"the kernel timed the command out (DID_TIME_OUT)", verify, Host(0x03), Ending::GaveUp, {}},
        {"the device is gone (ENODEV)", verify, Failed(19), Ending::GaveUp, {}},
    };
    // Interpret receives the task file sent and its spec along with the reply; the expected
    // registers above take from these whatever the sense leaves out.
    for (const AnswerCase& c : cases) {
        const std::optional<CommandSpec> spec = LookUpCommand(c.Sent.Command, c.Sent.Features);
        ASSERT_TRUE(spec) << c.Name;
        const Answer answer = Interpret(c.Reply, c.Sent, *spec);
        EXPECT_EQ(answer.How, c.How) << c.Name;
        if (c.How == Ending::Completed) {
            EXPECT_EQ(answer.Registers, c.Expected) << c.Name;
        }
    }
}

// Features select the entry for B0h and C2h: SMART D0h and D8h are known and D7h is not; log pages
// 31h and A0h are known and 33h is not. TransferSectors does not always follow Count. C2h/31h
// gives 8 sectors for a Count of 1, C2h/A0h and 64h/A0h give 2, and FDh and FBh give 1 with a
// Count of 0. READ SECTORS gives its Count, 40h as 64.
TEST(SatPassThrough, TheTableKnowsExactlyWhatZelkSends) {
    // Direction and Sectors are checked only for known rows; the unknown rows fill them with
    // NonData and 0.
    struct Row {
        uint8_t Command, Features, Count;
        bool Known;
        Protocol Direction;
        uint32_t Sectors;
    };
    const Row rows[] = {
        {0xEC, 0x00, 0x01, true, Protocol::PioIn, 1},    {0xB0, 0xD0, 0x01, true, Protocol::PioIn, 1},
        {0xB0, 0xD8, 0x00, true, Protocol::NonData, 0},  {0xB0, 0xD7, 0x01, false, Protocol::NonData, 0},
        {0xC2, 0x31, 0x01, true, Protocol::PioIn, 8},    {0xC2, 0xA0, 0x00, true, Protocol::PioIn, 2},
        {0xC2, 0x33, 0x01, false, Protocol::NonData, 0}, {0x64, 0xA0, 0x01, true, Protocol::PioOut, 2},
        {0xFD, 0x00, 0x00, true, Protocol::PioOut, 1},   {0xFC, 0x00, 0x01, true, Protocol::PioIn, 1},
        {0xFB, 0x00, 0x00, true, Protocol::PioIn, 1},    {0x20, 0x00, 0x40, true, Protocol::PioIn, 64},
        {0x30, 0x00, 0x01, true, Protocol::PioOut, 1},   {0x40, 0x00, 0x00, true, Protocol::NonData, 0},
        {0x91, 0x00, 0x00, false, Protocol::NonData, 0}, {0x25, 0x00, 0x01, false, Protocol::NonData, 0},
    };
    for (const Row& row : rows) {
        const std::optional<CommandSpec> spec = LookUpCommand(row.Command, row.Features);
        // The message gives command/features in hex so a failing row can be found.
        ASSERT_EQ(spec.has_value(), row.Known) << std::hex << int(row.Command) << "/" << int(row.Features);
        if (!spec) continue;
        EXPECT_EQ(spec->Direction, row.Direction) << std::hex << int(row.Command);
        EXPECT_EQ(TransferSectors(*spec, row.Count), row.Sectors) << std::hex << int(row.Command);
    }
}

}  // namespace
