#include "report/Summary.h"

#include <gtest/gtest.h>

namespace {

struct SummaryCase {
    const char* Name;
    std::string Line;
    const char* Summary;  // nullptr: not a report object
};

class Summary : public testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, OneLinePerObject) {
    const SummaryCase& c = GetParam();
    const auto line = report::SummaryLine(c.Line);
    if (!c.Summary) {
        EXPECT_FALSE(line) << *line;
        return;
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, c.Summary);
}

constexpr const char* Drive =
    R"("drive":{"position":2,"model":"TALVERO TK2020AT","serial":"TV0A12345987","sectors":2000000})";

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
                    "-  drive 2  TALVERO TK2020AT  TV0A12345987  RESTORATION         -       DONE     "
                    "bad blocks: 1000 (restored) ?"},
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
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
