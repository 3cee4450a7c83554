#include "platform/host/ReportFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/SimFixture.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lines already in the file stay; a last line left without its newline (a power cut in the middle
// of it) stays alone on its line.
TEST(ReportFile, AppendsWholeLinesAfterWhatTheFileHolds) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "{\"a\":1}\n{\"b\":2}\n"},
        {"{\"old\":0}\n", "{\"old\":0}\n{\"a\":1}\n{\"b\":2}\n"},
        {"{\"torn\":", "{\"torn\":\n{\"a\":1}\n{\"b\":2}\n"},
    };
    for (const auto& [before, after] : cases) {
        simtest::ScratchDir dir;
        const std::string path = dir.File("r.jsonl");
        if (*before) std::ofstream(path) << before;
        std::string error;
        auto report = host::ReportFile::Open(path, error);
        ASSERT_TRUE(report) << error;
        report->Append("{\"a\":1}");
        report->Append("{\"b\":2}");
        EXPECT_EQ(Contents(path), after) << before;
        EXPECT_EQ(report->Failure(), "");
    }
}

TEST(ReportFile, AFileThatCannotBeOpenedIsRefusedInOneLine) {
    simtest::ScratchDir dir;
    for (const std::string& path : {dir.File("missing/r.jsonl"), dir.Path()}) {
        std::string error;
        EXPECT_FALSE(host::ReportFile::Open(path, error));
        EXPECT_EQ(error.rfind("zelk: ZELK_REPORT=" + path + ": cannot be opened for appending: ", 0), 0u)
            << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// A full disk: the line is lost, the first loss is remembered for the end of the run.
TEST(ReportFile, ALineThatCannotBeWrittenIsRemembered) {
    std::string error;
    auto report = host::ReportFile::Open("/dev/full", error);
    ASSERT_TRUE(report) << error;
    report->Append("{}");
    EXPECT_NE(report->Failure().find("ZELK_REPORT=/dev/full: a test's line could not be kept"),
              std::string::npos)
        << report->Failure();
}

}  // namespace
