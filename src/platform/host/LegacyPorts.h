// This computer's legacy IDE ports (ZELK_BUS=ports): byte I/O on the task-file and control ports
// and 32-bit string I/O on the data ports of both channels, granted by ioperm on x86 Linux.
//
// Opening is the only step that can fail, and it fails before a single port is touched:
//   - not x86, or no right to port I/O (not root, no CAP_SYS_RAWIO): one line, nothing done;
//   - a kernel driver holds one of the ranges (libata's ata_piix, pata_*, the old ide driver): two
//     masters on one controller corrupt data, so the line names the driver and nothing is done;
//   - /proc/ioports cannot be read: the check above cannot be made, so refused as well.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Pc.h"

namespace host {

// One contiguous run of ports the system uses.
struct PortRange {
    uint16_t First;
    uint16_t Count;
};

// Primary task file, primary control, secondary task file, secondary control.
inline constexpr PortRange kLegacyIdePorts[] = {{0x1F0, 8}, {0x3F6, 1}, {0x170, 8}, {0x376, 1}};

// A claim of /proc/ioports that overlaps the legacy IDE ports and belongs to a driver.
struct PortClaim {
    uint16_t First = 0;
    uint16_t Last = 0;
    std::string Owner;
};

// The first driver claim over the legacy IDE ports in the text of /proc/ioports, if any. Bus
// windows ("PCI Bus 0000:00") and the PCI device's own legacy regions ("0000:00:01.1": the
// controller is there, no driver has it) are not drivers. Without root the kernel shows every
// range as 0000-0000; such a text never names a claim (the ioperm refusal comes first then).
std::optional<PortClaim> FindDriverClaim(std::string_view ioports);

// What opening needs from the operating system; tests replace it.
struct PortAccessOps {
    // Reads /proc/ioports; false when it cannot be read.
    std::function<bool(std::string& text)> ReadIoports;
    // ioperm(first, count, on); 0 or the errno value.
    std::function<int(uint16_t first, uint16_t count, bool on)> Ioperm;
};
PortAccessOps SystemPortAccess();

// Grants access to every legacy IDE range, or leaves nothing granted and puts the one line for
// standard error into `error`.
bool OpenLegacyPorts(const PortAccessOps& ops, std::string& error);

// Port I/O on this computer; construct only after OpenLegacyPorts succeeded.
class LegacyPorts : public platform::PortIo {
public:
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override;
    void InStr32(uint16_t port, uint32_t* dest, size_t dwords) override;
    void OutStr32(uint16_t port, const uint32_t* src, size_t dwords) override;
};

}  // namespace host
