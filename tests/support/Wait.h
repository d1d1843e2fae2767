#pragma once

#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passed; returns whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
