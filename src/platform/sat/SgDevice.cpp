/*
 * Carries SCSI commands to a disk through Linux's sg interface. Header builds an sg_io_hdr_t from
 * an SgRequest, and ReplyOf turns the filled header and sense buffer into an SgReply. Three users
 * share them: the blocking SendSgIo; SgNodeDevice, which writes the header to the sg node and
 * reads the reply back later; and BlockNodeDevice, whose worker thread runs SendSgIo on the block
 * node. Each device takes one command at a time: Start, then Collect until a reply comes.
 */
#include "platform/sat/SgDevice.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace sat {

namespace {

constexpr unsigned char SenseBytes = 64;

sg_io_hdr_t Header(const SgRequest& request, unsigned char* cdb, unsigned char* sense) {
    sg_io_hdr_t io{};
    // The sg driver requires 'S' in interface_id.
    io.interface_id = 'S';
    io.cmdp = cdb;
    io.cmd_len = static_cast<unsigned char>(request.CdbLength);
    io.sbp = sense;
    // ReplyOf copies only the sense bytes the kernel wrote (sb_len_wr), capped at this same size.
    io.mx_sb_len = SenseBytes;
    io.dxfer_direction = request.Direction == DataDirection::FromDevice ? SG_DXFER_FROM_DEV
                         : request.Direction == DataDirection::ToDevice ? SG_DXFER_TO_DEV
                                                                        : SG_DXFER_NONE;
    io.dxferp = request.Data;
    io.dxfer_len = request.Length;
    io.timeout = request.TimeoutMs;
    io.pack_id = -1;
    return io;
}

SgReply ReplyOf(const sg_io_hdr_t& io, const unsigned char* sense) {
    SgReply reply;
    reply.ScsiStatus = io.status;
    reply.HostStatus = io.host_status;
    reply.DriverStatus = io.driver_status;
    reply.Sense.assign(sense, sense + std::min<unsigned>(io.sb_len_wr, SenseBytes));
    return reply;
}

SgReply Failed(int error) {
    SgReply reply;
    reply.Errno = error;
    return reply;
}

}  // namespace

SgReply SendSgIo(int fd, const SgRequest& request) {
    unsigned char cdb[16] = {}, sense[SenseBytes] = {};
    // Copies at most 16 CDB bytes into a zeroed local buffer that lives for the whole ioctl.
    std::memcpy(cdb, request.Cdb, std::min<size_t>(request.CdbLength, sizeof cdb));
    sg_io_hdr_t io = Header(request, cdb, sense);
    int result;
    // An SG_IO that fails with EINTR is issued again; any other failure becomes a reply carrying
    // only the errno.
    do {
        result = ioctl(fd, SG_IO, &io);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? Failed(errno) : ReplyOf(io, sense);
}

HeldDisk::~HeldDisk() {
    if (blockFd_ >= 0) close(blockFd_);
}

void HeldDisk::DropCache() {
    // BLKFLSBUF needs CAP_SYS_ADMIN; without it, dropping the clean pages does the same here (the
    // disk is held with O_EXCL: nothing of it is dirty).
    if (ioctl(blockFd_, BLKFLSBUF, 0) != 0) posix_fadvise(blockFd_, 0, 0, POSIX_FADV_DONTNEED);
}

SgNodeDevice::~SgNodeDevice() {
    // A command still with the kernel is finished by it; the sg driver copies data at read() only.
    if (sgFd_ >= 0) close(sgFd_);
}

void SgNodeDevice::Start(const SgRequest& request) {
    cdb_.fill(0);
    std::memcpy(cdb_.data(), request.Cdb, std::min(request.CdbLength, cdb_.size()));
    // The header given to write() points at the members cdb_ and sense_, so the sense for this
    // command is in sense_ when Collect reads the reply.
    sg_io_hdr_t io = Header(request, cdb_.data(), sense_.data());
    ssize_t written;
    do {
        written = write(sgFd_, &io, sizeof io);
    } while (written < 0 && errno == EINTR);
    // A failed write() is kept here and reported by the next Collect, so Start needs no return
    // value.
    startErrno_ = written < 0 ? errno : 0;
}

std::optional<SgReply> SgNodeDevice::Collect(uint32_t waitMs) {
    if (startErrno_) {
        const int error = startErrno_;
        // The stored error is returned once, then cleared.
        startErrno_ = 0;
        return Failed(error);
    }
    // The node is non-blocking: a reply already there costs one read(), and poll() is only for
    // waiting on one that is not.
    for (bool waited = false;; waited = true) {
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        // A pack_id of -1 takes whichever reply is ready; with one command at a time, that is the
        // started one.
        io.pack_id = -1;
        if (read(sgFd_, &io, sizeof io) >= 0) return ReplyOf(io, sense_.data());
        if (errno != EAGAIN && errno != EINTR) return Failed(errno);
        if (waited || waitMs == 0) return std::nullopt;
        pollfd ready{sgFd_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(waitMs));
        if (polled == 0 || (polled < 0 && errno == EINTR)) return std::nullopt;
        if (polled < 0) return Failed(errno);
    }
}

// worker_ is declared last in the class, so the thread starts only after the lock, flags and
// buffers it uses are built.
BlockNodeDevice::BlockNodeDevice(int blockFd) : HeldDisk(blockFd), worker_([this] { Run(); }) {}

BlockNodeDevice::~BlockNodeDevice() {
    {
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    // Run returns only when no job waits, so a job that was started but not yet picked up is still
    // sent before the join ends.
    worker_.join();  // a command still running ends within its SG_IO limit
}

void BlockNodeDevice::Start(const SgRequest& request) {
    {
        std::lock_guard lock(lock_);
        cdb_.fill(0);
        std::memcpy(cdb_.data(), request.Cdb, std::min(request.CdbLength, cdb_.size()));
        job_ = request;
        // The CDB is copied into cdb_ and job_ points at it, so the caller's CDB need not outlive
        // Start.
        job_.Cdb = cdb_.data();
        hasJob_ = true;
        // Clearing done_ discards a reply from an earlier command that was never collected.
        done_ = false;
    }
    changed_.notify_all();
}

std::optional<SgReply> BlockNodeDevice::Collect(uint32_t waitMs) {
    std::unique_lock lock(lock_);
    if (!done_) changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return done_; });
    if (!done_) return std::nullopt;
    // Clearing done_ hands each reply out once.
    done_ = false;
    return reply_;
}

void BlockNodeDevice::Run() {
    std::unique_lock lock(lock_);
    for (;;) {
        changed_.wait(lock, [&] { return hasJob_ || stop_; });
        if (!hasJob_) return;
        hasJob_ = false;
        const SgRequest job = job_;
        // The job was copied while locked; the lock is then released during SG_IO so that Collect
        // and the destructor do not block for the whole command.
        lock.unlock();
        SgReply reply = SendSgIo(blockFd_, job);
        lock.lock();
        reply_ = std::move(reply);
        done_ = true;
        changed_.notify_all();
    }
}

}  // namespace sat
