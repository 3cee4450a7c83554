// IDENTIFY DEVICE data as a drive sends it, for parser tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace testing_ident {

struct IdentifyBlock {
    std::array<uint8_t, 512> Bytes{};

    void SetWord(int index, uint16_t value) {
        Bytes[2 * index] = static_cast<uint8_t>(value & 0xFF);
        Bytes[2 * index + 1] = static_cast<uint8_t>(value >> 8);
    }
    // Blank-padded text, first character of each pair in the high byte of its word.
    void SetText(int firstWord, int characters, const char* text) {
        size_t length = std::strlen(text);
        for (int i = 0; i < characters; ++i) {
            char c = static_cast<size_t>(i) < length ? text[i] : ' ';
            Bytes[2 * firstWord + (i ^ 1)] = static_cast<uint8_t>(c);
        }
    }
    IdentifyBlock& Model(const char* text) {
        SetText(27, 40, text);
        return *this;
    }
    IdentifyBlock& Serial(const char* text) {
        SetText(10, 20, text);
        return *this;
    }
    IdentifyBlock& Firmware(const char* text) {
        SetText(23, 8, text);
        return *this;
    }
    IdentifyBlock& Sectors(uint32_t sectors) {
        SetWord(60, static_cast<uint16_t>(sectors & 0xFFFF));
        SetWord(61, static_cast<uint16_t>(sectors >> 16));
        return *this;
    }
};

}  // namespace testing_ident
