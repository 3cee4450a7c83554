/*
 * Pins the model table's layout and matching rules: the family runs down the 67 rows, each row's
 * compare length, the shape of each pattern, and how MatchModel picks a row for a model string.
 * MatchModel returns a pointer into ModelTable, and the tests turn it back into a row index by
 * subtracting ModelTable. The last two tests check that PrintModelTable writes one line per row
 * and that a documentation page names every pattern's designation.
 */
#include "ident/ModelTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ident/Family.h"

using ident::CompareLength;
using ident::MatchModel;
using ident::ModelTable;
using ident::ModelTableRows;

TEST(ModelTable, RowsPerFamilyCodeInTableOrder) {
    // Run lengths of the family codes down the table.
    std::vector<std::pair<unsigned, int>> runs;
    // Groups consecutive rows that share a family code. A family that reappeared further down
    // would show as a second run, so the expected list also fixes the table order.
    for (const auto& entry : ModelTable) {
        if (runs.empty() || runs.back().first != entry.FamilyCode())
            runs.emplace_back(entry.FamilyCode(), 1);
        else
            ++runs.back().second;
    }
    // The run lengths add up to 67. The first run covers rows 0 to 5, and the 0x0C4E and 0x0C53
    // runs cover rows 53 to 58, which are the row groups given longer compare lengths below.
    const std::vector<std::pair<unsigned, int>> expected = {
        {0x0C26, 6}, {0x0C2B, 6}, {0x0C35, 7}, {0x09CC, 7}, {0x09CD, 4}, {0x09CE, 5},
        {0x09CF, 3}, {0x0C3F, 1}, {0x0C21, 1}, {0x0C17, 4}, {0x09CA, 3}, {0x09CB, 3},
        {0x09D0, 2}, {0x0C49, 1}, {0x0C4E, 3}, {0x0C53, 3}, {0x09D1, 2}, {0x0C58, 1},
        {0x0C63, 1}, {0x09D2, 1}, {0x09D3, 1}, {0x09D4, 1}, {0x09D5, 1}};
    EXPECT_EQ(runs, expected);
    static_assert(ModelTableRows == 67);
}

TEST(ModelTable, CompareLengthsByRowGroup) {
    for (size_t row = 0; row < ModelTableRows; ++row) {
        // For example, row 5 compares 20 characters, row 6 compares 12, row 53 compares 17 and row
        // 59 compares 12.
        size_t expected = row <= 5 ? 20 : (row >= 53 && row <= 58) ? 17 : 12;
        EXPECT_EQ(CompareLength(row), expected) << "row " << row;
    }
}

TEST(ModelTable, PatternsFollowTheDesignationRules) {
    for (size_t row = 0; row < ModelTableRows; ++row) {
        const std::string pattern = ModelTable[row].Pattern;
        const size_t n = CompareLength(row);
        SCOPED_TRACE("row " + std::to_string(row) + " " + pattern);
        // rfind starting at position 0 succeeds only when the pattern begins with "TALVERO ".
        EXPECT_EQ(pattern.rfind("TALVERO ", 0), 0u);
        ASSERT_GE(pattern.size(), n);
        EXPECT_LE(pattern.size(), 24u);
        for (size_t i = 0; i < pattern.size(); ++i) {
            const char c = pattern[i];
            // A lowercase x marks a digit position that the compare never reaches, so it must lie
            // at or beyond the compare length.
            if (c == 'x')
                EXPECT_GE(i, n) << "digit position inside the compared part";
            else
                EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) ||
                            std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == '-')
                    << "character " << i;
        }
        // Rows 0..5 are complete 12-character designations.
        if (row <= 5) {
            EXPECT_EQ(pattern.size(), 20u);
        }
        // NUL padding up to 25 bytes.
        for (size_t i = pattern.size(); i < sizeof ModelTable[row].Pattern; ++i)
            EXPECT_EQ(ModelTable[row].Pattern[i], '\0');
    }
}

TEST(ModelTable, TwentyThreeFamiliesAllWithTraits) {
    std::set<unsigned> codes;
    for (const auto& entry : ModelTable) {
        codes.insert(entry.FamilyCode());
        EXPECT_EQ(ident::TraitsOf(entry.FamilyCode()).Code, entry.FamilyCode());
    }
    EXPECT_EQ(codes.size(), 23u);
}

// A model built from each row (digit positions filled) is classified into that row's family;
// only rows sharing an earlier row's compared prefix lead to that earlier row.
TEST(ModelTable, EveryRowsModelClassifiesIntoItsFamily) {
    for (size_t row = 0; row < ModelTableRows; ++row) {
        std::string model = ModelTable[row].Pattern;
        // Fills each digit position with '4' to turn the pattern into a concrete model. The match
        // may be an earlier row with an identical compared prefix, so the test accepts any row at
        // or before this one whose first CompareLength characters equal the model.
        for (char& c : model)
            if (c == 'x') c = '4';
        const ident::ModelEntry* match = MatchModel(model.c_str());
        ASSERT_NE(match, nullptr) << model;
        EXPECT_LE(match, &ModelTable[row]);
        EXPECT_EQ(std::strncmp(match->Pattern, model.c_str(), CompareLength(match - ModelTable)), 0);
        if (row >= 6) {
            EXPECT_EQ(match->FamilyCode(), ModelTable[row].FamilyCode()) << model;
        }
    }
}

TEST(ModelTable, MatchCases) {
    struct Case {
        const char* Model;
        int Row;  // -1: no match
    };
    // "TALVERO TK30" is exactly 12 characters and matches row 12, while "TALVERO TK3" has 11 and
    // matches nothing. "TALVERO TN50060SB" needs all 17 compared characters, so changing its last
    // letter to C leaves no match.
    const Case cases[] = {
        {"TALVERO TK2015AT-01B", 4},                      // complete designation
        {"TALVERO TK2015AT-01C", 6},                      // last character differs: the series row
        {"TALVERO TK2015AT-01B                    ", 4},  // blanks behind count for nothing
        {"talvero tk3020avh", 12},                        // letter case ignored
        {"TALVERO TK3", -1},                              // shorter than the compared part
        {"TALVERO TK30", 12},                             // ends exactly at the compared length
        {"TALVERO TN50060SB", 57},                        // 17 characters with interface letters
        {"TALVERO TN50060SC", -1},
        {"TALVERO TN50100AY", -1},  // capacity not in the 17-character rows
        {"TALVERO TS3080AY", 62},
        {"TALVERO XX9999ZZ", -1},
        {"TALVERO ", -1},
        {"", -1},
        // Only the first 24 characters are the key: a difference behind them is not seen.
        {"TALVERO TK2015AT-01B    Z", 4},
    };
    for (const auto& c : cases) {
        const ident::ModelEntry* match = MatchModel(c.Model);
        // A null match maps to -1, so matched rows and the no-match case compare as one integer.
        int row = match ? static_cast<int>(match - ModelTable) : -1;
        EXPECT_EQ(row, c.Row) << '"' << c.Model << '"';
    }
}

TEST(ModelTable, PrintsOneLinePerRow) {
    char* text = nullptr;
    size_t size = 0;
    // open_memstream collects the printed text in a heap buffer that fclose finalises. The caller
    // owns that buffer and releases it with free after copying it.
    std::FILE* out = open_memstream(&text, &size);
    ident::PrintModelTable(out);
    std::fclose(out);
    const std::string printed(text, size);
    std::free(text);

    std::vector<std::string> lines;
    // Splits the output at each newline; the newline itself is not part of the stored line.
    for (size_t start = 0; start < printed.size();) {
        size_t end = printed.find('\n', start);
        lines.push_back(printed.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 67u);
    // Each line gives the row, the family as four uppercase hex digits, the compare length and the
    // pattern as stored, with its x markers left in place.
    EXPECT_EQ(lines[0], "row=0 family=0C26 length=20 pattern=TALVERO TK2010AT-00A");
    EXPECT_EQ(lines[53], "row=53 family=0C4E length=17 pattern=TALVERO TN50040AY");
    EXPECT_EQ(lines[66], "row=66 family=09D5 length=12 pattern=TALVERO TR91xxxSB");
}

// The users' list of supported models names every designation of the table.
TEST(ModelTable, SupportedModelsPageListsEveryRow) {
    // The path is joined to ZELK_SOURCE_DIR by string literal concatenation, and the whole page is
    // read in 4096-byte chunks before searching it.
    std::FILE* page = std::fopen(ZELK_SOURCE_DIR "/docs/supported-models.md", "r");
    ASSERT_NE(page, nullptr);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, page)) > 0;) text.append(chunk, n);
    std::fclose(page);
    for (const auto& entry : ModelTable) {
        // substr(8) drops the eight-character "TALVERO " prefix, so the page must contain each
        // designation with its x markers included.
        const std::string designation = std::string(entry.Pattern).substr(8);
        EXPECT_NE(text.find(designation), std::string::npos) << designation;
    }
}
