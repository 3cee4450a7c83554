#include "platform/sat/SgDevice.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sat {

namespace {
constexpr unsigned char SenseBytes = 64;
}

SgDevice::SgDevice(int commandFd, int blockFd) : commandFd_(commandFd), blockFd_(blockFd) {}

SgDevice::~SgDevice() {
    if (commandFd_ != blockFd_ && commandFd_ >= 0) close(commandFd_);
    if (blockFd_ >= 0) close(blockFd_);
}

SgReply SgDevice::Send(const SgRequest& request) {
    unsigned char sense[SenseBytes] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmdp = const_cast<unsigned char*>(request.Cdb);
    io.cmd_len = static_cast<unsigned char>(request.CdbLength);
    io.sbp = sense;
    io.mx_sb_len = SenseBytes;
    io.dxfer_direction = request.Direction == DataDirection::FromDevice ? SG_DXFER_FROM_DEV
                         : request.Direction == DataDirection::ToDevice ? SG_DXFER_TO_DEV
                                                                        : SG_DXFER_NONE;
    io.dxferp = request.Data;
    io.dxfer_len = request.Length;
    io.timeout = request.TimeoutMs;

    SgReply reply;
    int result;
    do {
        result = ioctl(commandFd_, SG_IO, &io);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        reply.Errno = errno;
        return reply;
    }
    reply.ScsiStatus = io.status;
    reply.HostStatus = io.host_status;
    reply.DriverStatus = io.driver_status;
    reply.Sense.assign(sense, sense + std::min<unsigned>(io.sb_len_wr, SenseBytes));
    return reply;
}

void SgDevice::DropCache() {
    // BLKFLSBUF needs CAP_SYS_ADMIN; without it, dropping the clean pages does the same here (the
    // disk is held with O_EXCL, nothing of it is dirty).
    if (ioctl(blockFd_, BLKFLSBUF, 0) != 0) posix_fadvise(blockFd_, 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace sat
