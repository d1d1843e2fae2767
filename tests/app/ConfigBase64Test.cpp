#include "app/ConfigBase64.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

using namespace config_base64;

TEST(ConfigBase64, EncodeGroupFeedsAllThreeBytesThenPads) {
    struct Case {
        unsigned char b0, b1, b2;
        unsigned count;
        const char* out;
    } cases[] = {
        {'M', 'a', 'n', 3, "TWFu"}, {'M', 'a', 0, 2, "TWE="},   {'M', 0, 0, 1, "TQ=="},
        {'M', 'a', 255, 2, "TWH="}, {0, 0, 0, 0, "A==="},       {'d', 'b', 'c', 1, "ZG=="},
        {255, 255, 255, 3, "////"}, {'Y', 'b', 'c', 0, "W==="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeGroup(MakeGroup(c.b0, c.b1, c.b2, c.count)), c.out) << c.out;
}

TEST(ConfigBase64, DecodeGroupCountsOnlyCharactersThatAreNotPads) {
    struct Case {
        const char* in;
        unsigned char b0, b1, b2;
        unsigned count;
    } cases[] = {
        {"TWE=", 'M', 'a', 0, 2},
        {"TWFu", 'M', 'a', 'n', 3},
        {"TQ==", 'M', 0, 0, 1},
        {"A===", 0, 0, 0, 0},
        {"////", 255, 255, 255, 3},
        {"T", 0, 0, 0, 0},  // short piece: missing characters count as "="
        {"TW", 'M', 0, 0, 1},
        {"TWE", 'M', 'a', 0, 2},
        {"!!!!", 255, 255, 255, 3},  // outside the alphabet: value 63
    };
    for (const auto& c : cases) {
        const GroupValue g = DecodeGroup(c.in);
        EXPECT_EQ(GroupCount(g), c.count) << c.in;
        EXPECT_EQ(GroupByte(g, 0), c.b0) << c.in;
        EXPECT_EQ(GroupByte(g, 1), c.b1) << c.in;
        EXPECT_EQ(GroupByte(g, 2), c.b2) << c.in;
    }
}

TEST(ConfigBase64, PackKeepsTheReadBufferQuirk) {
    EXPECT_EQ(Pack("abcd"), "YWJjZG==\r\n");
    EXPECT_EQ(Pack("abc"), "YWJjY===\r\n");
    EXPECT_EQ(Pack(""), "A===\r\n");
}

TEST(ConfigBase64, PackLineBreaksAtSeventyTwoCharacters) {
    std::string plain54, plain53, plain162;
    for (int i = 0; i < 162; ++i)
        plain162 += char('A' + i % 26);
    plain54 = plain162.substr(0, 54);
    plain53 = plain162.substr(0, 53);

    // 54 bytes: one full line, then the final group of the empty read, whose first character
    // carries the top six bits of byte 52 still in the buffer.
    const std::string p54 = Pack(plain54);
    ASSERT_EQ(p54.size(), 72u + 2 + 4 + 2);
    EXPECT_EQ(p54.substr(72, 2), "\r\n");
    EXPECT_EQ(p54.substr(74), EncodeGroup(MakeGroup(plain54[51], 0, 0, 0)) + "\r\n");
    EXPECT_EQ(p54.substr(75, 3), "===");

    // 53 bytes: a full line whose last group has one "=", then an empty last line.
    const std::string p53 = Pack(plain53);
    ASSERT_EQ(p53.size(), 72u + 2 + 2);
    EXPECT_EQ(p53.substr(71, 1), "=");
    EXPECT_EQ(p53.substr(72), "\r\n\r\n");

    // 162 bytes: three full lines and a fourth holding only the final group.
    const std::string p162 = Pack(plain162);
    ASSERT_EQ(p162.size(), 3 * 74u + 6);
    EXPECT_EQ(p162.substr(3 * 74 + 1, 5), "===\r\n");
}

TEST(ConfigBase64, RoundTripOfAnyBytes) {
    std::mt19937 rng(7);
    for (int len : {0, 1, 2, 3, 53, 54, 55, 161, 162, 163, 1000}) {
        std::string plain;
        for (int i = 0; i < len; ++i)
            plain += char(rng());
        EXPECT_EQ(Unpack(Pack(plain)), plain) << len;
    }
}

TEST(ConfigBase64, DamagedInputDecodesWithoutFailing) {
    // Bytes outside the alphabet count as 63; lines of odd lengths; LF-only line ends.
    EXPECT_EQ(Unpack("TWFu\nTWE=\r\n"), "ManMa");
    EXPECT_EQ(Unpack("TWFuT"), "Man");
    EXPECT_EQ(Unpack("TWFuTW\r\n"), "ManM");
    EXPECT_EQ(Unpack("\r\n\r\n"), "");
    EXPECT_EQ(Unpack("\xff\xfe\xfd\xfc"), "\xff\xff\xff");

    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::string junk;
        const int len = int(rng() % 300);
        for (int i = 0; i < len; ++i)
            junk += char(rng());
        const std::string out = Unpack(junk);
        EXPECT_LE(out.size(), junk.size());
    }
}

TEST(ConfigBase64, HugeFileDecodesInLinearTime) {
    std::string plain(8 << 20, 'x');
    const std::string stored = Pack(plain);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Unpack(stored).size(), plain.size());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}
