/*
 * Checks conversion between UTF-8 and Windows-1251 through literals, whole strings and single code
 * points; input that the code page cannot hold becomes question marks instead of stopping the
 * conversion.
 */
#include "common/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, LiteralsBecomeSingleBytes) {
    const std::string s = "Рюкзак (масса:"_w;
    EXPECT_EQ(s.size(), 14u);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), 0xD0);  // Р
    EXPECT_EQ(static_cast<unsigned char>("ё"_w[0]), 0xB8);
    EXPECT_EQ(static_cast<unsigned char>("Ё"_w[0]), 0xA8);
    EXPECT_EQ(static_cast<unsigned char>("№"_w[0]), 0xB9);
    static_assert("Рюкзак"_wv.size() == 6);
    // ASCII keeps one byte per character, so 4 + 6 + 3 gives 13.
    EXPECT_EQ("<!--Рюкзак-->"_w.size(), 13u);
}

TEST(Cp1251, RoundTripOfEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(cp1251::FromUtf8(cp1251::ToUtf8(all)), all);
}

TEST(Cp1251, ForeignAndBrokenUtf8BecomeQuestionMarks) {
    // Three bytes form one character and give one mark. The literal is split because b is a hex
    // digit and would otherwise extend the \xAD escape.
    EXPECT_EQ(cp1251::FromUtf8("a\xE4\xB8\xAD"
                               "b"),
              "a?b");                                      // CJK
    EXPECT_EQ(cp1251::FromUtf8("\xF0\x9F\x98\x80"), "?");  // outside the BMP
    EXPECT_EQ(cp1251::FromUtf8("\xC3"), "?");              // truncated
    // Neither byte can begin a UTF-8 sequence, so each gets its own mark.
    EXPECT_EQ(cp1251::FromUtf8("\x80\xFF"), "??");         // stray bytes
    EXPECT_EQ(cp1251::FromUtf8("\xD0\x96"), "Ж"_w);
}

TEST(Cp1251, RepresentableIsWhatTheCodePageHolds) {
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_TRUE(cp1251::Representable(cp1251::ToUnicode(static_cast<unsigned char>(b)))) << b;
    // U+00E9 fits in Latin-1 but not here, and U+D83D is a lone surrogate.
    for (const char32_t cp : {char32_t(0x1F600), char32_t(0x6F22), char32_t(0x00E9),
                              char32_t(0x2028), char32_t(0xFFFD), char32_t(0xD83D)})
        EXPECT_FALSE(cp1251::Representable(cp)) << std::hex << unsigned(cp);
}
