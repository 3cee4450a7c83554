// The seam under the SAT backend: one SCSI command at a time to one device, started and then
// collected, so that the program's own thread can poll the channel while the kernel works (the
// sg driver's asynchronous interface; a block node without an sg node gets a thread of its own).
// The system's implementations are in SgDevice.h; tests give their own device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/sat/PassThrough.h"

namespace sat {

enum class DataDirection : uint8_t { None, FromDevice, ToDevice };

struct SgRequest {
    const uint8_t* Cdb = nullptr;
    size_t CdbLength = 0;
    DataDirection Direction = DataDirection::None;
    uint8_t* Data = nullptr;
    uint32_t Length = 0;
    uint32_t TimeoutMs = 0;
};

class SgTransport {
public:
    virtual ~SgTransport() = default;
    // Sends the command and returns at once. The CDB is copied; the data buffer stays the
    // caller's and must live until Collect has returned the reply.
    virtual void Start(const SgRequest& request) = 0;
    // The reply of the started command once it is there, waiting at most `waitMs` for it.
    virtual std::optional<SgReply> Collect(uint32_t waitMs) = 0;
    // After sectors were written behind the kernel's back: no stale data may be served later.
    virtual void DropCache() = 0;
};

}  // namespace sat
