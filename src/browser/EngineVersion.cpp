/*
 * Reports the Chromium version that Qt WebEngine returns at run time.
 */
#include "browser/EngineVersion.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

std::string EngineVersion() {
    return qWebEngineChromiumVersion();
}
