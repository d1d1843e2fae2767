// The composition root's wiring: every feature on the main window, in start-up order. The
// program and the tests that drive the whole window call the same function.
#pragma once

#include <functional>

class ShellHost;

void WireFeatures(ShellHost& host);

// Runs `task` on the window's thread from its event loop: how the HTTP client hands back the
// answers of its asynchronous fetches.
void DeliverOnEventLoop(std::function<void()> task);
