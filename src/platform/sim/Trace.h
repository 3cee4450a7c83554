// The simulated PC's trace (ZELK_TRACE): one line per event, "t=<simulated us> <fields>". The drives
// and the video both write to the same file; each line is appended and flushed on its own, so
// writers that open the same path never interleave within a line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

class TraceWriter {
public:
    // An empty path: tracing is off and Line() does nothing.
    explicit TraceWriter(const std::string& path);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool Enabled() const { return file_ != nullptr; }
    // Appends "t=<us> <fields>\n".
    void Line(uint64_t us, const std::string& fields);

private:
    std::FILE* file_ = nullptr;
};

// Two upper-case hexadecimal digits, as every trace field shows a register value.
std::string Hex2(uint8_t value);

}  // namespace sim
