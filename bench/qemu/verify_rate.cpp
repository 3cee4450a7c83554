// verify_rate COUNT: READ VERIFY SECTORS of 256 sectors, COUNT commands from LBA 0 on, through
// CAta on drive 0 of the PC that ZELK_BUS names (as zelk builds it), and the rate on standard
// output: "commands=N seconds=S per-second=R". Run by bench/qemu/sat_verify.sh in its guest.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ata/Ata.h"
#include "ata/AtaDefs.h"
#include "platform/host/Session.h"

int main(int argc, char** argv) {
    const long count = argc == 2 ? std::atol(argv[1]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: ZELK_BUS=... verify_rate COUNT\n");
        return 2;
    }
    host::Session session;
    std::string error;
    if (!session.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 250;
    }
    CAta ata;
    const auto start = std::chrono::steady_clock::now();
    uint32_t lba = 0;
    for (long done = 0; done < count; ++done, lba += 256) {
        ata.LoadTaskFile(0, 0, static_cast<uint8_t>(lba), static_cast<uint8_t>(lba >> 8),
                         static_cast<uint8_t>(lba >> 16),
                         static_cast<uint8_t>(ata::DeviceHeadLba | (lba >> 24)), ata::CmdReadVerify);
        if (!ata.Execute(false, NonData)) {
            std::fprintf(stderr, "verify_rate: READ VERIFY at LBA %u: %s\n", lba, ata.ErrorText);
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("commands=%ld seconds=%.3f per-second=%.1f\n", count, seconds, count / seconds);
    return 0;
}
