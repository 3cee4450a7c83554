// What a simulated drive keeps between runs: the sectors written to it, its vendor log pages and
// reserved-area sectors, and every test log record the program wrote. Kept sparse, so a drive of
// 268,435,455 sectors costs what a small one costs.
//
// On disk: one TOML file per drive in the bay's state directory, named by the drive's identity
// (StateFileName) and holding it, so that what a drive keeps goes where the drive goes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/TomlInput.h"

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
    bool operator==(const DriveIdentity&) const = default;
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

// The drive's state file name: "<model>+<serial>+<sectors>.toml" with a blank written as "_" and every
// character but letters, digits and "-" as %XX, e.g. "TALVERO_TN60102AY+______TV0A12345678+20000000.toml".
// Never starts with "." (temporary files do) and never equals a name of an earlier layout.
std::string StateFileName(const DriveIdentity& identity);
// The file an earlier layout kept a slot's drive in, "drive<slot>.toml".
std::string SlotFileName(int slot);

// A state file's text; ParseDriveState reads it back.
std::string DriveStateText(const DriveIdentity& identity, const DriveState& state);
// Reads a state file's text strictly (`name` stands for the file in messages): a damaged file fails
// with the position of the damage, never half read. `identity` gets the drive the file belongs to.
bool ParseDriveState(std::string_view text, const std::string& name, DriveIdentity& identity,
                     DriveState& state, FileError& error);

// JSON of one drive for `zelkbay dump`: {"slot": .., "model": .., "written_lbas": [..], "test_logs": [..]}.
std::string DriveStateJson(int slot, const DriveIdentity& identity, const DriveState& state);

}  // namespace sim::ide
