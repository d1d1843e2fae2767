// gamesim: the local game emulator for tests and the demo.
//   gamesim [--port N] [--accounts FILE] [--latency MS[:JITTER]] [--settings FILE] [--chat-refresh
//   MS] [--quiet]
//           [--exit-on-eof]
// Prints "gamesim listening on 127.0.0.1:PORT" as its first line on stdout, then one line
// "gamesim city KEY BASEURL" for each city.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "SimServer.h"

namespace {

// The text goes to stderr because stdout carries the startup lines that a calling program reads.
void Usage() {
    std::fprintf(
        stderr,
        "usage: gamesim [--port N] [--accounts FILE] [--latency MS[:JITTER]]\n"
        "               [--settings FILE] [--chat-refresh MS] [--quiet] [--exit-on-eof]\n"
        "  --port N           port of the outside sites on 127.0.0.1 (0: any free port;\n"
        "                     default 0); the cities take 127.0.0.2-6, same port if free\n"
        "  --accounts FILE    lines login<TAB>password<TAB>city (UTF-8)\n"
        "  --latency MS[:J]   every request waits MS +- J milliseconds before it is taken in\n"
        "  --settings FILE    write the program's settings.ini for these hosts to FILE\n"
        "  --chat-refresh MS  the chat frame loads again MS ms after each chat page (default "
        "5000,\n"
        "                     0: never)\n"
        "  --quiet            no request log on stderr\n"
        "  --exit-on-eof      stop when standard input is closed (a parent went away)\n");
}

}  // namespace

// Exits with 2 for a bad option or a file that cannot be read or written, 1 when binding or the
// run fails, and 0 otherwise.
int main(int argc, char** argv) {
    int port = 0;
    bool quiet = false;
    bool exitOnEof = false;
    std::string accountsFile;
    std::string settingsFile;
    gamesim::Latency latency;
    int chatRefreshMs = 5000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value fails the i + 1 < argc test, matches no other
        // branch and ends in Usage(). The ++i below steps over the value, so the loop does not
        // take it for an option.
        if (a == "--port" && i + 1 < argc) {
            try {
                port = std::stoi(argv[++i]);
            } catch (...) {
                // std::stoi throws on text that is no number or does not fit an int; -1 sends both
                // cases into the range check, where "abc" and "70000" get the same message.
                port = -1;
            }
            if (port < 0 || port > 65535) {
                std::fprintf(stderr, "gamesim: bad port\n");
                return 2;
            }
        } else if (a == "--accounts" && i + 1 < argc) {
            accountsFile = argv[++i];
        } else if (a == "--latency" && i + 1 < argc) {
            const auto l = gamesim::ParseLatency(argv[++i]);
            if (!l) {
                std::fprintf(stderr, "gamesim: bad latency (MS or MS:JITTER, JITTER <= MS)\n");
                return 2;
            }
            latency = *l;
        } else if (a == "--settings" && i + 1 < argc) {
            settingsFile = argv[++i];
        } else if (a == "--chat-refresh" && i + 1 < argc) {
            try {
                chatRefreshMs = std::stoi(argv[++i]);
            } catch (...) {
                chatRefreshMs = -1;
            }
            // 0 passes, as it means the chat frame never reloads.
            if (chatRefreshMs < 0) {
                std::fprintf(stderr, "gamesim: bad chat refresh (milliseconds, 0: none)\n");
                return 2;
            }
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--exit-on-eof") {
            exitOnEof = true;
        } else {
            Usage();
            return 2;
        }
    }

    std::vector<gamesim::Account> accounts = gamesim::DefaultAccounts();
    // A given file replaces the built-in accounts; the two lists are not merged.
    if (!accountsFile.empty()) {
        std::ifstream in(accountsFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "gamesim: cannot read %s\n", accountsFile.c_str());
            return 2;
        }
        std::ostringstream text;
        // An empty file inserts nothing and only sets the failbit of text, so ParseAccounts gets
        // an empty string.
        text << in.rdbuf();
        try {
            accounts = gamesim::ParseAccounts(text.str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "gamesim: %s: %s\n", accountsFile.c_str(), e.what());
            return 2;
        }
    }

    // A client that goes away mid-answer must not end the server; termination signals are taken
    // by one thread that stops the server cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so the block must come before any
    // thread starts. Otherwise a signal could reach an unblocked thread and end the process by its
    // default action instead of waiting for sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    gamesim::SimServer server(std::move(accounts), quiet, latency);
    server.SetChatRefresh(chatRefreshMs);
    // With port 0 the returned number is the port really taken, so the listening line prints bound
    // and not port.
    const int bound = server.Bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "gamesim: cannot bind 127.0.0.1:%d\n", port);
        return 1;
    }
    // Written after Bind, when the port is known, and before the listening line, so a parent that
    // waits for that line finds the file complete.
    if (!settingsFile.empty()) {
        std::ofstream out(settingsFile, std::ios::binary | std::ios::trunc);
        out << server.SettingsIni();
        // A failed open or write leaves the stream in a failed state; flushing first brings out
        // errors that buffering would still hide.
        if (!out.flush()) {
            std::fprintf(stderr, "gamesim: cannot write %s\n", settingsFile.c_str());
            return 2;
        }
    }
    std::printf("gamesim listening on 127.0.0.1:%d\n", bound);
    for (const char* city : gamesim::kCityKeys)
        std::printf("gamesim city %s %s\n", city, server.CityBaseUrl(city).c_str());
    // Stdout is fully buffered on a pipe, so without this a parent could wait for the lines while
    // Run() is already serving.
    std::fflush(stdout);

    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.Stop();
    });
    // Detached because sigwait may never return, for instance when end of input stops the server;
    // a join would then hang.
    signalThread.detach();
    if (exitOnEof) {
        std::thread eofThread([&] {
            char buf[256];
            // Input is read and dropped; end of file (0) or an error (-1) ends the loop.
            while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
            }
            server.Stop();
        });
        eofThread.detach();
    }

    // Returning from main ends the process even if a detached thread is still waiting.
    const bool ok = server.Run();
    return ok ? 0 : 1;
}
