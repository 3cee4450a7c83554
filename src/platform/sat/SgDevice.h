// SCSI commands on this computer. Both kinds hold the disk's block node open with O_EXCL for the
// run (nobody mounts it meanwhile) and drop the kernel's cached copy of it on request.
//   SgNodeDevice   the disk's SCSI generic node: the sg driver's asynchronous interface, a
//                  write() to start and a non-blocking read() for the answer, poll() only to
//                  wait for one not yet there: the program's own thread waits in poll(), as a
//                  tool's thread waits in SG_IO, and a quick command costs two system calls.
//                  (Not SG_IO cut short by a signal: the kernel restarts an SG_IO that a stop
//                  of the process interrupted, and the command would go out twice.)
//   BlockNodeDevice  a disk without an sg node (the sg driver not loaded): SG_IO on the block
//                  node, run on a thread of the device's own so that the program can poll
#pragma once

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/sat/SgTransport.h"

namespace sat {

class HeldDisk : public SgTransport {
public:
    explicit HeldDisk(int blockFd) : blockFd_(blockFd) {}
    ~HeldDisk() override;
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;
    void DropCache() override;

protected:
    int blockFd_;
};

class SgNodeDevice : public HeldDisk {
public:
    SgNodeDevice(int sgFd, int blockFd) : HeldDisk(blockFd), sgFd_(sgFd) {}
    ~SgNodeDevice() override;
    void Start(const SgRequest& request) override;
    std::optional<SgReply> Collect(uint32_t waitMs) override;

private:
    int sgFd_;
    std::array<unsigned char, 16> cdb_{};
    std::array<unsigned char, 64> sense_{};
    int startErrno_ = 0;
};

class BlockNodeDevice : public HeldDisk {
public:
    explicit BlockNodeDevice(int blockFd);
    ~BlockNodeDevice() override;
    void Start(const SgRequest& request) override;
    std::optional<SgReply> Collect(uint32_t waitMs) override;

private:
    void Run();

    std::mutex lock_;
    std::condition_variable changed_;
    bool hasJob_ = false, done_ = false, stop_ = false;
    SgRequest job_;
    std::array<uint8_t, 16> cdb_{};
    SgReply reply_;
    std::thread worker_;
};

// One SG_IO, blocking; `fd` is a block node or an sg node.
SgReply SendSgIo(int fd, const SgRequest& request);

}  // namespace sat
