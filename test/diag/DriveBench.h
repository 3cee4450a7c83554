// A CZelk on a simulated PC, for tests of the drive tests: the bay from TOML (pace instant), the
// sector buffers allocated, four zeroed records, and the drive trace read back as commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Zelk.h"
#include "support/SimFixture.h"

namespace scantest {

// One command line of the trace.
struct TraceCommand {
    int Slot = -1;
    uint8_t Cmd = 0, Fea = 0, Cnt = 0, Sn = 0, Cl = 0, Ch = 0, Dh = 0, St = 0, Err = 0;
    uint32_t Xfer = 0;
    uint32_t Lba() const { return (uint32_t{Dh} & 0x0F) << 24 | uint32_t{Ch} << 16 | uint32_t{Cl} << 8 | Sn; }
    uint32_t Count() const { return Cnt == 0 ? 256 : Cnt; }
};

// A drive of the default family (no ModelTable row, so sense data carry key and ASC at 2 and 13)
// or of the family of `model`.
inline constexpr const char* BenchModel = "TALVERO BENCH DRIVE";
std::string DriveToml(int slot, uint32_t sectors, const std::string& extra = {},
                      const char* model = BenchModel);

class DriveBench {
public:
    // `sectors` and `family` are what identification would have left in CIdent.
    DriveBench(const std::string& bayToml, uint32_t sectors, uint16_t family = 0);

    CZelk& Zelk() { return *zelk_; }
    DriveResult& Record(int slot) { return records_[slot]; }
    simtest::SimFixture& Pc() { return *pc_; }
    uint8_t AttrAt(int column, int row) { return pc_->Pc().Screen().At(column, row).Attr; }
    // The columns of a row drawn in `attr`, as a string of '#' (that attribute) and '.' (any other).
    std::string Marks(int row, uint8_t attr, int fromColumn = 1, int toColumn = 80);

    // Every command the drives finished so far, in order; with an opcode only those.
    std::vector<TraceCommand> Commands() const;
    std::vector<TraceCommand> Commands(uint8_t opcode) const;

private:
    simtest::ScratchDir dir_;
    std::unique_ptr<simtest::SimFixture> pc_;
    std::unique_ptr<CZelk> zelk_;
    std::vector<DriveResult> records_;
};

}  // namespace scantest
