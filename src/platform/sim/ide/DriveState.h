// What a simulated drive keeps between runs: the sectors written to it, its vendor log pages and
// reserved-area sectors, and every test log record the program wrote. Kept sparse, so a drive of
// 268,435,455 sectors costs what a small one costs.
//
// On disk: one TOML file per drive in the bay's state directory, "drive<slot>.toml", holding the
// drive's model, serial and size; a file written for another drive on that slot is not used (the
// drive starts empty and replaces it on its next write).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim::ide {

using Sector = std::array<uint8_t, 512>;

struct TestLogWrite {
    bool Reserved = false;  // FDh to the reserved area; else vendor log page A0h (64h)
    uint8_t Cl = 0, Ch = 0, Dh = 0, Sc = 0;
    std::vector<uint8_t> Bytes;  // the whole record as written
};

struct DriveIdentity {
    std::string Model, Serial;
    uint32_t Sectors = 0;
};

struct DriveState {
    std::vector<uint32_t> WrittenLbas;                 // every WRITE SECTORS sector, in order
    std::map<uint32_t, Sector> SectorData;             // the latest data of each written sector
    std::map<uint8_t, std::vector<uint8_t>> LogPages;  // vendor log pages written with 64h
    std::map<uint32_t, Sector> ReservedSectors;        // by ReservedKey
    std::vector<TestLogWrite> TestLogs;

    static uint32_t ReservedKey(uint8_t cl, uint8_t ch, uint8_t dh, uint8_t sc) {
        return static_cast<uint32_t>(cl) | ch << 8 | dh << 16 | static_cast<uint32_t>(sc) << 24;
    }
};

// The state file of a slot inside `stateDir`.
std::string StateFilePath(const std::string& stateDir, int slot);
// Reads the state of the drive `identity`; false (and `state` empty) when there is none for it.
bool LoadDriveState(const std::string& path, const DriveIdentity& identity, DriveState& state);
// Writes the state (creating the directory); replaces the file in one step.
bool SaveDriveState(const std::string& path, const DriveIdentity& identity, const DriveState& state);
// JSON of one drive for `zelkbay dump`: {"slot": .., "model": .., "written_lbas": [..], "test_logs": [..]}.
std::string DriveStateJson(int slot, const DriveIdentity& identity, const DriveState& state);

}  // namespace sim::ide
