// The answers hook of a simulated drive (what the drive-data fuzzer drives): it sees each command as
// received, may rewrite the data blocks and the end of a command, and the host sees the result.
#include <gtest/gtest.h>

#include <vector>

#include "ata/Ata.h"
#include "ata/AtaDefs.h"
#include "platform/sim/SimIde.h"
#include "support/SimFixture.h"

namespace {

using namespace ata;

struct Rewriter : sim::DriveAnswers {
    std::vector<uint8_t> Opcodes;
    std::vector<uint8_t> Features;
    void Command(uint8_t opcode, const std::array<uint8_t, 7>& registers) override {
        Opcodes.push_back(opcode);
        Features.push_back(registers[1]);
    }
    void Data(uint8_t opcode, std::span<uint8_t> block) override {
        if (opcode == CmdIdentify) block[54] = 'Q';  // word 27, first model character
    }
    void Ending(uint8_t opcode, uint8_t& status, uint8_t& error, std::array<uint8_t, 7>& registers) override {
        if (opcode != CmdSetFeatures) return;
        status = 0xFF;  // BSY and DRQ cannot be forced
        error = ErrorIDNF;
        registers[3] = 0x42;  // Sector Number
    }
};

TEST(SimAnswers, RewriteDataAndTheEndOfACommand) {
    simtest::SimFixture pc(
        "[[drive]]\nslot = 0\nmodel = \"TALVERO TN60102AY\"\nsectors = 1000\ntiming = \"zero\"\n");
    Rewriter answers;
    sim::DriveQuirks quirks;
    quirks.Answers = &answers;
    pc.Pc().Ide().SetQuirks(0, quirks);

    struct Host : CAta {
    } host;
    ASSERT_TRUE(host.AllocBuffers(65536, 32768));
    host.LoadTaskFile(0, 1, 0, 0, 0, DeviceHeadChs, CmdIdentify);
    ASSERT_TRUE(host.Execute(false, PioIn));
    EXPECT_EQ(host.ReadBuffer[54], 'Q');
    EXPECT_EQ(host.ReadBuffer[55], 'T');  // the rest as the drive built it ("TA" swapped in the word)

    host.LoadTaskFile(0x02, 0, 1, 0, 0, DeviceHeadChs, CmdSetFeatures);
    EXPECT_FALSE(host.Execute(false, NonData));
    EXPECT_EQ(host.Registers.Status, 0xFF & ~(StatusBSY | StatusDRQ));
    EXPECT_EQ(host.Registers.Error, ErrorIDNF);
    EXPECT_EQ(host.Registers.SectorNumber, 0x42);

    EXPECT_EQ(answers.Opcodes, (std::vector<uint8_t>{CmdIdentify, CmdSetFeatures}));
    EXPECT_EQ(answers.Features, (std::vector<uint8_t>{0x00, 0x02}));
}

}  // namespace
