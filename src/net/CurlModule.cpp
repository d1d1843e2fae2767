// The module libvarsel_curl.so: the libcurl client, loaded by LoadCurlHttpClient on the first
// request. Exports this one entry.
#include "net/CurlHttpClient.h"

extern "C" __attribute__((visibility("default"))) HttpClient* VarselMakeCurlHttpClient(
    long connectTimeoutMs, long totalTimeoutMs) {
    return new CurlHttpClient(connectTimeoutMs, totalTimeoutMs);
}
