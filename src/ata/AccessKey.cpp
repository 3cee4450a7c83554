/*
 * Builds the five-byte vendor access key once: AccessKey takes ZELK_ACCESS_KEY through
 * ParseAccessKey and keeps DefaultAccessKey when the variable is unset, empty or malformed.
 */
#include "ata/AccessKey.h"

#include <cstdio>
#include <cstdlib>

#include "ata/AtaDefs.h"

namespace ata {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

AccessKeyBytes KeyFromEnvironment() {
    const char* text = std::getenv("ZELK_ACCESS_KEY");
    AccessKeyBytes key = DefaultAccessKey;
    if (text && *text && !ParseAccessKey(text, key))
        std::fputs("zelk: ZELK_ACCESS_KEY is not 10 hexadecimal digits; using the built-in access key\n",
                   stderr);
    return key;
}

}  // namespace

bool ParseAccessKey(const std::string& text, AccessKeyBytes& key) {
    // Ten characters make five bytes, and any other length is refused.
    if (text.size() != 2 * key.size()) return false;
    // A scratch copy leaves key untouched when a later digit is bad.
    AccessKeyBytes parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // For example, digits 'a' and '3' give 10 << 4 | 3 = 0xA3.
        parsed[i] = static_cast<uint8_t>(high << 4 | low);
    }
    key = parsed;
    return true;
}

const AccessKeyBytes& AccessKey() {
    // A function-local static runs its initializer on the first call only, so the environment is
    // read and any warning printed once.
    static const AccessKeyBytes key = KeyFromEnvironment();
    return key;
}

}  // namespace ata
