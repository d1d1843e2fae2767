// Which methods the game's scripts take. What changes the game through a form (entering, room
// moves through a building's doors, the put-on confirmation, fight applications) must come as a
// form post; every other script is only ever fetched and refuses a post.
#pragma once

#include <string>
#include <string_view>

#include "Form.h"

namespace gamesim {

struct MethodVerdict {
    int status = 0;      // 0: the request may go on; else 405 or 415
    std::string reason;  // what the record says about a refusal
    std::string allow;   // the Allow header of a 405 answer
};

// `script` is the path below the city ("city.pl", "i/inf.gif"); `params` the query's pairs and,
// for a post, the body's after them.
[[nodiscard]] MethodVerdict CheckMethod(std::string_view script, std::string_view method,
                                        std::string_view contentType, const Params& params);

}  // namespace gamesim
