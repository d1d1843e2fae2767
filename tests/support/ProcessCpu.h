// The CPU time of this process and of the processes below it (the engine's, the emulator), as
// the kernel counts them in /proc: for the benchmarks that measure the program with its engine.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct ProcessCpu {
    long parent = 0;
    std::string name;          // the kernel's short name (comm)
    double seconds = 0;        // user + system
    double endedChildren = 0;  // user + system of its children that have ended
};

// Every process there is now, by pid.
inline std::map<long, ProcessCpu> ReadProcessCpu() {
    std::map<long, ProcessCpu> procs;
    const double tick = double(sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in("/proc/" + pid + "/stat");
        const std::string line((std::istreambuf_iterator<char>(in)), {});
        const auto open = line.find('('), close = line.rfind(')');  // the name may hold blanks
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        // After the name: state ppid ... utime(14) stime(15) cutime(16) cstime(17).
        std::istringstream rest(line.substr(close + 1));
        std::vector<std::string> f{std::istream_iterator<std::string>(rest), {}};
        if (f.size() < 15)
            continue;
        procs[std::stol(pid)] = {std::stol(f[1]), line.substr(open + 1, close - open - 1),
                                 (std::stod(f[11]) + std::stod(f[12])) / tick,
                                 (std::stod(f[13]) + std::stod(f[14])) / tick};
    }
    return procs;
}

// Whether `pid` is `ancestor` or a process below it.
inline bool IsOrIsBelow(const std::map<long, ProcessCpu>& procs, long pid, long ancestor) {
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        if (pid == ancestor)
            return true;
        const auto it = procs.find(pid);
        if (it == procs.end())
            return false;
        pid = it->second.parent;
    }
    return pid == ancestor;
}
