// Starts a program and reads from the X server when its main window is mapped and when it is
// painted: the first moment most of the window's pixels are no longer the blank (black) screen.
//   startup_probe [--fill F] [--min-size WxH] [--timeout S] [--dump FILE.ppm] -- PROGRAM ARGS...
// Prints "mapped_ms painted_ms" (from just before the program is started), then ends the
// program's process group. Needs a display with a black root (Xvfb -br) and no window manager.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::vector<Window> TopLevel(Display* dpy) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
        out.assign(children, children + n);
        XFree(children);
    }
    return out;
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;  // a window may go away between the query and the read
}

// Share of the window's pixels that are not black; -1 when it cannot be read.
double Filled(Display* dpy, Window w, int width, int height, const char* dump) {
    XImage* img = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (img == nullptr)
        return -1;
    long lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((XGetPixel(img, x, y) & 0xFFFFFF) != 0)
                ++lit;
    if (dump != nullptr) {
        if (FILE* f = std::fopen(dump, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned long p = XGetPixel(img, x, y);
                    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                                  static_cast<unsigned char>(p >> 8),
                                                  static_cast<unsigned char>(p)};
                    std::fwrite(rgb, 1, 3, f);
                }
            std::fclose(f);
        }
    }
    XDestroyImage(img);
    return double(lit) / (double(width) * height);
}

}  // namespace

int main(int argc, char** argv) {
    double fill = 0.9, timeoutS = 30;
    int minW = 300, minH = 200;
    const char* dump = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            break;
        if (std::strcmp(argv[i], "--fill") == 0)
            fill = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeoutS = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--min-size") == 0)
            std::sscanf(argv[++i], "%dx%d", &minW, &minH);
        else if (std::strcmp(argv[i], "--dump") == 0)
            dump = argv[++i];
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: %s [options] -- PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    XSetErrorHandler(&IgnoreErrors);
    const auto before = TopLevel(dpy);
    const std::set<Window> old(before.begin(), before.end());

    const double t0 = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[i], argv + i);
        _exit(127);
    }
    setpgid(child, child);

    double mapped = -1, painted = -1;
    Window target = 0;
    int width = 0, height = 0;
    while (painted < 0 && NowMs() - t0 < timeoutS * 1000) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "the program ended before its window was painted\n");
            return 1;
        }
        if (target == 0) {
            for (Window w : TopLevel(dpy)) {
                XWindowAttributes a{};
                if (old.count(w) || !XGetWindowAttributes(dpy, w, &a))
                    continue;
                if (a.map_state == IsViewable && a.width >= minW && a.height >= minH) {
                    target = w;
                    width = a.width;
                    height = a.height;
                    if (mapped < 0)
                        mapped = NowMs() - t0;
                    break;
                }
            }
        }
        if (target != 0) {
            const double f = Filled(dpy, target, width, height, nullptr);
            if (f < 0) {
                target = 0;  // the toolkit replaced the window (a GL surface): find the new one
            } else if (f >= fill) {
                painted = NowMs() - t0;
                if (dump != nullptr)
                    Filled(dpy, target, width, height, dump);
            }
        }
        usleep(1000);
    }
    kill(-child, SIGTERM);
    for (int k = 0; k < 500; ++k) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        usleep(10000);
    }
    kill(-child, SIGKILL);  // whatever of its group is left
    waitpid(child, nullptr, 0);
    XCloseDisplay(dpy);
    if (painted < 0) {
        std::fprintf(stderr, "time-out: mapped %.1f ms, never painted\n", mapped);
        return 1;
    }
    std::printf("%.1f %.1f %dx%d\n", mapped, painted, width, height);
    return 0;
}
