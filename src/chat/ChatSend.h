// Chat requests go through the hidden chat browser WebChat; its answer page is not read, but a
// send that fails (no answer in time, a refused connection, an error status) is one line of the
// error log. A send that the next one overtakes is not reported.
#pragma once

#include <string>

class Browser;
struct ShellContext;

void SendToChat(Browser& chat, ShellContext& ctx, const std::string& url);
