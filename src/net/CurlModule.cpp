// The module libvarsel_curl.so: the libcurl client, loaded by LoadCurlHttpClient on the first
// request. Exports this one entry.
#include "net/CurlHttpClient.h"
#include "net/LazyHttpClient.h"

extern "C" __attribute__((visibility("default"))) HttpClient* VarselMakeCurlHttpClient(
    const CurlModuleOptions* options) {
    return new CurlHttpClient(options->connectTimeoutMs, options->totalTimeoutMs, options->proxyUrl,
                              options->deliver);
}
