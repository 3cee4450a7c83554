// The commands ZELK sends, as SAT must describe them: protocol and transfer length of each. A
// pass-through carries no data phase the channel could discover, so nothing outside this table
// goes to a device; an opcode (or log page, or SMART subcommand) not in it ends aborted.
#pragma once

#include <cstdint>
#include <optional>

namespace sat {

enum class Protocol : uint8_t { NonData, PioIn, PioOut };

struct CommandSpec {
    Protocol Direction = Protocol::NonData;
    // Sectors moved; 0 = as many as Sector Count says (0 standing for 256).
    uint16_t Sectors = 0;
    // The command covers Sector Count sectors from the LBA in the address registers (28-bit), so a
    // failing LBA reported there lies inside that range.
    bool LbaRange = false;
    // The command writes user sectors: the kernel's cached copy of the disk must go afterwards.
    bool WritesMedia = false;
    // The registers a success ends with are asked for (CK_COND). A failure returns them anyway;
    // a success without them reads back as written, with Status 50h. Asking costs the kernel a
    // sense buffer per command, so the media scan's READ VERIFY goes without.
    bool RegistersOnSuccess = true;
};

// The row for a command block, or none: `features` picks the row for SMART (subcommand) and for
// the vendor log pages.
std::optional<CommandSpec> LookUpCommand(uint8_t command, uint8_t features);

// Sectors a command moves with the Sector Count it was given.
uint32_t TransferSectors(const CommandSpec& spec, uint8_t sectorCount);

}  // namespace sat
