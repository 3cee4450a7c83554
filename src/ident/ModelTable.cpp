/*
 * Builds the 67-row supported-model table at compile time and finds the row a model string belongs
 * to. Each row's compare length comes from CompareGroups by row index, not from the pattern.
 * MatchModel walks the rows in order, compares each over its length with letter case ignored, and
 * returns the first hit. PrintModelTable writes the same rows with their family code and length,
 * so its output reflects exactly what matching uses. Inserting or removing a row shifts indices,
 * and the group bounds must be changed to match.
 */
#include "ident/ModelTable.h"

#include "ident/Family.h"

namespace ident {

namespace {

// N counts the terminating NUL, so a 24-character pattern (N = 25) is the longest that fits. The
// bytes after the pattern stay zero.
template <size_t N>
constexpr ModelEntry Row(const char (&pattern)[N], uint16_t familyCode) {
    static_assert(N <= sizeof(ModelEntry::Pattern), "pattern longer than 24 characters");
    ModelEntry entry{};
    // The pattern's own NUL is not copied; the value-initialized entry already supplies it.
    for (size_t i = 0; i + 1 < N; ++i) entry.Pattern[i] = pattern[i];
    // Stored low byte first so that FamilyCode() can reassemble it: 0x0C26 becomes bytes 0x26,
    // 0x0C.
    entry.Code[0] = static_cast<uint8_t>(familyCode & 0xFF);
    entry.Code[1] = static_cast<uint8_t>(familyCode >> 8);
    return entry;
}

// Compare lengths by row group (first row, last row, characters).
struct CompareGroup {
    // Row bounds are inclusive. Groups must not overlap, because CompareLength returns the first
    // group that contains the row.
    size_t First, Last, Length;
};
// The groups must cover rows 0..66 without gaps. A row outside every group gets length 0, and a
// length of 0 matches any key.
constexpr CompareGroup CompareGroups[] = {
    {0, 5, 20},    // complete designations
    {6, 52, 12},   // series
    {53, 58, 17},  // designations with interface letters
    {59, 66, 12},  // series
};

// Upper-cases ASCII only; any byte outside 'a'..'z', including values above 127, passes through
// unchanged.
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-insensitive compare of at most n characters, ending early where either string ends.
bool EqualIgnoringCase(const char* key, const char* pattern, size_t n) {
    // Reading stops at the first NUL in either string, so neither string is read past its end or
    // past n characters.
    for (size_t i = 0; i < n; ++i) {
        if (UpperAscii(key[i]) != UpperAscii(pattern[i])) return false;
        // Reached only when both characters are equal, so a NUL here means both strings end
        // together. For example, key "TALVERO TK20" with n 20 fails against "TALVERO
        // TK2010AT-00A", because '\0' differs from '1' at index 12.
        if (key[i] == '\0') return true;
    }
    return true;
}

}  // namespace

// Designations: line letters (TK 3.5-inch 5400 rpm, TR 3.5-inch 7200 rpm, TN 2.5-inch notebook,
// TS 1.8-inch), two digits of generation, capacity digits, interface letters (AT ATA-3, AV ATA-4,
// AX ATA-5, AY ATA-6, SB serial behind a parallel bridge), and for some lines a head letter.
// clang-format off
constexpr ModelEntry ModelTable[ModelTableRows] = {
    // 20 characters: OEM designations of the TK20 line
    Row("TALVERO TK2010AT-00A", Family3110),  //  0
    Row("TALVERO TK2015AT-00A", Family3110),  //  1
    Row("TALVERO TK2020AT-00A", Family3110),  //  2
    Row("TALVERO TK2010AT-01B", Family3110),  //  3
    Row("TALVERO TK2015AT-01B", Family3110),  //  4
    Row("TALVERO TK2020AT-01B", Family3110),  //  5
    // 12 characters
    Row("TALVERO TK2010AT",     Family3115),  //  6
    Row("TALVERO TK2015AT",     Family3115),  //  7
    Row("TALVERO TK2020AT",     Family3115),  //  8
    Row("TALVERO TK2030AT",     Family3115),  //  9
    Row("TALVERO TK2040AT",     Family3115),  // 10
    Row("TALVERO TK20xxAV",     Family3115),  // 11
    Row("TALVERO TK3010AVN",    Family3125),  // 12
    Row("TALVERO TK3013AVN",    Family3125),  // 13
    Row("TALVERO TK3020AVN",    Family3125),  // 14
    Row("TALVERO TK3020AVH",    Family3125),  // 15
    Row("TALVERO TK3027AVH",    Family3125),  // 16
    Row("TALVERO TK3030AVH",    Family3125),  // 17
    Row("TALVERO TK31xxAVH",    Family3125),  // 18
    Row("TALVERO TN1206AT",     Family2508),  // 19
    Row("TALVERO TN1210AT",     Family2508),  // 20
    Row("TALVERO TN1212AT",     Family2508),  // 21
    Row("TALVERO TN1215AT",     Family2508),  // 22
    Row("TALVERO TN1220AT",     Family2508),  // 23
    Row("TALVERO TN13xxAT",     Family2508),  // 24
    Row("TALVERO TN13xxAV",     Family2508),  // 25
    Row("TALVERO TN2010AV",     Family2509),  // 26
    Row("TALVERO TN2015AV",     Family2509),  // 27
    Row("TALVERO TN2020AV",     Family2509),  // 28
    Row("TALVERO TN2030AV",     Family2509),  // 29
    Row("TALVERO TR4010AV",     Family2510),  // 30
    Row("TALVERO TR4020AV",     Family2510),  // 31
    Row("TALVERO TR4030AV",     Family2510),  // 32
    Row("TALVERO TR4040AV",     Family2510),  // 33
    Row("TALVERO TR41xxAX",     Family2510),  // 34
    Row("TALVERO TN3020AX",     Family2511),  // 35
    Row("TALVERO TN3030AX",     Family2511),  // 36
    Row("TALVERO TN31xxAX",     Family2511),  // 37
    Row("TALVERO TK50xxAXH",    Family3135),  // 38
    Row("TALVERO TR50xxAX",     Family3105),  // 39
    Row("TALVERO TN4010AX",     Family3095),  // 40
    Row("TALVERO TN4020AX",     Family3095),  // 41
    Row("TALVERO TN4030AX",     Family3095),  // 42
    Row("TALVERO TN41xxAY",     Family3095),  // 43
    Row("TALVERO TS1005AX",     Family2506),  // 44
    Row("TALVERO TS1010AX",     Family2506),  // 45
    Row("TALVERO TS1015AX",     Family2506),  // 46
    Row("TALVERO TS2010AY",     Family2507),  // 47
    Row("TALVERO TS2015AY",     Family2507),  // 48
    Row("TALVERO TS2020AY",     Family2507),  // 49
    Row("TALVERO TR6040AY",     Family2512),  // 50
    Row("TALVERO TR61xxAY",     Family2512),  // 51
    Row("TALVERO TK60xxAY",     Family3145),  // 52
    // 17 characters: the TN50 line is told apart by capacity and interface
    Row("TALVERO TN50040AY",    Family3150),  // 53
    Row("TALVERO TN50060AY",    Family3150),  // 54
    Row("TALVERO TN50080AY",    Family3150),  // 55
    Row("TALVERO TN50040SB",    Family3155),  // 56
    Row("TALVERO TN50060SB",    Family3155),  // 57
    Row("TALVERO TN50080SB",    Family3155),  // 58
    // 12 characters
    Row("TALVERO TR80xxxAY",    Family2513),  // 59
    Row("TALVERO TR81xxxAY",    Family2513),  // 60
    Row("TALVERO TN60xxxAY",    Family3160),  // 61
    Row("TALVERO TS30xxxAY",    Family3171),  // 62
    Row("TALVERO TR90xxxAY",    Family2514),  // 63
    Row("TALVERO TN70xxxAY",    Family2515),  // 64
    Row("TALVERO TN71xxxSB",    Family2516),  // 65
    Row("TALVERO TR91xxxSB",    Family2517),  // 66
};
// clang-format on

size_t CompareLength(size_t row) {
    // Linear search over the four groups. Row 56 falls in the third group and gets 17, so "TALVERO
    // TN50040SB" is told apart from "TALVERO TN50040AY".
    for (const auto& group : CompareGroups)
        if (row >= group.First && row <= group.Last) return group.Length;
    // Any row index of 67 or more, or one falling in a gap between groups, ends here.
    return 0;
}

const ModelEntry* MatchModel(const char* model) {
    // The zeroed 25-byte buffer guarantees a terminator even when model holds 24 or more
    // characters. Copying stops at model's first NUL, so model is never read past it.
    char key[ModelKeyLength + 1] = {};
    for (size_t i = 0; i < ModelKeyLength && model[i] != '\0'; ++i) key[i] = model[i];
    // Order decides ties. "TALVERO TK2010AT-00A" takes Family3110 from row 0, even though it also
    // starts with row 6's 12-character prefix "TALVERO TK20". By contrast, "TALVERO TK2010AT-02C"
    // misses rows 0..5 and lands on row 6.
    for (size_t row = 0; row < ModelTableRows; ++row)
        if (EqualIgnoringCase(key, ModelTable[row].Pattern, CompareLength(row))) return &ModelTable[row];
    // ParseIdentify turns this null into NotSupported = 1.
    return nullptr;
}

// Each pattern prints up to its NUL, including the lower-case 'x' positions beyond the compared
// part.
void PrintModelTable(std::FILE* out) {
    for (size_t row = 0; row < ModelTableRows; ++row)
        std::fprintf(out, "row=%zu family=%04X length=%zu pattern=%s\n", row, ModelTable[row].FamilyCode(),
                     CompareLength(row), ModelTable[row].Pattern);
}

}  // namespace ident
