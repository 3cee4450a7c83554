// The supported-model table: which of the maker's drives ZELK tests, and the family code each
// model belongs to. The family code selects every family variant elsewhere (ident::TraitsOf).
//
// A row is 27 bytes: the pattern ("TALVERO", one blank, the model designation, NUL-padded to 25)
// and the family code, little-endian. A lower-case "x" in a pattern stands for a digit position
// of the series (capacity and the like); it always lies behind the compared part of its row.
//
// Each row is compared over a length fixed by its position in the table:
//   rows  0..5   20 characters: maker name, blank and a complete 12-character designation
//   rows  6..52  12 characters: maker name, blank and the 4-character series
//   rows 53..58  17 characters: maker name, blank and a 9-character designation with its
//                interface letters
//   rows 59..66  12 characters, as rows 6..52
// The first equal row decides; later rows sharing its compared prefix never match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace ident {

struct ModelEntry {
    char Pattern[25];
    uint8_t Code[2];  // FamilyCode, little-endian

    constexpr uint16_t FamilyCode() const { return static_cast<uint16_t>(Code[0] | Code[1] << 8); }
};
static_assert(sizeof(ModelEntry) == 27);

inline constexpr size_t ModelTableRows = 67;
inline constexpr size_t ModelKeyLength = 24;  // characters of Model that are matched

extern const ModelEntry ModelTable[ModelTableRows];

// Characters compared for a row (20, 12 or 17).
size_t CompareLength(size_t row);

// The first row that a model key matches: at most CompareLength characters, letter case ignored,
// a key that ends early matching only a pattern that ends at the same place. Only the first 24
// characters of the model take part (the ModelKey). Null when no row matches.
const ModelEntry* MatchModel(const char* model);

// The table as `zelkbay models` prints it: one line a row,
// "row=<n> family=<HHHH> length=<n> pattern=<pattern>".
void PrintModelTable(std::FILE* out);

}  // namespace ident
