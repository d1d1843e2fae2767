// The random number that ends most game requests, so that no cached page is served.
#pragma once

#include <cstdint>
#include <random>
#include <string>

class CacheBuster {
public:
    static constexpr std::uint32_t kBound = 1333927250;  // values are 0 .. kBound - 1

    CacheBuster();
    explicit CacheBuster(std::uint32_t seed) : m_engine(seed) {}

    // Decimal text of a fresh value, no sign, no leading zeros.
    [[nodiscard]] std::string Next();

private:
    std::mt19937 m_engine;
    std::uniform_int_distribution<std::uint32_t> m_dist{0, kBound - 1};
};
