/*
 * Checks the text of /proc/ioports for a kernel driver over the legacy IDE ports, then grants each
 * range with ioperm, revoking the earlier ones if a later one is refused. OpenLegacyPorts reaches
 * the system only through PortAccessOps, which SystemPortAccess fills with the real file read and
 * ioperm. LegacyPorts maps PortIo onto inb, outb, insl and outsl on x86. Other processors get
 * stubs that read all bits high and drop writes.
 */
#include "platform/host/LegacyPorts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#if defined(__i386__) || defined(__x86_64__)
#include <sys/io.h>
// Used both in #if and as a plain value, so that OpenLegacyPorts compiles on every processor and
// refuses at run time.
#define ZELK_HAS_PORT_IO 1
#else
#define ZELK_HAS_PORT_IO 0
#endif

namespace host {

namespace {

const char kPrefix[] = "zelk: ZELK_BUS=ports: ";
// Wider claims are bus windows and reservations around the ports, not a driver of the controller.
constexpr unsigned kWidestDriverClaim = 0x10;

// Takes 1 to 8 hex digits in either case, so the value fits 32 bits without overflow. For example,
// "01f0" gives 0x1F0. An empty string or any other character gives false.
bool ParseHex(std::string_view text, unsigned& value) {
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (const char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value << 4 | digit;
    }
    return true;
}

// The trailing '\r' is dropped too, so lines ending in CR LF parse like plain ones.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "0000:00:01.1": a PCI function's own region (domain:bus:device.function).
bool IsPciAddress(std::string_view name) {
    // The separators sit at fixed places, as in "0000:00:01.1": length 12, ':' at 4 and 7, '.' at
    // 10.
    if (name.size() != 12 || name[4] != ':' || name[7] != ':' || name[10] != '.') return false;
    unsigned ignored;
    return ParseHex(name.substr(0, 4), ignored) && ParseHex(name.substr(5, 2), ignored) &&
           ParseHex(name.substr(8, 2), ignored) && ParseHex(name.substr(11, 1), ignored);
}

// Both ranges are inclusive. A claim 0170-0177 meets {0x170, 8}, whose last port is 0x177. A claim
// 03F0-03F5 stops short of 0x3F6 and does not.
bool OverlapsLegacyIde(unsigned first, unsigned last) {
    for (const PortRange& range : kLegacyIdePorts) {
        const unsigned rangeLast = range.First + range.Count - 1u;
        if (first <= rangeLast && last >= range.First) return true;
    }
    return false;
}

std::string Hex4(unsigned value) {
    char text[8];
    // Pads to four uppercase digits: 0x1F0 becomes "01F0".
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

}  // namespace

std::optional<PortClaim> FindDriverClaim(std::string_view ioports) {
    while (!ioports.empty()) {
        const size_t end = ioports.find('\n');
        const std::string_view line = Trim(ioports.substr(0, end));
        // A last line without a newline is consumed whole, which ends the loop.
        ioports.remove_prefix(end == std::string_view::npos ? ioports.size() : end + 1);

        const size_t dash = line.find('-');
        const size_t colon = line.find(" : ");
        // Skips lines without "first-last : owner", including those whose only dash lies in the
        // owner's name.
        if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon) continue;
        unsigned first, last;
        if (!ParseHex(line.substr(0, dash), first) ||
            !ParseHex(Trim(line.substr(dash + 1, colon - dash - 1)), last))
            continue;
        const std::string_view owner = Trim(line.substr(colon + 3));
        // For example, "  01f0-01f7 : ata_piix" spans 7 ports and overlaps, so it is returned.
        // "0000-0cf7 : PCI Bus 0000:00" is too wide. A line "0000-0000" shown to non-root users
        // overlaps no IDE port.
        if (last < first || last - first >= kWidestDriverClaim || !OverlapsLegacyIde(first, last)) continue;
        if (owner.empty() || IsPciAddress(owner) || owner.starts_with("PCI ")) continue;
        // The width and overlap checks keep both ends at or below 0x3F6 + 15, so the narrowing
        // casts lose nothing.
        return PortClaim{static_cast<uint16_t>(first), static_cast<uint16_t>(last), std::string(owner)};
    }
    return std::nullopt;
}

PortAccessOps SystemPortAccess() {
    PortAccessOps ops;
    // Reads the whole file. It answers false when the file cannot be opened or the stream goes
    // bad.
    ops.ReadIoports = [](std::string& text) {
        std::ifstream file("/proc/ioports");
        if (!file) return false;
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
        return !file.bad();
    };
    ops.Ioperm = [](uint16_t first, uint16_t count, bool on) -> int {
#if ZELK_HAS_PORT_IO
        // errno is taken right after the failing call, so the caller gets its cause.
        return ioperm(first, count, on ? 1 : 0) == 0 ? 0 : errno;
#else
        (void)first, (void)count, (void)on;
        return ENOSYS;
#endif
    };
    return ops;
}

bool OpenLegacyPorts(const PortAccessOps& ops, std::string& error) {
    if (!ZELK_HAS_PORT_IO) {
        error =
            std::string(kPrefix) + "legacy IDE port I/O needs an x86 PC; this build is for another processor";
        return false;
    }
    std::string ioports;
    if (!ops.ReadIoports(ioports)) {
        error = std::string(kPrefix) +
                "cannot read /proc/ioports to check that no kernel driver holds the IDE ports; mount /proc";
        return false;
    }
    if (const std::optional<PortClaim> claim = FindDriverClaim(ioports)) {
        error =
            std::string(kPrefix) + "the kernel driver \"" + claim->Owner + "\" holds ports " +
            Hex4(claim->First) + "h-" + Hex4(claim->Last) +
            "h; two masters on one controller corrupt data: unload that driver (or boot without it) first";
        return false;
    }
    // granted counts the ranges granted so far. When range k is refused, only the first k are
    // revoked.
    size_t granted = 0;
    for (const PortRange& range : kLegacyIdePorts) {
        if (const int failure = ops.Ioperm(range.First, range.Count, true)) {
            for (size_t i = 0; i < granted; ++i)
                ops.Ioperm(kLegacyIdePorts[i].First, kLegacyIdePorts[i].Count, false);
            error = std::string(kPrefix) +
                    (failure == ENOSYS ? "this kernel gives programs no port I/O (ioperm: "
                                       : "no right to use the IDE ports (ioperm: ") +
                    std::strerror(failure) +
                    (failure == ENOSYS ? "); it needs a kernel built with CONFIG_X86_IOPL_IOPERM"
                                       : "); run as root, on x86 Linux");
            return false;
        }
        ++granted;
    }
    return true;
}

#if ZELK_HAS_PORT_IO
uint8_t LegacyPorts::In8(uint16_t port) { return inb(port); }
void LegacyPorts::Out8(uint16_t port, uint8_t value) { outb(value, port); }
// Moves dwords 32-bit words from the port into dest, so dest must hold that many.
void LegacyPorts::InStr32(uint16_t port, uint32_t* dest, size_t dwords) {
    insl(port, dest, static_cast<unsigned long>(dwords));
}
void LegacyPorts::OutStr32(uint16_t port, const uint32_t* src, size_t dwords) {
    outsl(port, src, static_cast<unsigned long>(dwords));
}
#else
// Never constructed on these processors: OpenLegacyPorts refuses first. A floating bus then.
uint8_t LegacyPorts::In8(uint16_t) { return 0xFF; }
void LegacyPorts::Out8(uint16_t, uint8_t) {}
void LegacyPorts::InStr32(uint16_t, uint32_t* dest, size_t dwords) {
    for (size_t i = 0; i < dwords; ++i) dest[i] = 0xFFFFFFFFu;
}
void LegacyPorts::OutStr32(uint16_t, const uint32_t*, size_t) {}
#endif

}  // namespace host
