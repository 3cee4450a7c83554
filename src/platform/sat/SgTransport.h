// The seam under the SAT backend: one SCSI command to one device through SG_IO, and dropping the
// kernel's cached copy of the disk. The system's own implementation is SgDevice; tests give
// their own device.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // Blocks until the kernel answers (or gives up).
    virtual SgReply Send(const SgRequest& request) = 0;
    // After sectors were written behind the kernel's back: no stale data may be served later.
    virtual void DropCache() = 0;
};

}  // namespace sat
