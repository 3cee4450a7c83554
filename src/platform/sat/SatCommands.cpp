/*
 * Maps a command block to the CommandSpec that says how SAT must carry it, by scanning a fixed
 * table in order and returning the first row whose opcode matches and whose Features either
 * matches or is the AnyFeatures wildcard. An opcode, or a Features value under a listed opcode,
 * that no row covers gets no spec. TransferSectors then turns a spec and the Sector Count register
 * into the number of sectors moved: none for non-data, the row's fixed count where it has one,
 * otherwise Sector Count with 0 read as 256.
 */
#include "platform/sat/SatCommands.h"

#include "ata/AtaDefs.h"

namespace sat {

namespace {

// -1 lies outside the uint8_t range, so it can never equal a real Features byte; this is why
// Row::Features is an int rather than uint8_t.
constexpr int AnyFeatures = -1;

struct Row {
    uint8_t Command;
    int Features;
    CommandSpec Spec;
};

using enum Protocol;

// The vendor log pages: the error logs are 8 sectors, the test log page 2.
constexpr uint16_t ErrorLogSectors = 8, TestLogSectors = 2;

// The media scans' READ VERIFY first: it is looked up for every chunk of a scan.
constexpr Row Rows[] = {
    {ata::CmdReadVerify, AnyFeatures, {NonData, 0, true, false, false}},
    {ata::CmdIdentify, AnyFeatures, {PioIn, 1}},
    {ata::CmdSmart, ata::SmartEnable, {NonData}},
    {ata::CmdSmart, ata::SmartReturnStatus, {NonData}},
    {ata::CmdSmart, ata::SmartReadData, {PioIn, 1}},
    {ata::CmdSmart, ata::SmartReadThresholds, {PioIn, 1}},
    {ata::CmdVendorEnable, AnyFeatures, {NonData}},
    {ata::CmdReadLogPage, ata::LogPageErrors, {PioIn, ErrorLogSectors}},
    {ata::CmdReadLogPage, ata::LogPageErrorsSecond, {PioIn, ErrorLogSectors}},
    {ata::CmdReadLogPage, ata::LogPageTestLog, {PioIn, TestLogSectors}},
    {ata::CmdWriteLogPage, ata::LogPageTestLog, {PioOut, TestLogSectors}},
    {ata::CmdReadSense, AnyFeatures, {PioIn, 1}},
    {ata::CmdReadReserved, AnyFeatures, {PioIn, 1}},
    {ata::CmdWriteReserved, AnyFeatures, {PioOut, 1}},
    {ata::CmdSetFeatures, AnyFeatures, {NonData}},
    {ata::CmdReadSectors, AnyFeatures, {PioIn, 0, true}},
    {ata::CmdWriteSectors, AnyFeatures, {PioOut, 0, true, true}},
    {ata::CmdReadBuffer, AnyFeatures, {PioIn, 1}},
    {ata::CmdWriteBuffer, AnyFeatures, {PioOut, 1}},
    {ata::CmdSeek, AnyFeatures, {NonData}},
};

}  // namespace

// Table order decides ties. For example, CmdSmart with SmartReadData gives {PioIn, 1}, while
// CmdSmart with an unlisted subcommand matches no row and gives nullopt.
std::optional<CommandSpec> LookUpCommand(uint8_t command, uint8_t features) {
    for (const Row& row : Rows)
        if (row.Command == command && (row.Features == AnyFeatures || row.Features == features))
            return row.Spec;
    return std::nullopt;
}

uint32_t TransferSectors(const CommandSpec& spec, uint8_t sectorCount) {
    if (spec.Direction == NonData) return 0;
    // A fixed count in the row overrides the register: an error log read moves 8 sectors whatever
    // Sector Count says.
    if (spec.Sectors) return spec.Sectors;
    // READ SECTORS with Sector Count 0 moves 256 sectors (131072 bytes), and with Sector Count 5
    // it moves 5.
    return sectorCount == 0 ? 256u : sectorCount;
}

}  // namespace sat
