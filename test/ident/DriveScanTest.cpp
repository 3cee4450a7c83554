/*
 * Tests of ScanDrives, which walks the four drive positions of a simulated bay. For each position
 * it records the drive's kind and its identify strings, builds a summary line and counts maker and
 * other drives, while drawing a progress panel and polling the keyboard for an F10 quit. Start
 * must run before each scan: it builds the simulated PC from a bay table, allocates the buffers
 * and points DriveResults at four records the fixture owns. Elapsed time is read from the
 * simulated clock, so timing bounds count only the program's own waits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Zelk.h"
#include "ident/Family.h"
#include "support/SimFixture.h"

using platform::keys::Enter;
using platform::keys::F10;
using platform::keys::Tab;

namespace {

// One drive of a bay; timing "zero" so that only the program's own waits cost time.
std::string Drive(int slot, const char* model, const char* serial) {
    // Each call gives one [[drive]] table, with a fixed firmware and 1,000,000 sectors; bays are
    // built by joining several.
    return "[[drive]]\nslot = " + std::to_string(slot) + "\nmodel = \"" + model + "\"\nserial = \"" + serial +
           "\"\nfirmware = \"TV21\"\nsectors = 1000000\ntiming = \"zero\"\n";
}

// All four kinds: supported, another supplier (maker name in lower case), a maker drive that is
// not supported, and an empty position.
const std::string FourKinds = Drive(0, "TALVERO TK2030AT", "SN0123456789ABCDEFGH") +
                              Drive(1, "talvero tk2030at", "LC0001") + Drive(2, "TALVERO TQ9000ZZ", "NS0002");

// Pictures use these glyphs for the code page 437 characters.
std::string Cp437(const std::string& picture) {
    static const std::pair<const char*, char> glyphs[] = {{"▒", '\xB1'}, {"┌", '\xDA'}, {"┐", '\xBF'},
                                                          {"└", '\xC0'}, {"┘", '\xD9'}, {"─", '\xC4'},
                                                          {"│", '\xB3'}};
    std::string text;
    // Greedy left-to-right scan: at each byte position the first glyph whose UTF-8 bytes match is
    // replaced by its single code page byte and its full length is skipped. Any other byte is
    // copied unchanged, so "┌─" (six bytes) becomes the two bytes DAh C4h.
    for (size_t i = 0; i < picture.size();) {
        bool matched = false;
        for (const auto& [glyph, code] : glyphs) {
            const size_t length = std::string(glyph).size();
            if (picture.compare(i, length, glyph) == 0) {
                text += code;
                i += length;
                matched = true;
                break;
            }
        }
        if (!matched) text += picture[i++];
    }
    return text;
}

std::string Repeat(const std::string& s, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += s;
    return text;
}

class DriveScanTest : public ::testing::Test {
protected:
    void Start(const std::string& bay) {
        pc = std::make_unique<simtest::SimFixture>(bay);
        ASSERT_TRUE(zelk.AllocBuffers(65536, 32768));
        zelk.DriveResults = records.data();
    }
    std::string Line(int slot) const { return zelk.SummaryLines[slot]; }
    // Pads to 71 characters: "  Drive 3: None" is 15, so 56 blanks follow.
    static std::string NoneLine(int slot) {
        std::string line = "  Drive " + std::to_string(slot) + ": None";
        return line + std::string(71 - line.size(), ' ');
    }

    std::unique_ptr<simtest::SimFixture> pc;
    CZelk zelk;
    // Four records, one per position, kept alive for as long as zelk points into them.
    std::vector<DriveResult> records = std::vector<DriveResult>(4);
};

}  // namespace

TEST_F(DriveScanTest, FourKindsOfPositions) {
    Start(FourKinds);
    const uint64_t start = pc->NowUs();
    EXPECT_TRUE(zelk.ScanDrives());
    const double seconds = (pc->NowUs() - start) / 1e6;

    EXPECT_EQ(records[0].Kind, KindSupported);
    // The lower-case maker name counts as another supplier, and the unsupported maker drive still
    // counts toward MakerDriveCount (2).
    EXPECT_EQ(records[1].Kind, KindOtherSupplier);
    EXPECT_EQ(records[2].Kind, KindNotSupported);
    EXPECT_EQ(records[3].Kind, KindAbsent);
    EXPECT_EQ(zelk.MakerDriveCount, 2);
    EXPECT_EQ(zelk.OtherDriveCount, 1);
    // The summary line keeps only the first 12 serial characters, while the record below holds all
    // 20.
    EXPECT_EQ(Line(0), "  Drive 0: TALVERO TK2030AT             SN0123456789     N/A      N/A");
    EXPECT_EQ(Line(1), "  Drive 1: HDD (Other Supplier)");
    EXPECT_EQ(Line(2), "  Drive 2: NOT-SUPPORTED TALVERO HDD");
    EXPECT_EQ(Line(3), NoneLine(3));
    // Records keep the identify strings padded: the model to 40 characters and the firmware to 8.
    EXPECT_EQ(std::string(records[0].Model), "TALVERO TK2030AT                        ");
    EXPECT_EQ(std::string(records[0].Serial), "SN0123456789ABCDEFGH");
    EXPECT_EQ(std::string(records[0].Firmware), "TV21    ");
    EXPECT_EQ(records[3].Model[0], '\0');
    EXPECT_EQ(records[3].Serial[0], '\0');
    // The lower-case drive matched its series row; the unsupported one after it kept that code.
    EXPECT_EQ(zelk.FamilyCode, ident::Family3115);
    EXPECT_EQ(zelk.NotSupported, 1);
    EXPECT_EQ(zelk.TimeoutSeconds, 60);
    // Only the empty position costs time: the slave position's master answers the reset, so
    // one wait of about two seconds, for its IDENTIFY.
    EXPECT_GT(seconds, 1.95);
    EXPECT_LT(seconds, 2.04 + 0.05);
}

TEST_F(DriveScanTest, NothingAttachedCostsTwoWaitsPerPosition) {
    Start("");
    const uint64_t start = pc->NowUs();
    EXPECT_TRUE(zelk.ScanDrives());
    const double seconds = (pc->NowUs() - start) / 1e6;
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(records[slot].Kind, KindAbsent);
        EXPECT_EQ(Line(slot), NoneLine(slot));
    }
    EXPECT_EQ(zelk.MakerDriveCount, 0);
    EXPECT_EQ(zelk.OtherDriveCount, 0);
    // Reset wait and IDENTIFY wait per position, each ending at the first tick past 2 s.
    EXPECT_GT(seconds, 8 * 1.97);
    // Eight waits of about two seconds each: between 15.76 s and 16.37 s.
    EXPECT_LT(seconds, 8 * 2.04 + 0.05);
}

TEST_F(DriveScanTest, NarrowAndShortGapFamiliesWithLeadingBlanks) {
    Start(Drive(0, "TALVERO TN60080AY", "        AB12CD34EF56") + Drive(1, "TALVERO TS3060AY", "   XY12") +
          Drive(2, "TALVERO TK2015AT-01B", "Q1"));
    ASSERT_TRUE(zelk.ScanDrives());
    // The serial column and the gap before "N/A" change with the family, as these three lines
    // show. Short serials are padded to the 12-character field.
    EXPECT_EQ(Line(0), "  Drive 0: TALVERO TN60080AY          AB12CD34EF56   N/A      N/A");
    EXPECT_EQ(Line(1), "  Drive 1: TALVERO TS3060AY           XY12             N/A      N/A");
    EXPECT_EQ(Line(2), "  Drive 2: TALVERO TK2015AT-01B         Q1               N/A      N/A");
    EXPECT_EQ(zelk.MakerDriveCount, 3);
    // Leading blanks are dropped only on the line; the record keeps them.
    EXPECT_EQ(std::string(records[0].Serial), "        AB12CD34EF56");
}

TEST_F(DriveScanTest, ProgressPanelGolden) {
    Start(FourKinds);
    ASSERT_TRUE(zelk.ScanDrives());
    const std::string shade9 = Repeat("▒", 9), shade11 = Repeat("▒", 11);
    const std::string blank58(58, ' ');
    // Nine shaded columns, a 60-wide box and eleven shaded columns make the 80 columns of a row.
    const std::vector<std::string> expected = {
        shade9 + "┌" + Repeat("─", 58) + "┐" + shade11,
        shade9 + "│" + blank58 + "│" + shade11,
        shade9 + "│      Identifying HDDs connected to your system.....      │" + shade11,
        shade9 + "│      0% " + std::string(40, ' ') + " 100%    │" + shade11,
        shade9 + "│" + blank58 + "│" + shade11,
        shade9 + "└" + Repeat("─", 58) + "┘" + shade11,
    };
    for (int row = 6; row <= 10; ++row) EXPECT_EQ(pc->Row(row), Cp437(Repeat("▒", 80))) << row;
    for (int row = 11; row <= 16; ++row) EXPECT_EQ(pc->Row(row), Cp437(expected[row - 11])) << row;
    for (int row = 17; row <= 24; ++row) EXPECT_EQ(pc->Row(row), Cp437(Repeat("▒", 80))) << row;
    EXPECT_EQ(pc->Row(25), " Please wait for a moment.");

    // Attributes come as two hex digits per cell: after a full scan all 40 bar cells, columns 19
    // to 58, carry 22h.
    const std::string bar =
        Repeat("79", 9) + Repeat("70", 10) + Repeat("22", 40) + Repeat("70", 10) + Repeat("79", 11);
    EXPECT_EQ(pc->Attrs(14), bar);
    EXPECT_EQ(pc->Attrs(13), Repeat("79", 9) + Repeat("70", 60) + Repeat("79", 11));
    // Column 0 keeps 70h, and the 25 characters of the message after it carry 74h.
    EXPECT_EQ(pc->Attrs(25), Repeat("70", 1) + Repeat("74", 25) + Repeat("70", 54));
}

TEST_F(DriveScanTest, F10ThenNoLeavesTheScanAndItsScreenAsWithout) {
    Start(FourKinds);
    ASSERT_TRUE(zelk.ScanDrives());
    const std::vector<std::string> undisturbed = pc->Rows();
    std::vector<std::string> undisturbedAttrs;
    for (int row = 1; row <= 25; ++row) undisturbedAttrs.push_back(pc->Attrs(row));

    // A second scan on the same simulated PC, with its own records, so its screen and results can
    // be compared with the first.
    CZelk again;
    std::vector<DriveResult> records2(4);
    again.DriveResults = records2.data();
    ASSERT_TRUE(again.AllocBuffers(65536, 32768));
    // The first key is dropped before position 0; F10 reaches the poll after its reset; Tab and
    // Enter answer No.
    pc->Keys({'a', F10, Tab, Enter});
    EXPECT_TRUE(again.ScanDrives());
    EXPECT_EQ(pc->Starved(), 0);
    EXPECT_EQ(again.AbortFlag, 0);
    // Answering No restores the screen exactly, attributes included, and the scan goes on as if no
    // key had come.
    EXPECT_EQ(pc->Rows(), undisturbed);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc->Attrs(row), undisturbedAttrs[row - 1]) << row;
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(records2[slot].Kind, records[slot].Kind);
        EXPECT_STREQ(again.SummaryLines[slot], zelk.SummaryLines[slot]);
    }
}

TEST_F(DriveScanTest, QuitConfirmedDuringTheScanStopsIt) {
    Start(FourKinds);
    // Position 0 takes four keys (dropped, reset poll, two identify polls); position 1 drops one,
    // then its reset poll gets F10 and Enter answers Yes.
    pc->Keys({'a', 'b', 'c', 'd', 'e', F10, Enter});
    EXPECT_FALSE(zelk.ScanDrives());
    EXPECT_EQ(pc->Starved(), 0);
    EXPECT_EQ(zelk.AbortFlag, 1);
    // Position 0 finished before the quit; positions 1 to 3 are left absent with "None" lines.
    EXPECT_EQ(records[0].Kind, KindSupported);
    for (int slot = 1; slot < 4; ++slot) {
        EXPECT_EQ(records[slot].Kind, KindAbsent) << slot;
        EXPECT_EQ(Line(slot), NoneLine(slot));
    }
    EXPECT_EQ(zelk.MakerDriveCount, 1);
    EXPECT_EQ(zelk.OtherDriveCount, 0);
    EXPECT_EQ(zelk.TimeoutSeconds, 60);
    // The bar shows position 0 only.
    EXPECT_EQ(pc->Attrs(14).substr(19 * 2, 40 * 2), Repeat("22", 10) + Repeat("72", 30));
}

TEST_F(DriveScanTest, AKeyPressedDuringTheScanIsDroppedOnePerPosition) {
    Start(FourKinds);
    pc->Keys({'a', 'b'});
    EXPECT_TRUE(zelk.ScanDrives());
    EXPECT_EQ(pc->Starved(), 0);
    // Both keys were used up, one dropped at each of two positions, so the buffer is empty after
    // the scan.
    EXPECT_EQ(platform::Pc().Keys->Peek(), 0);
}
