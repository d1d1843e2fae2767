#pragma once

#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passed; returns whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

class QTemporaryDir;

// Removes a folder an engine profile wrote into. The engine's threads may still be finishing
// their writes after the profile is gone, so a failed removal is tried again for a while.
bool RemoveProfileFolder(QTemporaryDir& dir, int timeoutMs = 10000);
