#include "ata/Ata.h"

#include <cstdlib>

CAta::CAta() = default;

CAta::~CAta() {
    if (BuffersAllocated) FreeBuffers();
}

bool CAta::AllocBuffers(uint32_t readBytes, uint32_t writeBytes) {
    ReadBuffer = static_cast<uint8_t*>(std::calloc(readBytes, 1));
    if (!ReadBuffer) return false;
    WriteBuffer = static_cast<uint8_t*>(std::calloc(writeBytes, 1));
    if (!WriteBuffer) return false;
    ReadBufferSize = readBytes;
    WriteBufferSize = writeBytes;
    BuffersAllocated = 1;
    return true;
}

void CAta::FreeBuffers() {
    std::free(ReadBuffer);
    std::free(WriteBuffer);
    ReadBuffer = WriteBuffer = nullptr;
    BuffersAllocated = 0;
}
