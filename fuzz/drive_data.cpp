// A drive whose answers come from the fuzzer's bytes, driven through a QUICK TEST and a
// COMPREHENSIVE TEST: the bay entry (model row, size, faults), then, command by command, rewritten
// data blocks (IDENTIFY, SMART data and thresholds, error-log pages, sense data, buffer, log
// read-back) and rewritten ends of commands (Status, Error, the address registers).
//
// The first byte picks the run: the exit-code mode ("S C"), or the interactive mode's chain after
// a QUICK TEST with every offer accepted (restore the bad blocks, run the COMPREHENSIVE TEST).
// What must hold besides the sanitizers' silence:
//   - every wait ends: the clock is virtual, and no key is waited for that cannot come;
//   - the exit-code mode ends with a status its table lists; a tested drive's code is one of
//     the documented groups and details;
//   - nothing is written to the drive but the listed bad blocks of the current test (each where
//     its failing read was) and the test log record at its place (log page A0h, or the reserved
//     area the latest sense data name).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/ProgramEntry.h"
#include "app/Zelk.h"
#include "ata/AtaDefs.h"
#include "diag/TestAddress.h"
#include "ident/ModelTable.h"
#include "log/ReservedArea.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimIde.h"
#include "platform/sim/SimPc.h"

namespace {

[[noreturn]] void Violation(const char* what, unsigned value = 0) {
    std::fprintf(stderr, "INVARIANT VIOLATED: %s (%u)\n", what, value);
    std::abort();
}

// Opcodes of the program's commands and of the commands that write a medium; drawn for `reject`
// and `hang`, and watched for writes.
constexpr uint8_t Commands[] = {0x10, 0x20, 0x30, 0x40, 0x70, 0x91, 0xB0, 0xC1, 0xC2,
                                0x64, 0xE4, 0xE8, 0xEC, 0xEF, 0xFB, 0xFC, 0xFD};
bool WritesMedium(uint8_t opcode, uint8_t features) {
    if (opcode >= 0x30 && opcode <= 0x3F) return true;  // WRITE SECTORS, LONG, VERIFY, ...EXT
    switch (opcode) {
        case 0x92:  // DOWNLOAD MICROCODE
        case 0xC5:  // WRITE MULTIPLE
        case 0xCA:  // WRITE DMA
        case 0xCB:
        case 0xCE:
        case 0xE9:  // WRITE SAME
        case 0xF4:  // SECURITY ERASE UNIT
        case ata::CmdWriteLogPage:
        case ata::CmdWriteReserved:
            return true;
        case ata::CmdSmart:
            return features == 0xD6;  // SMART WRITE LOG
        default:
            return false;
    }
}

// A model of the supported-model table's row `row` ("x" digit positions filled), with a tail;
// one past the last row: another supplier's drive.
std::string ModelFor(FuzzedDataProvider& in) {
    const size_t row = in.ConsumeIntegralInRange<size_t>(0, ident::ModelTableRows);
    std::string model = row < ident::ModelTableRows ? ident::ModelTable[row].Pattern : "OTHERCO HD2000";
    for (char& c : model)
        if (c == 'x') c = static_cast<char>('0' + in.ConsumeIntegralInRange(0, 9));
    static constexpr char Tail[] = " HAYSBTW0123456789";
    const int tail = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < tail; ++i) model += Tail[in.ConsumeIntegralInRange<size_t>(0, sizeof Tail - 2)];
    return model.substr(0, 40);
}

sim::CommandRef CommandFor(FuzzedDataProvider& in) {
    sim::CommandRef ref{in.PickValueInArray(Commands), -1};
    if (ref.Opcode == ata::CmdSmart && in.ConsumeBool())
        ref.Subcommand = in.PickValueInArray({0xD0, 0xD1, 0xD8, 0xDA});
    return ref;
}

sim::BayConfig BayFor(FuzzedDataProvider& in) {
    sim::BayConfig bay;
    bay.Source = "fuzz";
    bay.Machine.PaceMode = sim::Pace::Instant;
    bay.Machine.Clock = std::array<int, 6>{2026, 12, 12, 9, 30, 0};
    sim::DriveConfig d;
    d.Slot = 0;
    d.Model = ModelFor(in);
    d.Serial = "      TV0A12345987";
    d.Firmware = "A1B2C3D4";
    // Small drives (the whole-drive scan is a command per 256 sectors), yet large enough for an area
    // that only the COMPREHENSIVE TEST reads (between the outer 150 MB and the inner 50 MB).
    d.Sectors = in.ConsumeIntegralInRange<uint32_t>(1, 1u << 19);
    d.Smart = static_cast<sim::SmartMode>(in.ConsumeIntegralInRange(0, 2));
    d.ZeroTiming = in.ConsumeBool();
    const int faults = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < faults; ++i) {
        const uint32_t lba = in.ConsumeIntegralInRange<uint32_t>(0, d.Sectors - 1);
        if (in.ConsumeBool())
            d.Unreadable.push_back(lba);
        else
            d.Faulty.push_back({lba, in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>()});
    }
    const int rejects = in.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < rejects; ++i) d.Reject.push_back(CommandFor(in));
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
        d.Hang.push_back(CommandFor(in));
        d.HangSeconds = in.ConsumeIntegralInRange<uint32_t>(0, 120);
    }
    d.BufferShifted = in.ConsumeIntegralInRange(0, 7) == 0;
    d.LogReadbackCorrupt = in.ConsumeIntegralInRange(0, 7) == 0;
    if (in.ConsumeBool())
        d.SenseLocation = std::array<uint8_t, 3>{in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                                                 in.ConsumeIntegral<uint8_t>()};
    bay.Drives.push_back(d);
    return bay;
}

// The drive's answers, rewritten from the fuzzer's bytes, and the watch on what is written.
class FuzzedAnswers : public sim::DriveAnswers {
public:
    FuzzedAnswers(FuzzedDataProvider& in, const CZelk& zelk) : in_(in), zelk_(zelk) {}

    void Command(uint8_t opcode, const std::array<uint8_t, 7>& r) override {
        if (!WritesMedium(opcode, r[1])) return;
        if (opcode == ata::CmdWriteLogPage) {
            if (r[1] != ata::LogPageTestLog) Violation("vendor log page written other than A0h", r[1]);
            return;
        }
        if (opcode == ata::CmdWriteReserved) {
            if (!senseSeen_) Violation("reserved area written before any sense data were read");
            const testlog::ReservedAreaAddress place =
                testlog::ReservedAreaLocation(zelk_.FamilyCode, zelk_.DriveResults[0].Model[16], 0, sense_);
            if (r[4] != place.CylinderLow || r[5] != place.CylinderHigh || r[6] != place.DeviceHead ||
                r[2] != place.SectorCount)
                Violation("reserved area written away from the place the sense data name");
            return;
        }
        if (opcode != ata::CmdWriteSectors || r[2] != 1 || (r[6] & 0xF0) != ata::DeviceHeadLba ||
            !ListedInCurrentTest(tests::LbaOf(r[3], r[4], r[5], r[6])))
            Violation("medium written outside the current test's listed bad blocks", opcode);
    }

    void Data(uint8_t opcode, std::span<uint8_t> block) override {
        const uint8_t how = in_.ConsumeIntegral<uint8_t>();
        if (how >= 0xF0) {  // all of it from the fuzzer
            for (uint8_t& b : block) b = in_.ConsumeIntegral<uint8_t>();
        } else {
            for (int patches = how % 8; patches > 0; --patches)
                block[in_.ConsumeIntegralInRange<size_t>(0, block.size() - 1)] =
                    in_.ConsumeIntegral<uint8_t>();
        }
        if (opcode == ata::CmdReadSense) {
            std::copy(block.begin(), block.begin() + ata::SectorBytes, sense_.begin());
            senseSeen_ = true;
        }
    }

    void Ending(uint8_t, uint8_t& status, uint8_t& error, std::array<uint8_t, 7>& registers) override {
        const uint8_t how = in_.ConsumeIntegral<uint8_t>();
        if (how & 0x01) status = in_.ConsumeIntegral<uint8_t>();
        if (how & 0x02) error = in_.ConsumeIntegral<uint8_t>();
        if (how & 0x04)
            for (int reg = 2; reg <= 6; ++reg) registers[reg] = in_.ConsumeIntegral<uint8_t>();
    }

private:
    // The last BadBlockCount entries of the list, each written where its failing media read was.
    bool ListedInCurrentTest(uint32_t lba) const {
        const DriveResult& r = zelk_.DriveResults[0];
        const int entries = std::min<int>(r.ErrEntryCount, 10);
        for (int i = entries - std::min<int>(r.BadBlockCount, entries); i < entries; ++i) {
            const RegisterCapture& c = r.ErrCmdRegs[i];
            const RegisterCapture& s = r.ErrStatusRegs[i];
            const uint8_t op = c.Regs[6];
            if (op != ata::CmdReadVerify && op != ata::CmdReadSectors) continue;
            const uint32_t first = tests::LbaOf(c.Regs[2], c.Regs[3], c.Regs[4], c.Regs[5]);
            const uint32_t count = c.Regs[1] ? c.Regs[1] : 256;
            const uint32_t failed = tests::LbaOf(s.Regs[2], s.Regs[3], s.Regs[4], s.Regs[5]);
            if (failed == lba && lba >= first && lba - first < count) return true;
        }
        return false;
    }

    FuzzedDataProvider& in_;
    const CZelk& zelk_;
    std::array<uint8_t, ata::SectorBytes> sense_{};
    bool senseSeen_ = false;
};

bool DocumentedExitStatus(int status) {
    static const std::set<int> table = {0,   1,   3,   4,   5,   6,   7,   8,   48, 49,
                                        152, 153, 240, 241, 242, 243, 244, 245, 246};
    return table.count(status) != 0;
}

bool DocumentedCode(uint16_t code) {
    static const std::set<int> groups = {0xA0, 0xA1, 0xB0, 0xB1, 0xD0, 0xD1, 0xD2, 0xE0, 0xE1, 0xE2};
    static const std::set<int> details = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                          0x08, 0x10, 0x11, 0x30, 0x31, 0x98, 0x99};
    return groups.count(code >> 8) && details.count(code & 0xFF);
}

// ZELK_FUZZ_OUTCOMES=1: one line per input on standard error, to see which outcomes a corpus
// reaches (and to pick seeds that reach many).
void ShowOutcome(const char* run, int value) {
    static const bool show = std::getenv("ZELK_FUZZ_OUTCOMES") != nullptr;
    if (show) std::fprintf(stderr, "outcome %s %X\n", run, value);
}

// The interactive mode's path for drive 0 once it is chosen: the QUICK TEST and its chain of
// dialogs, every question answered Yes.
void RunAsInteractive(CZelk& zelk) {
    bool quit = false;
    if (!zelk.PrepareBatch(quit)) Violation("no memory for the buffers");
    if (!quit && zelk.DriveResults[0].Kind == KindSupported) {
        zelk.Outcome = zelk.BadBlockWarning = zelk.AbortFlag = 0;
        bool result = false;
        if (zelk.RunQuickTestOn(0, result)) zelk.AfterQuickTest(0, result);
        if (zelk.DriveResults[0].Tested && !DocumentedCode(zelk.DriveResults[0].ErrorCode))
            Violation("error code outside the documented groups and details", zelk.DriveResults[0].ErrorCode);
    }
    ShowOutcome("interactive",
                zelk.DriveResults[0].Tested ? zelk.DriveResults[0].ErrorCode : zelk.DriveResults[0].Kind);
    zelk.FreeBuffers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool interactive = in.ConsumeBool();
    const sim::BayConfig bay = BayFor(in);
    sim::SimPc pc(bay);
    int keysAsked = 0;
    pc.OnKeyboardStarved([&] {
        if (!interactive) Violation("the exit-code mode waited for a key");
        if (++keysAsked > 100) Violation("the program keeps waiting for keys");
        return platform::keys::Enter;  // Yes
    });
    pc.Install();

    CZelk zelk;
    FuzzedAnswers answers(in, zelk);
    sim::DriveQuirks quirks;
    quirks.Answers = &answers;
    pc.Ide().SetQuirks(0, quirks);

    if (interactive) {
        RunAsInteractive(zelk);
    } else {
        const char* argv[] = {"zelk", "S", "C", nullptr};
        const int status = app::ProgramEntry(3, argv, zelk);
        if (!DocumentedExitStatus(status)) Violation("exit status outside the documented table", status);
        ShowOutcome("S-C", status);
    }
    return 0;
}
