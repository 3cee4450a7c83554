/*
 * Turns a SCSI device's sysfs path into a DiskPlace, and the disks' places into positions 0..3.
 * PlaceOf walks the path's components. The last one must be a host:channel:target:lun address.
 * Each PCI function on the way becomes the controller and is tested for the IDE class, and the
 * first ataN ends the walk. PortIndex then turns that port into the controller's channel.
 * ChoosePositions reads nothing from sysfs, only the places, and PlaceText formats a place for the
 * user's lines.
 */
#include "platform/sat/SatPositions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace sat {

namespace {

// PCI base class 01h (mass storage), subclass 01h (IDE interface), in sysfs's "class" (0xCCSSPP).
constexpr unsigned long PciClassIde = 0x0101;
// A PC had two IDE channels of two devices each.
constexpr unsigned Channels = 2, DevicesPerChannel = 2;

// Splits at every slash and drops empty pieces, so leading, trailing and doubled slashes give
// nothing: "/sys//devices/" gives "sys" and "devices".
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    for (size_t start = 0; start < path.size();) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Digits only, the whole text; false for anything else.
bool Number(const std::string& text, unsigned& value) {
    // At most nine digits keeps the value below 10^9, inside a 32-bit unsigned, so strtoul cannot
    // wrap it.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    value = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

bool ParseAddress(const std::string& text, ScsiAddress& address) {
    std::array<unsigned, 4> parts{};
    size_t start = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The first three parts end at a colon and the fourth at the end of the text. So "0:0:1:0"
        // gives {0,0,1,0}, while "target0:0:1" or "0:0:1:0:5" fail because one part is not all
        // digits.
        const size_t colon = i + 1 < parts.size() ? text.find(':', start) : text.size();
        if (colon == std::string::npos || !Number(text.substr(start, colon - start), parts[i])) return false;
        start = colon + 1;
    }
    address = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

// "ata3" -> 3
bool AtaPortNumber(const std::string& name, unsigned& number) {
    // The length test refuses a bare "ata"; "ata12" gives 12.
    return name.size() > 3 && name.compare(0, 3, "ata") == 0 && Number(name.substr(3), number);
}

// "0000:00:01.1": a PCI function (domain:bus:device.function).
bool IsPciFunction(const std::string& name) {
    // Checks the length and the three separator places, then that every character is a hex digit
    // or a separator.
    return name.size() == 12 && name[4] == ':' && name[7] == ':' && name[10] == '.' &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

// The ATA port's index on its controller: 0 for the first (primary) channel.
std::optional<unsigned> PortIndex(const DeviceHost& host, const std::string& controller, unsigned port) {
    std::string text;
    unsigned number = 0;
    // port_no counts from 1.
    if (host.ReadText("/sys/class/ata_port/ata" + std::to_string(port) + "/port_no", text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        // A port_no that exists but is not a positive number gives no index; it does not fall back
        // to the listing.
        if (Number(text, number) && number >= 1) return number - 1;
        return std::nullopt;
    }
    // Older kernels: the controller's ataN in the order the kernel numbered them.
    std::vector<unsigned> ports;
    // Example: a controller listing ata3 and ata4 gives port 4 the index 1, the secondary channel.
    for (const std::string& entry : host.List(controller))
        if (AtaPortNumber(entry, number)) ports.push_back(number);
    std::sort(ports.begin(), ports.end());
    const auto found = std::find(ports.begin(), ports.end(), port);
    if (found == ports.end()) return std::nullopt;
    return static_cast<unsigned>(found - ports.begin());
}

}  // namespace

std::optional<DiskPlace> PlaceOf(const DeviceHost& host, const std::string& scsiDevice) {
    const std::vector<std::string> parts = Components(scsiDevice);
    DiskPlace place;
    // The last component must be the address, so a target or host directory gives no place.
    if (parts.empty() || !ParseAddress(parts.back(), place.Address)) return std::nullopt;
    std::string controller, path;
    bool onIdeController = false;
    for (const std::string& part : parts) {
        path += "/" + part;
        unsigned number = 0;
        if (IsPciFunction(part)) {
            std::string text;
            // A later PCI function, such as one behind a bridge, replaces an earlier one, so the
            // controller is the one nearest the ATA port.
            controller = path;
            // The class file holds 0xCCSSPP; shifting out the programming interface leaves class
            // and subclass, so 0x01018a gives 0x0101.
            onIdeController = host.ReadText(path + "/class", text) &&
                              std::strtoul(text.c_str(), nullptr, 16) >> 8 == PciClassIde;
        } else if (AtaPortNumber(part, number)) {
            place.AtaPort = number;
            // The walk stops at the first ataN, so components below it are not checked for "usb".
            break;
        } else if (part.compare(0, 3, "usb") == 0) {
            place.Usb = true;
        }
    }
    const ScsiAddress& address = place.Address;
    // Only LUN 0 on SCSI channel 0 with target 0 or 1 on an IDE controller is cabled. Port index 1
    // with target 1 gives 1 x 2 + 1 = 3, the secondary slave.
    if (place.AtaPort && onIdeController && address.Channel == 0 && address.Lun == 0 &&
        address.Target < DevicesPerChannel)
        if (const std::optional<unsigned> channel = PortIndex(host, controller, place.AtaPort);
            channel && *channel < Channels)
            place.CabledPosition = static_cast<int>(*channel * DevicesPerChannel + address.Target);
    return place;
}

std::string PlaceText(const DiskPlace& place) {
    static const char* const kCabled[] = {"primary master", "primary slave", "secondary master",
                                          "secondary slave"};
    const ScsiAddress& a = place.Address;
    if (place.AtaPort) {
        char text[64];
        std::snprintf(text, sizeof text, "ata%u.%02u", place.AtaPort, a.Target);
        // PlaceOf sets CabledPosition only to 0..3, which keeps this table index in range.
        return place.CabledPosition >= 0 ? std::string(text) + " " + kCabled[place.CabledPosition] : text;
    }
    return "scsi " + std::to_string(a.Host) + ":" + std::to_string(a.Channel) + ":" +
           std::to_string(a.Target) + ":" + std::to_string(a.Lun) + (place.Usb ? " USB" : "");
}

std::vector<int> ChoosePositions(const std::vector<DiskPlace>& disks) {
    std::vector<size_t> order(disks.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable sort: disks with equal addresses keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return disks[a].Address < disks[b].Address; });
    std::vector<int> positions(disks.size(), -1);
    std::array<bool, Channels * DevicesPerChannel> taken{};
    // First pass: cabled disks claim their positions in address order. When two claim the same
    // position, the lower address wins and the other waits for the second pass.
    for (const size_t i : order)
        if (const int cabled = disks[i].CabledPosition; cabled >= 0 && !taken[cabled]) {
            positions[i] = cabled;
            taken[cabled] = true;
        }
    // Second pass: each remaining disk takes the lowest free position in address order, and once
    // all four are taken the rest keep -1. Example: cabled 1 at 0:0:1:0, AHCI at 2:0:0:0 and USB
    // at 6:0:0:0 get 1, 0 and 2.
    for (const size_t i : order) {
        if (positions[i] >= 0) continue;
        const auto free = std::find(taken.begin(), taken.end(), false);
        if (free == taken.end()) break;
        positions[i] = static_cast<int>(free - taken.begin());
        *free = true;
    }
    return positions;
}

}  // namespace sat
