#include "platform/host/ReportFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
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

// Files may grow no further than `bytes` while it lives (a full disk, as the kernel reports it to a
// process over its file-size limit once SIGXFSZ is ignored: EFBIG after what still fits).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// A line that does not fit is taken back: the file keeps its length from before it, so every line
// stays whole (a torn last line from before stays as it was); a later line that fits is kept.
TEST(ReportFile, ALineThatDoesNotFitLeavesTheFileAsItWas) {
    const std::string line(999, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"{\"torn\":", "{\"torn\":\n"},
    };
    for (const auto& [before, start] : cases) {
        simtest::ScratchDir dir;
        const std::string path = dir.File("r.jsonl");
        std::ofstream(path) << before;
        std::string error;
        auto report = host::ReportFile::Open(path, error);
        ASSERT_TRUE(report) << error;
        {
            const FileSizeLimit limit(before.size() + 4500);
            for (int i = 0; i < 6; ++i) report->Append(line);  // the fifth and sixth do not fit
            EXPECT_EQ(Contents(path).size(), start.size() + 4000) << before;
            report->Append("{}");
        }
        std::string expected = start;
        for (int i = 0; i < 4; ++i) expected += line + "\n";
        EXPECT_EQ(Contents(path), expected + "{}\n") << before;
        EXPECT_EQ(report->Failure(),
                  "zelk: ZELK_REPORT=" + path + ": 2 tests' lines could not be kept: File too large");
    }
}

// Waits that run out: the line and every later one are lost, and only the first waits.
TEST(ReportFile, AFileLockedByAnotherProcessIsWaitedForBoundedly) {
    simtest::ScratchDir dir;
    const std::string path = dir.File("r.jsonl");
    std::ofstream(path) << "{}\n";
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    std::string error;
    auto report = host::ReportFile::Open(path, error, std::chrono::milliseconds(0));
    ASSERT_TRUE(report) << error;
    report->Append("{\"a\":1}");
    report->Append("{\"b\":2}");
    close(other);
    EXPECT_EQ(Contents(path), "{}\n");
    EXPECT_EQ(report->Failure(),
              "zelk: ZELK_REPORT=" + path +
                  ": 2 tests' lines could not be kept: another process held the file's lock "
                  "for 0 seconds");
}

// A FIFO in a scratch folder; the report on it waits for nothing (a bound of 0).
class ReportFifo : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }
    void TearDown() override {
        if (reader_ >= 0) close(reader_);
    }
    // A reader that reads only when the test says so.
    void OpenReader() { ASSERT_GE(reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), 0); }
    std::unique_ptr<host::ReportFile> OpenReport(std::string& error) {
        return host::ReportFile::Open(path_, error, std::chrono::milliseconds(0));
    }
    std::string Problem(const std::string& what) const { return "zelk: ZELK_REPORT=" + path_ + ": " + what; }

    simtest::ScratchDir dir_;
    std::string path_ = dir_.File("fifo");
    int reader_ = -1;
};

TEST_F(ReportFifo, NobodyReadingIsRefusedAtTheStart) {
    std::string error;
    EXPECT_FALSE(OpenReport(error));
    EXPECT_EQ(error,
              Problem("cannot be opened for appending: no process had the FIFO open for reading within 0 "
                      "seconds"));
}

TEST_F(ReportFifo, AReaderThatStopsReadingCostsTheLinesNotTheRun) {
    OpenReader();
    std::string error;
    auto report = OpenReport(error);
    ASSERT_TRUE(report) << error;
    const std::string line(16384, 'x');
    int appended = 0;
    while (report->Failure().empty() && appended < 100) report->Append(line), ++appended;
    EXPECT_LT(appended, 100);
    report->Append(line);
    EXPECT_EQ(report->Failure(),
              Problem("2 tests' lines could not be kept: no process took it within 0 seconds"));
}

// A reader that has gone: the line is lost, and the run is not ended by SIGPIPE.
TEST_F(ReportFifo, AReaderThatHasGoneCostsTheLineOnly) {
    OpenReader();
    std::string error;
    auto report = OpenReport(error);
    ASSERT_TRUE(report) << error;
    report->Append("{\"a\":1}");
    char got[16] = {};
    EXPECT_EQ(read(reader_, got, sizeof got), 8);
    EXPECT_STREQ(got, "{\"a\":1}\n");
    close(reader_);
    reader_ = -1;
    report->Append("{\"b\":2}");
    EXPECT_EQ(report->Failure(), Problem("a test's line could not be kept: Broken pipe"));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

}  // namespace
