// Blocking GET for pages whose text is needed at once. Implementations keep cookies for the run
// and give up after their time-outs.
#pragma once

#include <stdexcept>
#include <string>

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Returns the reply body (bytes as sent, normally Windows-1251); throws HttpError on any
    // failure, a time-out or an error status included.
    virtual std::string Get(const std::string& url) = 0;
};
