// Pages for the page readers' tests: pieces of the markers drawn at random, now and then a raw
// byte, so a fast reader meets cut and shuffled markup its literal copy has to agree on.
#pragma once

#include <random>
#include <span>
#include <string>

// `count` draws; with `byteOneIn` n > 0 about one draw in n is a byte of any value instead.
inline std::string RandomPage(std::mt19937& rng, std::span<const std::string> pieces, int count,
                              unsigned byteOneIn = 0) {
    std::string page;
    for (int i = 0; i < count; ++i) {
        if (byteOneIn != 0 && rng() % byteOneIn == 0)
            page += static_cast<char>(rng() % 256);
        else
            page += pieces[rng() % pieces.size()];
    }
    return page;
}
