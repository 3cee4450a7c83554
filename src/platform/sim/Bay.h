// A bay file: the simulated PC's machine settings and its drives (TOML, see docs/bay-files.md).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/TomlInput.h"
#include "platform/sim/VirtualClock.h"

namespace sim {

struct MachineConfig {
    Pace PaceMode = Pace::Realtime;
    // Real-time clock at start as local calendar time; none: the host's local time.
    std::optional<std::array<int, 6>> Clock;  // year, month, day, hour, minute, second
    uint8_t DosMajor = 7, DosMinor = 10;
    uint8_t Windows = 0;
    uint8_t VideoMode = 3;
    std::string StateDir;  // resolved against the bay file's folder; empty: nothing is kept
};

// A command named in `reject` or `hang`: an opcode, or SMART (B0h) with a subcommand.
struct CommandRef {
    uint8_t Opcode = 0;
    int Subcommand = -1;  // Features of B0h, or -1 for every use of the opcode
    bool operator==(const CommandRef&) const = default;
};

struct AttributeConfig {
    uint8_t Id = 0;
    uint16_t Flags = 0;
    uint8_t Value = 0, Worst = 0;
    uint64_t Raw = 0;  // 48 bits
    uint8_t Threshold = 0;
};

struct LogEntryConfig {
    uint8_t Key = 0, Asc = 0, Ascq = 0;
    uint32_t Info = 0;
    int32_t Sensor = 0;
    uint32_t Seconds = 0;
};

struct FaultyConfig {
    uint32_t Lba = 0;
    uint8_t Key = 0, Asc = 0;
};

enum class SmartMode : uint8_t { Ok, Exceeded, Unsupported };

struct DriveConfig {
    int Slot = 0;
    std::string Model, Serial, Firmware;  // as given; the drive pads them
    uint32_t Sectors = 0;
    SmartMode Smart = SmartMode::Ok;
    std::optional<std::vector<AttributeConfig>> Attributes;  // none: a healthy set
    std::vector<LogEntryConfig> Log31, Log32;
    std::vector<uint32_t> Unreadable;
    std::vector<FaultyConfig> Faulty;
    std::vector<CommandRef> Reject, Hang;
    uint32_t HangSeconds = 0;  // how long a `hang` keeps BSY; 0: for good
    bool BufferShifted = false;
    bool LogReadbackCorrupt = false;
    std::optional<std::array<uint8_t, 3>> SenseLocation;  // bytes 18, 19, 20 of FBh data
    std::optional<std::array<uint8_t, 5>> AccessKey;      // none: the program's default key
    bool ZeroTiming = false;                              // timing = "zero"
};

struct BayConfig {
    std::string Source;  // file name as given, for messages
    MachineConfig Machine;
    std::vector<DriveConfig> Drives;  // at most one per slot
};

// Its Message() is the one line zelk and zelkbay print before exit status 250.
using BayError = FileError;

// Reads and checks a bay file: a regular file of at most MaxBayFileBytes (see TomlInput.h). On
// failure `error` says where and what, and nothing else happened.
bool LoadBayFile(const std::string& path, BayConfig& bay, BayError& error);
// The same from text (tests, the built-in bay); `name` stands for the file in messages and
// `folder` is where a relative state directory lives.
bool LoadBayText(const std::string& text, const std::string& name, const std::string& folder, BayConfig& bay,
                 BayError& error);
// The built-in default bay, as a bay file.
const std::string& DefaultBayText();

}  // namespace sim
