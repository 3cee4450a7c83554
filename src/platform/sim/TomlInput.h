// Reading the simulated PC's TOML files (bay files, drive state files) as untrusted input: only a
// regular file of bounded size, valid UTF-8 and bounded key nesting reach the TOML library, and every
// problem becomes one FileError of bounded length that names its line and column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

struct FileError {
    std::string File;
    int Line = 0, Column = 0;  // counted from 1; 0, 0: the file as a whole
    std::string Problem;
    // "FILE:LINE:COLUMN: PROBLEM" on one line: control characters in the file name and the problem
    // escaped, the problem cut to a bounded length.
    std::string Message() const;
};

inline constexpr size_t MaxBayFileBytes = size_t{1} << 20;  // no real bay comes near
inline constexpr int MaxKeyParts = 16;                      // a.b.c = 3 parts; bays use 2

// `text` with control characters, invalid UTF-8 and C1 controls escaped (\n, \t, \xHH), cut to
// `limit` characters with "..." when longer.
std::string Printable(std::string_view text, size_t limit = 200);
// A key or value for a message: quoted, at most the first 32 characters, escaped.
std::string Quoted(std::string_view text);

// Reads a regular file of at most `limit` bytes. A FIFO, a device, a directory or a larger file is
// refused without blocking and without reading it; `followLinks` false refuses a symbolic link too.
// A missing file sets `missing` (when given) and fails with the reason.
bool ReadTomlFile(const std::string& path, size_t limit, bool followLinks, std::string& text,
                  FileError& error, bool* missing = nullptr);

// The first byte of `text` that is not valid UTF-8, or a dotted key or table header of more than
// MaxKeyParts parts (where the key starts): false with `error` at that line and column. Run before
// the TOML library sees the text (its own UTF-8 positions are wrong, and it recurses per key part).
bool CheckTomlText(std::string_view text, const std::string& name, FileError& error);

}  // namespace sim
