/*
 * Joins the address piece by piece, putting the log script and id in as given; any choice outside
 * the three cases leaves it empty.
 */
#include "app/AnalyzerTargets.h"

std::string AnalyzerTarget(int choice, std::string_view logScript, std::string_view id,
                           std::string_view shBase, std::string_view darclanBase) {
    std::string url;
    switch (choice) {
        case kAnalyzerDarclan:
            url.append(darclanBase).append(kDarclanAnalyzerPath);
            // The log's own address is the value of "Log=": id 5 gives "…?Log=", the script,
            // "log=5", then the display switches.
            url.append(logScript).append("log=").append(id);
            url += "&Score=on&Graph=on&GraphType=1";
            break;
        case kAnalyzerSH:
            url.append(shBase).append(kShAnalyzerPath);
            url.append(logScript).append("log=").append(id);
            break;
        case kAnalyzerBK:
            url.append(logScript).append("analiz=").append(id);
            break;
        default:
            break;
    }
    return url;
}
