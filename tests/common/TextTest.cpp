/*
 * Checks the string helpers and the form encoding against literal results. Positions count from
 * one, so zero can mean "not found", and out-of-range arguments give a shortened or empty string.
 * The encoder and decoder are also run back to back, since text must survive the round trip
 * unchanged.
 */
#include "common/Text.h"

#include "common/Cp1251.h"

#include <gtest/gtest.h>

using text::Copy;
using text::DropFront;
using text::Pos;

TEST(Text, PositionsCountFromOne) {
    EXPECT_EQ(Pos("b", "abc"), 2u);
    EXPECT_EQ(Pos("x", "abc"), 0u);
    EXPECT_EQ(Pos("a", "aba", 2), 3u);
    EXPECT_EQ(Pos("a", "aba", 9), 0u);
    EXPECT_EQ(Pos("", "abc"), 1u);
}

TEST(Text, CopyAndDropFollowTheCountingRules) {
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    // A start below 1 moves up to 1 without using up the count: start 0 with count 2 still gives
    // two characters, "ab".
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", -5, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
    EXPECT_EQ(Copy("abcdef", 3, 0), "");
    EXPECT_EQ(Copy("abcdef", 3, -1), "");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    EXPECT_EQ(DropFront("abcdef", 0), "abcdef");
    EXPECT_EQ(DropFront("abcdef", -3), "abcdef");
    EXPECT_EQ(DropFront("abcdef", 2), "cdef");
    EXPECT_EQ(DropFront("abcdef", 6), "");
    EXPECT_EQ(DropFront("abcdef", 60), "");
}

TEST(Text, PercentEncodeKeepsEveryCharacterAsTyped) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a&b=c+d%e f", "a%26b%3Dc%2Bd%25e%20f"},
        {"Вася"_w, "%C2%E0%F1%FF"},
        {"-._~*", "-._~*"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::PercentEncode(c.in), c.out) << c.in;
        EXPECT_EQ(text::FormDecode(text::PercentEncode(c.in)), c.in);
    }
    EXPECT_EQ(text::FormDecode("a+b%2"), "a b%2");
    EXPECT_EQ(text::FormDecode("%zz%"), "%zz%");
}
