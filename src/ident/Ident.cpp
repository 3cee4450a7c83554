/*
 * Sends IDENTIFY DEVICE to a slot and decodes the 512-byte reply in ReadBuffer into CIdent's
 * fields. Identify must run, and succeed, before ParseIdentify, which reads ReadBuffer as it
 * stands. Numeric words are little-endian, and text fields are byte-swapped within each word. The
 * first 24 model characters are matched against ModelTable to set FamilyCode and NotSupported.
 */
#include "ident/Ident.h"

#include <cstring>

#include "ident/ModelTable.h"

namespace {

// IDENTIFY words are little-endian: word 1 sits at bytes 2 and 3, with byte 3 as the high byte.
uint16_t Word(const uint8_t* block, int index) {
    return static_cast<uint16_t>(block[2 * index] | block[2 * index + 1] << 8);
}

// Two-word values put the low word first. For example, words 60..61 holding 0x1234 and 0x0005 give
// LbaSectors 0x00051234.
uint32_t DoubleWord(const uint8_t* block, int index) {
    return Word(block, index) | static_cast<uint32_t>(Word(block, index + 1)) << 16;
}

// A text field: character 2k sits in the high byte of its word, character 2k+1 in the low byte.
void Text(const uint8_t* block, int firstWord, char* dest, int characters, size_t destSize) {
    // Clearing the whole destination leaves a terminator after the last copied character, because
    // each destSize exceeds its character count (21 for 20, 9 for 8, 41 for 40).
    std::memset(dest, 0, destSize);
    const uint8_t* bytes = block + 2 * firstWord;
    // i ^ 1 swaps each byte pair. A word stored as bytes 0x41, 0x54 ('A', 'T') yields the
    // characters 'T', 'A'.
    for (int i = 0; i < characters; ++i) dest[i] = static_cast<char>(bytes[i ^ 1]);
}

}  // namespace

bool CIdent::Identify(int slot) {
    // Slot parity sets bit 4 of Device/Head to pick the device, and slot / 2 picks the secondary
    // channel. Slots 0..3 therefore cover two devices on each of two channels.
    LoadTaskFile(0, 1, 1, 0, 0, static_cast<uint8_t>(ata::DeviceHeadChs | (slot % 2) << 4), ata::CmdIdentify);
    return Execute(slot / 2 != 0, PioIn);
}

void CIdent::ParseIdentify() {
    const uint8_t* block = ReadBuffer;

    DefaultCylinders = Word(block, 1);
    DefaultHeads = Word(block, 3);
    DefaultSectorsPerTrack = Word(block, 6);
    LongExtraBytes = Word(block, 22);
    MaxMultipleSectors = Word(block, 47);
    PioTimingMode = Word(block, 51);
    ValidFields = Word(block, 53);
    CurrentCylinders = Word(block, 54);
    CurrentHeads = Word(block, 55);
    CurrentSectorsPerTrack = Word(block, 56);
    CurrentCapacity = DoubleWord(block, 57);
    MultipleSetting = Word(block, 59);
    LbaSectors = DoubleWord(block, 60);
    MultiwordDma = Word(block, 63);
    PioModes = Word(block, 64);
    MinDmaCycle = Word(block, 65);
    RecommendedDmaCycle = Word(block, 66);
    MinPioCycle = Word(block, 67);
    MinPioCycleIordy = Word(block, 68);
    MajorVersion = Word(block, 80);
    MinorVersion = Word(block, 81);
    CommandSets1 = Word(block, 82);
    CommandSets2 = Word(block, 83);
    CommandSetsEnabled1 = Word(block, 85);
    CommandSetsEnabled2 = Word(block, 86);
    UltraDma = Word(block, 88);
    SecurityStatus = Word(block, 128);

    Text(block, 10, Serial, 20, sizeof Serial);
    Text(block, 23, Firmware, 8, sizeof Firmware);
    Text(block, 27, Model, 40, sizeof Model);

    // Copying stops at the first NUL, so a short model leaves the rest of ModelKey zero. At most
    // 24 characters are taken, which keeps ModelKey[24] as the terminator.
    std::memset(ModelKey, 0, sizeof ModelKey);
    for (size_t i = 0; i < ident::ModelKeyLength && Model[i] != '\0'; ++i) ModelKey[i] = Model[i];

    // A model that matches no row keeps the family code of the last match: callers look at
    // NotSupported first.
    NotSupported = 1;
    // MatchModel truncates to 24 characters itself, so passing ModelKey or Model gives the same
    // row.
    if (const ident::ModelEntry* entry = ident::MatchModel(ModelKey)) {
        FamilyCode = entry->FamilyCode();
        NotSupported = 0;
    }
}
