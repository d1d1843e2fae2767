// Waiting for a child process the test forked.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

// The exit status of `pid` once it has ended (reaped), or none after `ms` milliseconds.
inline std::optional<int> WaitForEnd(pid_t pid, int ms) {
    int status = 0;
    for (int waited = 0;; waited += 100) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (waited >= ms)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
