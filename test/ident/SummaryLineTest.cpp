/*
 * Checks the drive list lines that CZelk builds into SummaryLines for each slot. The fixture
 * points DriveResults at four local records before calling ResetSummaryLines. Supported sets both
 * the record and zelk.FamilyCode, because a line's column layout follows the current family. The
 * second argument of BuildSummaryLine picks between the first form, which shows N/A for status and
 * code, and the second form, which shows a status word and a result code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Zelk.h"
#include "ident/Family.h"

namespace {

class SummaryLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        zelk.DriveResults = records.data();
        zelk.ResetSummaryLines();
    }

    DriveResult& Supported(int slot, uint16_t family, const char* model, const char* serial) {
        zelk.FamilyCode = family;
        DriveResult& r = records[slot];
        r.Kind = KindSupported;
        // Pads the model with blanks to 40 characters, the form ParseIdentify leaves it in;
        // snprintf cuts the text at the field size.
        std::snprintf(r.Model, sizeof r.Model, "%-40s", model);
        std::snprintf(r.Serial, sizeof r.Serial, "%s", serial);
        return r;
    }

    CZelk zelk;
    std::vector<DriveResult> records = std::vector<DriveResult>(4);
};

}  // namespace

TEST_F(SummaryLineTest, InitialLinesArePaddedToTheHeaderWidth) {
    for (int slot = 0; slot < 4; ++slot) {
        const std::string line = zelk.SummaryLines[slot];
        // Each reset line is 71 characters: "  Drive N: None " followed only by blanks, as the
        // search from index 15 confirms.
        EXPECT_EQ(line.size(), 71u);
        EXPECT_EQ(line.substr(0, 16), "  Drive " + std::to_string(slot) + ": None ");
        EXPECT_EQ(line.find_first_not_of(' ', 15), std::string::npos);
    }
}

TEST_F(SummaryLineTest, FirstFormByKind) {
    records[1].Kind = KindOtherSupplier;
    records[2].Kind = KindNotSupported;
    records[3].Kind = KindAbsent;
    // Slot 0 stays untouched. The non-supported kinds give fixed texts with no columns.
    for (int slot = 1; slot < 4; ++slot) zelk.BuildSummaryLine(slot, false);
    EXPECT_STREQ(zelk.SummaryLines[1], "  Drive 1: HDD (Other Supplier)");
    EXPECT_STREQ(zelk.SummaryLines[2], "  Drive 2: NOT-SUPPORTED TALVERO HDD");
    EXPECT_EQ(std::string(zelk.SummaryLines[3]).substr(0, 15), "  Drive 3: None");
}

// Both forms in the three column layouts, against the list header
// "  DRIVE NO.       MODEL                SERIAL NO.   STATUS    CODE     ".
TEST_F(SummaryLineTest, ColumnLayoutsOfBothForms) {
    struct Case {
        uint16_t Family;
        const char* Model;
        const char* First;
        const char* Second;
    };
    const Case cases[] = {
        {ident::Family3115, "TALVERO TK2030AT",
         "  Drive 0: TALVERO TK2030AT             SN0123456789     N/A      N/A",
         "  Drive 0: TALVERO TK2030AT             SN0123456789     PASS     A0001C"},
        {ident::Family3171, "TALVERO TS3060AY",
         "  Drive 0: TALVERO TS3060AY           SN0123456789     N/A      N/A",
         "  Drive 0: TALVERO TS3060AY           SN0123456789     PASS    A0001C"},
        {ident::Family3160, "TALVERO TN60080AY",
         "  Drive 0: TALVERO TN60080AY          SN0123456789   N/A      N/A",
         "  Drive 0: TALVERO TN60080AY          SN0123456789   PASS    A0001C"},
    };
    // Indexed like cases: the status column sits at 57, 55 and 53. In the first layout the code
    // stays at column 66 in both forms, while in the other two layouts it moves one column left in
    // the second form.
    const size_t statusAt[] = {57, 55, 53};
    const size_t firstCodeAt[] = {66, 64, 62};
    const size_t secondCodeAt[] = {66, 63, 61};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        DriveResult& r = Supported(0, c.Family, c.Model, "SN0123456789        ");
        zelk.BuildSummaryLine(0, false);
        std::string line = zelk.SummaryLines[0];
        EXPECT_EQ(line, c.First);
        EXPECT_EQ(line.find("N/A"), statusAt[i]);
        EXPECT_EQ(line.rfind("N/A"), firstCodeAt[i]);

        // ResultFlag 0 prints PASS, and the code is ErrorCode's four hex digits followed by the
        // two suffix characters, so 0xA000 and "1C" give A0001C.
        r.ResultFlag = 0;
        r.ErrorCode = 0xA000;
        std::memcpy(r.CodeSuffix, "1C", 2);
        zelk.BuildSummaryLine(0, true);
        line = zelk.SummaryLines[0];
        EXPECT_EQ(line, c.Second);
        EXPECT_EQ(line.find("PASS"), statusAt[i]);
        EXPECT_EQ(line.find("A000"), secondCodeAt[i]);
    }
}

TEST_F(SummaryLineTest, SecondFormOfAWideModelIsKeptWhole) {
    DriveResult& r =
        Supported(2, ident::Family3115, "TALVERO TK2030AT-0123456789ABCDEFGH", "ABCDEFGHIJKLMNOPQRST");
    // FAIL with 0xA101 and "7Q" gives A1017Q. The expected line holds the model's first 29
    // characters directly followed by the serial's first 12, and it is 72 characters long, one
    // more than a reset line.
    r.ResultFlag = 1;
    r.ErrorCode = 0xA101;
    std::memcpy(r.CodeSuffix, "7Q", 2);
    zelk.BuildSummaryLine(2, true);
    EXPECT_STREQ(zelk.SummaryLines[2],
                 "  Drive 2: TALVERO TK2030AT-0123456789ABABCDEFGHIJKL     FAIL     A1017Q");
    EXPECT_EQ(std::strlen(zelk.SummaryLines[2]), 72u);
}

TEST_F(SummaryLineTest, StatusWordAndSerialForms) {
    struct Case {
        const char* Serial;
        uint8_t Warning, ResultFlag;
        const char* Line;
    };
    const Case cases[] = {
        // 8 leading blanks: the last 12 characters.
        {"        AB12CD34EF56", 0, 0,
         "  Drive 1: TALVERO TK2030AT             AB12CD34EF56     PASS     A0001C"},
        // Leading blanks skipped, the drive's trailing blanks kept.
        {"   XY12             ", 0, 1,
         "  Drive 1: TALVERO TK2030AT             XY12             FAIL     A0001C"},
        // A serial that ends early moves STATUS and CODE left.
        {"XY12", 1, 1, "  Drive 1: TALVERO TK2030AT             XY12     DONE     A0001C"},
    };
    // With the warning set and ResultFlag 1, the status word becomes DONE instead of FAIL; PASS is
    // checked only with the warning clear.
    for (const auto& c : cases) {
        DriveResult& r = Supported(1, ident::Family3115, "TALVERO TK2030AT", c.Serial);
        zelk.BadBlockWarning = c.Warning;
        r.ResultFlag = c.ResultFlag;
        r.ErrorCode = 0xA000;
        std::memcpy(r.CodeSuffix, "1C", 2);
        zelk.BuildSummaryLine(1, true);
        EXPECT_STREQ(zelk.SummaryLines[1], c.Line) << c.Serial;
    }
}
