// SG_IO on this computer: one open SCSI device (its sd block node or its sg node) and the disk's
// block node, held open with O_EXCL for the run so that nobody mounts it meanwhile.
#pragma once

#include "platform/sat/SgTransport.h"

namespace sat {

class SgDevice : public SgTransport {
public:
    // Takes both descriptors; `commandFd` may be `blockFd` itself.
    SgDevice(int commandFd, int blockFd);
    ~SgDevice() override;
    SgDevice(const SgDevice&) = delete;
    SgDevice& operator=(const SgDevice&) = delete;

    SgReply Send(const SgRequest& request) override;
    void DropCache() override;

private:
    int commandFd_;
    int blockFd_;
};

}  // namespace sat
