// GET for pages whose text the program reads itself. Implementations keep cookies for the run
// and give up after their time-outs.
#pragma once

#include "common/Cp1251Text.h"

#include <functional>
#include <stdexcept>
#include <string>

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The outcome of an asynchronous GET: the body, or the error text.
struct HttpReply {
    bool ok = false;
    cp1251::Text body;  // bytes as sent, normally Windows-1251
    std::string error;  // set when !ok
};
using HttpDone = std::function<void(const HttpReply&)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Blocking: returns the reply body; throws HttpError on any failure, a time-out or an error
    // status included. Never for the window's thread.
    virtual cp1251::Text Get(const cp1251::Text& url) = 0;
    // Fetches off the calling thread; `done` runs later on the window's thread, never inside this
    // call. Requests run side by side and each is answered when it ends, so a stalled host holds
    // up only its own requests; a caller that keeps several on the way and needs their answers
    // in the order it asked goes through an InOrderHttpClient of its own. Once the client is
    // destroyed no `done` runs any more; a caller whose object may go first checks it is still
    // alive in `done`.
    virtual void GetAsync(const cp1251::Text& url, HttpDone done) = 0;
};
