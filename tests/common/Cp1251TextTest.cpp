/*
 * Pins down Text as a separate type for Windows-1251 bytes: compile-time checks block silent
 * mixing with ordinary strings, and the tests then cover literals, comparison, joining, hashing
 * and taking the bytes out.
 */
#include "common/Cp1251Text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

using cp1251::Text;

// A UTF-8 string or literal handed where game text is expected must not compile.
static_assert(!std::is_convertible_v<std::string, Text>);
static_assert(!std::is_convertible_v<const char*, Text>);
static_assert(!std::is_convertible_v<const char (&)[7], Text>);
static_assert(!std::is_convertible_v<std::string_view, Text>);
// Not even an explicit constructor call is accepted, so raw bytes have to enter by the named
// FromBytes.
static_assert(!std::is_constructible_v<Text, std::string>);
static_assert(!std::is_constructible_v<Text, const char*>);
static_assert(!std::is_convertible_v<Text, std::string>);
static_assert(!std::is_convertible_v<Text, std::string_view>);

TEST(Cp1251Text, LiteralIsTheWindows1251BytesOfItsSource) {
    EXPECT_EQ("Рюкзак"_gt.bytes(), "Рюкзак"_w);
    // Spelled-out bytes check the literal independently of _w, which could share an error with
    // _gt.
    EXPECT_EQ("Рюкзак"_gt.bytes(), "\xD0\xFE\xEA\xE7\xE0\xEA");
    EXPECT_EQ("ok"_gt, Text::FromBytes("ok"));
    EXPECT_TRUE(Text().empty());
    EXPECT_EQ("Рюкзак"_gt.size(), 6u);
}

TEST(Cp1251Text, ComparesJoinsAndHashesByItsBytes) {
    EXPECT_EQ("Бой "_gt + "1"_gt, "Бой 1"_gt);
    Text line = "a"_gt;
    line += "б"_gt;
    EXPECT_EQ(line.bytes(), "a\xE1");
    EXPECT_NE("a"_gt, "b"_gt);
    EXPECT_LT("a"_gt, "b"_gt);
    // Equal texts must hash alike, so the repeated x collapses and two entries remain.
    const std::unordered_set<Text> seen{"x"_gt, "x"_gt, "y"_gt};
    EXPECT_EQ(seen.size(), 2u);
}

TEST(Cp1251Text, ATemporaryHandsOverItsBytes) {
    // The Text is gone after this statement, so the string must own its 100 characters.
    const std::string bytes = Text::FromBytes(std::string(100, 'q')).bytes();
    EXPECT_EQ(bytes, std::string(100, 'q'));
}
