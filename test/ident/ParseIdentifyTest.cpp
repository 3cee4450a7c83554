/*
 * Feeds hand-built IDENTIFY DEVICE blocks through CIdent::ParseIdentify and checks the extracted
 * text fields, numeric words and family classification. Each test copies a 512-byte block into
 * ReadBuffer and parses it. The fixture's CIdent persists across parses within one test, and the
 * short-model test relies on this to show that a failed match leaves the previous family code in
 * place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IdentifyBlock.h"
#include "ident/Family.h"
#include "ident/Ident.h"

using testing_ident::IdentifyBlock;

namespace {

class ParseIdentifyTest : public ::testing::Test {
protected:
    // AllocBuffers must succeed before ReadBuffer can take a block; a failure here stops the test.
    void SetUp() override { ASSERT_TRUE(ident.AllocBuffers(65536, 32768)); }

    void Parse(const IdentifyBlock& block) {
        std::memcpy(ident.ReadBuffer, block.Bytes.data(), block.Bytes.size());
        ident.ParseIdentify();
    }

    CIdent ident;
};

}  // namespace

TEST_F(ParseIdentifyTest, TextFieldsTakeTheHighByteFirstAndKeepBlanks) {
    IdentifyBlock block;
    block.Model("TALVERO TK2030AT").Serial("    AB12CD34").Firmware("V1.2");
    // The raw bytes of the first model word: 'A' in the low byte, 'T' in the high byte.
    EXPECT_EQ(block.Bytes[54], 'A');
    EXPECT_EQ(block.Bytes[55], 'T');
    // SetText stores character i at byte 2*word + (i^1), so 'T' (index 0) goes to byte 55 and 'A'
    // (index 1) goes to byte 54 of word 27.
    Parse(block);
    EXPECT_EQ(std::string(ident.Model), "TALVERO TK2030AT                        ");
    EXPECT_EQ(std::string(ident.Serial), "    AB12CD34        ");
    EXPECT_EQ(std::string(ident.Firmware), "V1.2    ");
    // ModelKey is the model's first 24 characters with the blank padding kept.
    EXPECT_EQ(std::string(ident.ModelKey), "TALVERO TK2030AT        ");
    EXPECT_EQ(ident.Model[40], '\0');
    EXPECT_EQ(ident.Serial[20], '\0');
    EXPECT_EQ(ident.Firmware[8], '\0');
}

TEST_F(ParseIdentifyTest, NumbersLittleEndianAndDoubleWordsLowWordFirst) {
    IdentifyBlock block;
    // Word 60 receives 0x4567 and word 61 receives 0x0123, so LbaSectors is correct only if the
    // low word comes first. Words 57 and 58 likewise give CurrentCapacity 0x00125678.
    block.Model("TALVERO TK2030AT").Sectors(0x01234567);
    block.SetWord(1, 16383);
    block.SetWord(3, 16);
    block.SetWord(6, 63);
    block.SetWord(54, 0xFFFF);
    block.SetWord(57, 0x5678);
    block.SetWord(58, 0x0012);
    block.SetWord(128, 0xBEEF);
    Parse(block);
    EXPECT_EQ(ident.LbaSectors, 0x01234567u);
    EXPECT_EQ(ident.DefaultCylinders, 16383);
    EXPECT_EQ(ident.DefaultHeads, 16);
    EXPECT_EQ(ident.DefaultSectorsPerTrack, 63);
    EXPECT_EQ(ident.CurrentCylinders, 0xFFFFu);
    EXPECT_EQ(ident.CurrentCapacity, 0x00125678u);
    EXPECT_EQ(ident.SecurityStatus, 0xBEEF);
}

TEST_F(ParseIdentifyTest, Classification) {
    struct Case {
        const char* Model;
        uint8_t NotSupported;
        uint16_t FamilyCode;
    };
    const Case cases[] = {
        {"TALVERO TK2015AT-01B", 0, ident::Family3110},
        {"TALVERO TK2015AT-01C", 0, ident::Family3115},  // falls to the series row
        {"talvero tn2015av", 0, ident::Family2509},      // letter case ignored here
        {"TALVERO TN50080SB", 0, ident::Family3155},
        {"TALVERO TS3060AY", 0, ident::Family3171},
    };
    for (const auto& c : cases) {
        Parse(IdentifyBlock().Model(c.Model));
        EXPECT_EQ(ident.NotSupported, c.NotSupported) << c.Model;
        EXPECT_EQ(ident.FamilyCode, c.FamilyCode) << c.Model;
    }
}

TEST_F(ParseIdentifyTest, ShortModelDoesNotMatchAndKeepsTheLastFamily) {
    EXPECT_EQ(ident.FamilyCode, 0);
    Parse(IdentifyBlock().Model("TALVERO TN2015AV"));
    ASSERT_EQ(ident.NotSupported, 0);
    ASSERT_EQ(ident.FamilyCode, ident::Family2509);

    // "TALVERO TK2" and a NUL: the key ends before the 12 compared characters.
    IdentifyBlock shortModel;
    shortModel.SetText(27, 40, "");
    // Zeroes the 40 model bytes after blank-filling them, then writes the 11 characters swapped in
    // pairs. The last character lands at byte 65 and byte 64 stays zero, so the key stops after
    // "TALVERO TK2".
    for (int i = 0; i < 40; ++i) shortModel.Bytes[54 + i] = 0;
    const char* text = "TALVERO TK2";
    for (int i = 0; text[i]; ++i) shortModel.Bytes[54 + (i ^ 1)] = static_cast<uint8_t>(text[i]);
    Parse(shortModel);
    EXPECT_EQ(std::string(ident.ModelKey), "TALVERO TK2");
    EXPECT_EQ(ident.NotSupported, 1);
    // No match leaves FamilyCode at the previous parse's value; only NotSupported reports the
    // failure.
    EXPECT_EQ(ident.FamilyCode, ident::Family2509);

    // An unsupported maker drive after a supported one.
    Parse(IdentifyBlock().Model("TALVERO TQ9000ZZ"));
    EXPECT_EQ(ident.NotSupported, 1);
    EXPECT_EQ(ident.FamilyCode, ident::Family2509);
}

TEST_F(ParseIdentifyTest, FortyCharacterModelKeyIsItsFirstTwentyFour) {
    Parse(IdentifyBlock().Model("TALVERO TR8012345AY-0123456789ABCDEFGHIJ"));
    EXPECT_EQ(std::string(ident.Model), "TALVERO TR8012345AY-0123456789ABCDEFGHIJ");
    // Only the first 24 of the 40 characters form the key. The remaining 16 stay in Model but play
    // no part in classification.
    EXPECT_EQ(std::string(ident.ModelKey), "TALVERO TR8012345AY-0123");
    EXPECT_EQ(ident.FamilyCode, ident::Family2513);
}
