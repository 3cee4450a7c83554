// sg_probe: sends one SCSI command through SG_IO and prints what came back, byte for byte, so that
// the QEMU check can record what the kernel's ATA translation really answers.
//
//   sg_probe DEVICE CDB-HEX [in LENGTH | out DATA-HEX]
//
// One line on standard output:
//   status=SS host=HHHH driver=DDDD resid=N sense=<hex> data=<hex, data-in only, at most 64 bytes>
// Exit status 0 when the ioctl itself worked, 1 otherwise (errno on standard error).
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> FromHex(const std::string& text) {
    std::vector<unsigned char> bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const unsigned char* bytes, size_t count) {
    std::string text;
    char pair[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: sg_probe DEVICE CDB-HEX [in LENGTH | out DATA-HEX]\n");
        return 2;
    }
    std::vector<unsigned char> cdb = FromHex(argv[2]);
    std::vector<unsigned char> data;
    int direction = SG_DXFER_NONE;
    if (argc == 5 && std::strcmp(argv[3], "in") == 0) {
        direction = SG_DXFER_FROM_DEV;
        data.assign(std::stoul(argv[4]), 0);
    } else if (argc == 5) {
        direction = SG_DXFER_TO_DEV;
        data = FromHex(argv[4]);
    }
    const int fd = open(argv[1], O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        std::fprintf(stderr, "sg_probe: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    unsigned char sense[64] = {};
    sg_io_hdr_t io = {};
    io.interface_id = 'S';
    io.dxfer_direction = direction;
    io.cmdp = cdb.data();
    io.cmd_len = static_cast<unsigned char>(cdb.size());
    io.dxferp = data.empty() ? nullptr : data.data();
    io.dxfer_len = static_cast<unsigned>(data.size());
    io.sbp = sense;
    io.mx_sb_len = sizeof sense;
    io.timeout = 30000;
    if (ioctl(fd, SG_IO, &io) != 0) {
        std::fprintf(stderr, "sg_probe: SG_IO on %s: %s\n", argv[1], std::strerror(errno));
        close(fd);
        return 1;
    }
    close(fd);
    const size_t received = direction == SG_DXFER_FROM_DEV ? data.size() - static_cast<size_t>(io.resid) : 0;
    std::printf("status=%02x host=%04x driver=%04x resid=%d sense=%s data=%s\n", io.status, io.host_status,
                io.driver_status, io.resid, ToHex(sense, io.sb_len_wr).c_str(),
                ToHex(data.data(), received < 64 ? received : 64).c_str());
    return 0;
}
