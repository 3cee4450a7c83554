#include "platform/sim/Trace.h"

namespace sim {

TraceWriter::TraceWriter(const std::string& path) {
    // Append mode: every write lands at the end even with several writers on one file.
    if (!path.empty()) file_ = std::fopen(path.c_str(), "a");
}

TraceWriter::~TraceWriter() {
    if (file_) std::fclose(file_);
}

void TraceWriter::Line(uint64_t us, const std::string& fields) {
    if (!file_) return;
    std::fprintf(file_, "t=%llu %s\n", static_cast<unsigned long long>(us), fields.c_str());
    std::fflush(file_);
}

std::string Hex2(uint8_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[value >> 4], Digits[value & 15]};
}

}  // namespace sim
