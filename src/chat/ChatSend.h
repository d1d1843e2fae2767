// Chat requests go through the hidden chat browser WebChat; its answer page is not read, but a
// send that fails (no answer in time, a refused connection, an error status) is one line of the
// error log. A send that the next one overtakes is not reported.
#pragma once

#include <string>

struct ShellContext;

void SendToChat(ShellContext& ctx, const std::string& url);
