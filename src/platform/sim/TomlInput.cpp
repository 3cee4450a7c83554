/*
 * Reads and checks the bay's TOML text and formats what goes wrong. ReadTomlFile loads a regular
 * file whole within a byte limit. CheckTomlText scans the raw text for invalid UTF-8, non-ASCII
 * outside strings and comments, and dotted keys of too many parts. ParseToml runs that scan, then
 * the TOML library's parse, then the caller's reader, turning each failure into a FileError with
 * file, line and column. Printable and Quoted render any bytes as one printable line, and the
 * tomlread helpers fetch a node as the expected type or fail at its position.
 */
#include "platform/sim/TomlInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sim/TomlRead.h"

namespace sim {

namespace {

// The number of characters kept of each quoted part, in Quoted and ShortQuotes, before "..." is
// added.
constexpr size_t MaxQuoted = 32;

// Length of the valid UTF-8 sequence at `s[i]`, 0 when it is not one (overlong forms, surrogates
// and code points beyond U+10FFFF included); `cp` gets the code point.
size_t Utf8Length(std::string_view s, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b = byte(i);
    size_t n;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not valid.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    // Least[n] is the smallest code point that needs n bytes, and anything below it is an overlong
    // form. Example: E0 80 80 decodes to 0, under 0x800, so it is refused; ED A0 80 decodes to
    // U+D800, a surrogate, and is refused too.
    static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void Escape(std::string& out, uint8_t b) {
    char hex[8];
    // The escape is always four characters with uppercase hex: 0x1B is written as \x1B.
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
}

// The parser's description with each 'quoted' part cut to its first MaxQuoted characters.
std::string ShortQuotes(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t open = text.find('\'', i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        // The parser cuts long descriptions itself, sometimes inside a quote.
        const size_t close = std::min(text.find('\'', open + 1), text.size());
        const std::string_view quoted = text.substr(open + 1, close - open - 1);
        out.append(text.substr(i, open + 1 - i));
        // Example: a 40-character quoted part keeps its first 32 characters followed by ..., still
        // between quotes.
        out.append(quoted.size() > MaxQuoted ? std::string(quoted.substr(0, MaxQuoted)) + "..."
                                             : std::string(quoted));
        if (close < text.size()) out += '\'';
        i = close + 1;
    }
    return out;
}

bool IsBareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string Printable(std::string_view text, size_t limit) {
    std::string out;
    size_t shown = 0;
    // shown counts characters, not bytes: a valid UTF-8 sequence or one invalid byte is one
    // character. Once limit characters are out, the rest becomes "..."; empty text gives an empty
    // result whatever the limit.
    for (size_t i = 0; i < text.size(); ++shown) {
        if (shown == limit) return out + "...";
        uint32_t cp = 0;
        const size_t n = Utf8Length(text, i, cp);
        // Invalid bytes, C0 controls, DEL and C1 controls are escaped. Only a one-byte newline or
        // tab gets a short escape; a two-byte C1 control such as C2 85 is written byte by byte as
        // \xC2\x85.
        if (n == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
            if (cp == '\n' && n == 1)
                out += "\\n";
            else if (cp == '\t' && n == 1)
                out += "\\t";
            else
                for (size_t k = 0; k < (n ? n : 1); ++k) Escape(out, static_cast<uint8_t>(text[i + k]));
            i += n ? n : 1;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string Quoted(std::string_view text) { return "\"" + Printable(text, MaxQuoted) + "\""; }

std::string FileError::Message() const {
    // The form is file:line:column: problem, with both texts made printable and the file name cut
    // at 1000 characters.
    return Printable(File, 1000) + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " +
           Printable(Problem);
}

bool ReadTomlFile(const std::string& path, size_t limit, bool followLinks, std::string& text,
                  FileError& error, bool* missing) {
    // The file as a whole has no position to name: such errors say line 0, column 0.
    const auto fail = [&](const std::string& problem) {
        error = {path, 0, 0, problem};
        return false;
    };
    // missing becomes true only when the open fails with ENOENT; every other failure, and success,
    // leaves it false.
    if (missing) *missing = false;
    // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = open(path.c_str(), flags);
    if (fd < 0) {
        const int e = errno;
        if (missing) *missing = e == ENOENT;
        return fail(std::string("cannot read the file: ") +
                    (e == ELOOP && !followLinks ? "it is a symbolic link" : std::strerror(e)));
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        ok = fail(std::string("cannot read the file: ") + std::strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        ok = fail("cannot read the file: it is a directory");
    } else if (!S_ISREG(st.st_mode)) {
        ok = fail("cannot read the file: it is not a regular file");
    } else if (static_cast<uint64_t>(st.st_size) > limit) {
        ok = fail("the file is larger than " + std::to_string(limit) + " bytes");
    } else {
        text.clear();
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = fail(std::string("cannot read the file: ") + std::strerror(errno));
                break;
            }
            if (n == 0) break;
            text.append(chunk, static_cast<size_t>(n));
            if (text.size() > limit) {  // grew while being read
                ok = fail("the file is larger than " + std::to_string(limit) + " bytes");
                break;
            }
        }
    }
    close(fd);
    return ok;
}

bool CheckTomlText(std::string_view text, const std::string& name, FileError& error) {
    enum class In { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    // Scans by state: plain text, a comment, or one of the four string kinds, each left at its
    // closing delimiter.
    In in = In::Plain;
    int line = 1, column = 1;
    // A run of key parts joined by dots (whitespace and quoted parts allowed); anything else ends it.
    bool inKey = false;
    int keyParts = 0, keyLine = 0, keyColumn = 0;
    const auto startsWith = [&](size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t n = Utf8Length(text, i, cp);
        if (n == 0) {
            // Printable escapes the byte as \xHH, and substr(2) keeps the two hex digits, giving
            // for example byte C0h.
            error = {name, line, column,
                     "invalid UTF-8 (byte " + Printable(text.substr(i, 1)).substr(2) + "h)"};
            return false;
        }
        const char c = text[i];
        size_t step = n;
        switch (in) {
            case In::Comment:
                if (c == '\n') in = In::Plain;
                break;
            case In::Basic:
                // A backslash takes the next byte with it, so an escaped quote does not end the
                // string. A newline still does, so an unterminated string stops at the end of its
                // line.
                if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') step = 2;
                if (c == '"' || c == '\n') in = In::Plain;
                break;
            case In::Literal:
                if (c == '\'' || c == '\n') in = In::Plain;
                break;
            case In::MultiBasic:
            case In::MultiLiteral: {
                const char quote = in == In::MultiBasic ? '"' : '\'';
                if (in == In::MultiBasic && c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') step = 2;
                // Up to two more quotes right after the closing three belong to the string's end,
                // as TOML allows: in """a""""" the closing run is taken with step 5.
                if (c == quote && startsWith(i, std::string(3, quote))) {
                    step = 3;
                    while (step < 5 && i + step < text.size() && text[i + step] == quote) ++step;
                    in = In::Plain;
                }
                break;
            }
            case In::Plain:
                // Outside strings and comments TOML is ASCII (after a byte order mark): named here by
                // its position, before the library's Unicode whitespace test sees it.
                if (cp >= 0x80 && !(i == 0 && cp == 0xFEFF)) {
                    error = {name, line, column, "a character that is not ASCII outside a string or comment"};
                    return false;
                }
                if (c == '#') {
                    in = In::Comment;
                } else if (c == '"' || c == '\'') {
                    if (startsWith(i, std::string(3, c))) {
                        in = c == '"' ? In::MultiBasic : In::MultiLiteral;
                        step = 3;
                    } else {
                        in = c == '"' ? In::Basic : In::Literal;
                    }
                }
                // Each dot inside a key run adds a part, so a.b.c counts 3, and the error names
                // where the run began. Quoted parts keep the run open because their contents pass
                // through the string states. Values are counted the same way, so 1.5 makes 2
                // parts.
                if (c == '.' && inKey) {
                    if (++keyParts > MaxKeyParts) {
                        error = {name, keyLine, keyColumn,
                                 "a dotted key or table header of more than " + std::to_string(MaxKeyParts) +
                                     " parts"};
                        return false;
                    }
                } else if (IsBareKeyChar(c) || c == '"' || c == '\'') {
                    if (!inKey) inKey = true, keyParts = 1, keyLine = line, keyColumn = column;
                } else if (c != ' ' && c != '\t') {
                    inKey = false;
                }
                break;
        }
        // Columns count characters, as the TOML library's positions do.
        for (size_t k = 0; k < step && i + k < text.size(); ++k) {
            if (text[i + k] == '\n') {
                ++line, column = 1;
            } else if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        i += step;
    }
    return true;
}

namespace tomlread {

bool ParseToml(std::string_view text, const std::string& name,
               const std::function<void(const toml::table&)>& read, FileError& error) {
    // The scan runs first, and text it refuses never reaches the library's parser.
    if (!CheckTomlText(text, name, error)) return false;
    try {
        const toml::table root = toml::parse(text, std::string_view(name));
        read(root);
    } catch (const toml::parse_error& e) {
        // The error takes the library's position, with each quoted part of its description cut to
        // MaxQuoted characters.
        error = {name, static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column),
                 "TOML syntax: " + ShortQuotes(e.description())};
        return false;
    } catch (const Stop& stop) {
        error = {name, stop.Line, stop.Column, stop.Problem};
        return false;
    }
    return true;
}

std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    // The table's own iteration order is not the file's, so entries are sorted by their key's
    // source line, then column.
    for (auto&& [key, node] : table) entries.emplace_back(&key, &node);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const auto& pa = a.first->source().begin;
        const auto& pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return entries;
}

int64_t Integer(const toml::node& node, std::string_view key, int64_t lo, int64_t hi) {
    const auto* value = node.as_integer();
    if (!value) FailAt(node.source(), Quoted(key) + " must be an integer");
    const int64_t v = value->get();
    // lo and hi are both allowed. With lo 0 and hi 3 the message reads "key" must be 0 .. 3.
    if (v < lo || v > hi)
        FailAt(node.source(), Quoted(key) + " must be " + std::to_string(lo) + " .. " + std::to_string(hi));
    return v;
}

const std::string& String(const toml::node& node, std::string_view key) {
    const auto* value = node.as_string();
    if (!value) FailAt(node.source(), Quoted(key) + " must be a string");
    return value->get();
}

const toml::array& Array(const toml::node& node, std::string_view key, std::string_view of) {
    const auto* array = node.as_array();
    if (!array) FailAt(node.source(), Quoted(key) + " must be an array of " + std::string(of));
    return *array;
}

const toml::table& Table(const toml::node& node, std::string_view key) {
    const auto* table = node.as_table();
    if (!table) FailAt(node.source(), "entries of " + Quoted(key) + " must be tables");
    return *table;
}

}  // namespace tomlread

}  // namespace sim
