// Prints the browser engine's version at configure time.
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <cstdio>

int main() {
    std::puts(qWebEngineChromiumVersion());
    return 0;
}
