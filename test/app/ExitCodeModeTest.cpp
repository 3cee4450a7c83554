// The exit-code mode as a script runs it: the built zelk on a bay, no terminal, the exit status,
// and what `zelkbay dump` then shows was written to the drive.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log/TestLogRecord.h"
#include "support/SimFixture.h"

namespace {

struct ZelkRun {
    int Status = -1;
    std::string Dump;   // zelkbay dump of the bay afterwards
    std::string Trace;  // the drives' trace
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `zelk ARGS` on a bay made of `drives` (pace instant, state kept) with `keys` on standard
// input.
ZelkRun RunZelk(const simtest::ScratchDir& dir, const std::string& drives, const std::string& args,
                const std::string& keys = {}) {
    const std::string bay = dir.File("bay.toml");
    std::ofstream(bay)
        << "[machine]\npace = \"instant\"\nclock = \"2026-12-12 09:30:00\"\nstate = \"state\"\n"
        << drives;
    std::ofstream(dir.File("keys"), std::ios::binary) << keys;
    const std::string bin = ZELK_BINARY_DIR;
    const std::string command = "ZELK_BAY='" + bay + "' ZELK_TRACE='" + dir.File("trace") + "' '" + bin +
                                "/zelk' " + args + " <'" + dir.File("keys") + "' >/dev/null 2>'" +
                                dir.File("stderr") + "'";
    ZelkRun run;
    const int status = std::system(command.c_str());
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string dump = "'" + bin + "/zelkbay' dump '" + bay + "' >'" + dir.File("dump") + "'";
    EXPECT_EQ(std::system(dump.c_str()), 0) << ReadFile(dir.File("stderr"));
    run.Dump = ReadFile(dir.File("dump"));
    run.Trace = ReadFile(dir.File("trace"));
    return run;
}

std::string Drive(const std::string& model, const std::string& extra = {}, int sectors = 2000000) {
    return "[[drive]]\nslot = 0\nmodel = \"" + model +
           "\"\nserial = \"      TV0A12345987\"\nsectors = " + std::to_string(sectors) +
           "\ntiming = \"zero\"\n" + extra + "\n";
}

// Reserved-area family (TK20 series), log-page family (TS30), and the two families whose
// Post-SMART Check reads attributes and error logs.
const std::string Reserved = "TALVERO TK2020AT";
const std::string LogPage = "TALVERO TS30064AY";
const std::string ErrorLogFamily = "TALVERO TN60102AY";
const std::string AttributeFamily = "TALVERO TN50040SB";

struct ExitCase {
    const char* Name;
    std::string Drives;
    const char* Args;
    int Status;
};

class ExitCodeMode : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodeMode, ReportsThroughTheExitStatus) {
    simtest::ScratchDir dir;
    const ExitCase& c = GetParam();
    const ZelkRun run = RunZelk(dir, c.Drives, c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Name;
    // The batch modes never restore anything: no WRITE SECTORS reaches a drive.
    EXPECT_EQ(run.Trace.find("cmd=30 "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, ExitCodeMode,
    testing::Values(
        ExitCase{"healthy, QUICK", Drive(Reserved), "S Q", 0},
        ExitCase{"healthy, both tests", Drive(Reserved), "S C", 0},
        ExitCase{"healthy log-page drive", Drive(LogPage), "S", 0},
        ExitCase{"one bad block", Drive(Reserved, "unreadable = [1000]"), "S C", 1},
        ExitCase{"bad block in the whole-drive scan", Drive(Reserved, "unreadable = [1500000]"), "S C", 1},
        // A mismatch is analysed like a failing command; sense data without an error make it an
        // unclassified failure of the buffer test.
        ExitCase{"buffer mismatch", Drive(Reserved, "buffer = \"shifted\""), "S Q", 8},
        // A drive that stays busy for good cannot take the log record either: the failed save
        // replaces the test's own result.
        ExitCase{"drive hangs on reads", Drive(Reserved, "hang = [\"40\"]"), "S Q", 152},
        // One that stalls past the time-out and then recovers takes the record: a device time-out.
        ExitCase{"drive stalls on reads", Drive(Reserved, "hang = [\"40\"]\nhang_seconds = 90"), "S Q", 4},
        ExitCase{"seek rejected", Drive(Reserved, "reject = [\"70\"]"), "S Q", 5},
        ExitCase{"hardware error", Drive(Reserved, "faulty = [{ lba = 1000, key = 4, asc = 0x44 }]"), "S Q",
                 5},
        ExitCase{"SMART threshold exceeded", Drive(Reserved, "smart = \"exceeded\""), "S Q", 6},
        ExitCase{"buffer test commands rejected", Drive(Reserved, "reject = [\"E8\"]"), "S Q", 8},
        ExitCase{"error-log hardware entry",
                 Drive(ErrorLogFamily, "log31 = [{ key = 4, asc = 0x15, ascq = 1 }]"), "S Q", 48},
        ExitCase{
            "pre-failure attribute at threshold",
            Drive(AttributeFamily,
                  "attributes = [{ id = 5, flags = 1, value = 36, worst = 36, raw = 0, threshold = 36 }]"),
            "S Q", 49},
        ExitCase{"log not written", Drive(Reserved, "reject = [\"FD\"]"), "S Q", 152},
        ExitCase{"log page reads back changed", Drive(LogPage, "log_readback = \"corrupt\""), "S Q", 152},
        ExitCase{"unclassified read error", Drive(Reserved, "faulty = [{ lba = 1000, key = 3, asc = 0x13 }]"),
                 "S Q", 153},
        ExitCase{"no drive", "", "S Q", 240},
        ExitCase{"other supplier", Drive("ORBICON OD-2100AT"), "S Q", 241},
        ExitCase{"unsupported maker drive", Drive("TALVERO TN50100AY"), "S Q", 242}),
    [](const testing::TestParamInfo<ExitCase>& info) {
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The sector commands of a trace (READ SECTORS, WRITE SECTORS, READ VERIFY, SEEK by LBA) that reach
// past the last sector of a drive of `capacity` sectors, and how many there were in all.
struct SectorCommands {
    int Total = 0;
    std::vector<std::string> Outside;
};

SectorCommands CheckSectorCommands(const std::string& trace, uint32_t capacity) {
    SectorCommands found;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        auto field = [&](const char* name) {
            const size_t at = line.find(std::string(" ") + name + "=");
            return at == std::string::npos
                       ? -1
                       : std::stoi(line.substr(at + std::strlen(name) + 2, 2), nullptr, 16);
        };
        const int cmd = field("cmd"), dh = field("dh");
        if ((cmd != 0x20 && cmd != 0x30 && cmd != 0x40 && cmd != 0x70) || !(dh & 0x40)) continue;
        ++found.Total;
        const uint32_t lba =
            static_cast<uint32_t>((dh & 0x0F) << 24 | field("ch") << 16 | field("cl") << 8 | field("sn"));
        const uint32_t count = cmd == 0x70         ? 1
                               : field("cnt") == 0 ? 256
                                                   : static_cast<uint32_t>(field("cnt"));
        if (lba >= capacity || count > capacity - lba) found.Outside.push_back(line);
    }
    return found;
}

// Drives smaller than one seek-test read (64 sectors) and than one scan chunk (256) pass both
// tests, and no command of either reaches past their last sector.
TEST(ExitCodeModeSmallDrives, EveryCommandStaysInsideTheDrive) {
    for (const uint32_t sectors : {1u, 63u, 64u, 65u, 256u, 257u}) {
        simtest::ScratchDir dir;
        const ZelkRun run = RunZelk(dir, Drive(Reserved, {}, static_cast<int>(sectors)), "S C");
        EXPECT_EQ(run.Status, 0) << sectors << " sectors";
        const SectorCommands commands = CheckSectorCommands(run.Trace, sectors);
        EXPECT_GT(commands.Total, 2000) << sectors << " sectors: seeks and reads";
        EXPECT_TRUE(commands.Outside.empty())
            << sectors << " sectors, first outside: " << commands.Outside[0];
    }
}

// Byte `offset` of the last test log record in a dump.
int RecordByte(const std::string& dump, size_t offset) {
    const std::string key = "\"bytes\": \"";
    const size_t at = dump.rfind(key);
    if (at == std::string::npos) return -1;
    return std::stoi(dump.substr(at + key.size() + 2 * offset, 2), nullptr, 16);
}

TEST(ExitCodeModeLog, RecordCarriesTheCodeAndTheBadBlocks) {
    simtest::ScratchDir dir;
    const ZelkRun run = RunZelk(dir, Drive(Reserved, "unreadable = [1000, 1200]"), "S Q");
    ASSERT_EQ(run.Status, 1);
    // One reserved-area record: code A101h, two entries, nothing rewritten.
    EXPECT_NE(run.Dump.find("\"where\": \"reserved\""), std::string::npos) << run.Dump;
    EXPECT_EQ(run.Dump.find("\"where\": \"page-a0\""), std::string::npos);
    EXPECT_NE(run.Dump.find("\"written_lbas\": []"), std::string::npos) << run.Dump;
    using namespace testlog;
    EXPECT_EQ(RecordByte(run.Dump, CompactLogBody + BodyErrorCode), 0xA1);
    EXPECT_EQ(RecordByte(run.Dump, CompactLogBody + BodyErrorCode + 1), 0x01);
    EXPECT_EQ(RecordByte(run.Dump, CompactLogBody + BodyEntryCount), 2);
}

TEST(ExitCodeModeKeys, F10AndYesAbandonTheQuickTest) {
    simtest::ScratchDir dir;
    // One key is dropped before drive 0 is probed and each quit poll of the identification takes
    // one (reset 1, identify 2, again before the test 2); the first poll of the test sees F10,
    // and Enter takes the selected "Yes".
    const std::string keys = std::string("xaaaaa") + "\x1b[21~" + "\r";
    const ZelkRun run = RunZelk(dir, Drive(Reserved), "S Q", keys);
    EXPECT_EQ(run.Status, 243);
    EXPECT_EQ(run.Dump.find("\"where\""), std::string::npos) << "no log for an abandoned test";
}

}  // namespace
