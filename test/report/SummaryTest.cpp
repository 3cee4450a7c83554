/*
 * Checks that report::SummaryCells turns one report object line into its cells, or into nothing
 * for a line that is not a report object, and that report::SummaryLines pads those cells into
 * aligned text. The parameterized cases each run one line on its own. The listing test joins four
 * rows, so column widths set by one row show up in all the others.
 */
#include "report/Summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One input line and the single text row it must produce; the expected row includes the padding
// SummaryLines adds even when it is the only row.
struct SummaryCase {
    const char* Name;
    std::string Line;
    const char* Summary;  // nullptr: not a report object
};

class Summary : public testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, OneLinePerObject) {
    const SummaryCase& c = GetParam();
    const auto cells = report::SummaryCells(c.Line);
    if (!c.Summary) {
        // gtest builds the streamed message only when the expectation fails, that is when cells
        // holds a value, so front() then shows the first cell that was produced.
        EXPECT_FALSE(cells) << cells->front();
        return;
    }
    ASSERT_TRUE(cells);
    // A lone row still gets fixed widths: the test column is padded to the width of COMPREHENSIVE
    // TEST, and a missing time is '-' padded to a timestamp's 19 characters plus the two-space
    // gap.
    EXPECT_EQ(report::SummaryLines({*cells}), std::vector<std::string>{c.Summary});
}

// Shared drive object that the case lines splice in after the format field, so the cases differ
// only in the fields that follow it.
constexpr const char* Drive =
    R"("drive":{"position":2,"model":"TALVERO TK2020AT","serial":"TV0A12345987","sectors":2000000})";

// The cases show the fallbacks. A null code prints '-'. A null verdict on an abandoned test prints
// ABANDONED. The time comes from record.logged_at, or else from times.date and times.start. An lba
// that is not a number prints '?'. An empty bad block list prints 'no bad blocks'.
INSTANTIATE_TEST_SUITE_P(
    Objects, Summary,
    testing::Values(
        SummaryCase{
            "a test with its record",
            (std::string(R"({"report_format":1,)") + Drive +
             R"(,"test":"QUICK TEST","abandoned":false,"code":{"text":"D20223"},"verdict":"WARNING",)"
             R"("bad_blocks":[{"lba":1000,"restored":false}],"record":{"logged_at":"2026-12-12 09:30:02"}})"),
            "2026-12-12 09:30:02  drive 2  TALVERO TK2020AT  TV0A12345987  QUICK TEST          D20223  "
            "WARNING  bad blocks: 1000"},
        SummaryCase{"a restoration",
                    (std::string(R"({"report_format":1,)") + Drive +
                     R"(,"test":"RESTORATION","code":null,"verdict":"DONE","times":null,"record":null,)"
                     R"("bad_blocks":[{"lba":1000,"restored":true},{"lba":"x"}]})"),
                    "-                    drive 2  TALVERO TK2020AT  TV0A12345987  RESTORATION         -     "
                    "  DONE     bad blocks: 1000 (restored) ?"},
        SummaryCase{
            "abandoned",
            (std::string(R"({"report_format":1,)") + Drive +
             R"(,"test":"QUICK TEST","abandoned":true,"code":null,"verdict":null,"bad_blocks":[],)"
             R"("times":{"date":"2026-12-12","start":"09:30:00","end":null},"record":null})"),
            "2026-12-12 09:30:00  drive 2  TALVERO TK2020AT  TV0A12345987  QUICK TEST          -       "
            "ABANDONED  no bad blocks"},
        SummaryCase{"not JSON", R"({"report_format":1,"drive":{)", nullptr},
        SummaryCase{"not an object", "[1, 2]", nullptr},
        SummaryCase{"another object", R"({"drives":[]})", nullptr}),
    [](const testing::TestParamInfo<SummaryCase>& info) {
        // gtest allows only letters, digits and underscores in parameter names, so every other
        // character of the case name becomes '_'.
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// A listing of several drives and kinds of line: each column starts at the same place in every
// line, whatever a row lacks ("-" for a restoration's time and code) or holds longer (a model, a
// verdict).
TEST(SummaryListing, ColumnsLineUpOverTheWholeListing) {
    // This line lacks abandoned and times, and otherDrive below lacks sectors and times.end, so
    // SummaryCells must accept objects without those keys.
    const std::string quick =
        std::string(R"({"report_format":1,)") + Drive +
        R"(,"test":"QUICK TEST","code":{"text":"D20223"},"verdict":"WARNING","bad_blocks":[{"lba":1000}],)"
        R"("record":{"logged_at":"2026-12-12 09:30:02"}})";
    const std::string restoration =
        std::string(R"({"report_format":1,)") + Drive +
        R"(,"test":"RESTORATION","code":null,"verdict":"DONE","times":null,"record":null,)"
        R"("bad_blocks":[{"lba":1000,"restored":true}]})";
    const std::string comprehensive =
        std::string(R"({"report_format":1,)") + Drive +
        R"(,"test":"COMPREHENSIVE TEST","code":{"text":"A00023"},"verdict":"PASS","bad_blocks":[],)"
        R"("record":{"logged_at":"2026-12-12 09:51:04"}})";
    // The longer model widens the model column to 20 characters in every row, and its ABANDONED
    // widens the verdict column to 9.
    const std::string otherDrive =
        R"({"report_format":1,"drive":{"position":0,"model":"TALVERO TK2010AT-00A","serial":"TV1"},)"
        R"("test":"QUICK TEST","abandoned":true,"code":null,"verdict":null,"bad_blocks":[],)"
        R"("times":{"date":"2026-12-13","start":"10:00:00"}})";
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : {quick, restoration, comprehensive, otherDrive}) {
        auto cells = report::SummaryCells(line);
        ASSERT_TRUE(cells) << line;
        rows.push_back(*cells);
    }
    const std::vector<std::string> expected = {
        "2026-12-12 09:30:02  drive 2  TALVERO TK2020AT      TV0A12345987  QUICK TEST          D20223  "
        "WARNING    bad blocks: 1000",
        "-                    drive 2  TALVERO TK2020AT      TV0A12345987  RESTORATION         -       "
        "DONE       bad blocks: 1000 (restored)",
        "2026-12-12 09:51:04  drive 2  TALVERO TK2020AT      TV0A12345987  COMPREHENSIVE TEST  A00023  "
        "PASS       no bad blocks",
        "2026-12-13 10:00:00  drive 0  TALVERO TK2010AT-00A  TV1           QUICK TEST          -       "
        "ABANDONED  no bad blocks",
    };
    // Widths are taken over all rows together: compared with the single cases, WARNING gains two
    // spaces and the first drive's model gains four, while the code column stays 6 wide.
    EXPECT_EQ(report::SummaryLines(rows), expected);
}

}  // namespace
