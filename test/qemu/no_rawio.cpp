// no_rawio PROGRAM [ARG...]: runs PROGRAM without CAP_SYS_RAWIO. It leaves the bounding set, so
// that not even root gets it back when PROGRAM is executed (the QEMU check's refusal scenario).
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: no_rawio PROGRAM [ARG...]\n");
        return 2;
    }
    if (prctl(PR_CAPBSET_DROP, CAP_SYS_RAWIO, 0, 0, 0) != 0) {
        std::perror("no_rawio: PR_CAPBSET_DROP");
        return 1;
    }
    execv(argv[1], argv + 1);
    std::perror("no_rawio: exec");
    return 127;
}
