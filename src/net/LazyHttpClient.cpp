#include "net/LazyHttpClient.h"

#include <dlfcn.h>

#include <exception>

LazyHttpClient::LazyHttpClient(Factory make, Deliver deliver)
    : m_make(std::move(make)), m_deliver(std::move(deliver)) {}

// A failure still on its way is not delivered: its token goes with the client.
LazyHttpClient::~LazyHttpClient() = default;

cp1251::Text LazyHttpClient::Get(const cp1251::Text& url) {
    return Client().Get(url);
}

void LazyHttpClient::GetAsync(const cp1251::Text& url, HttpDone done) {
    HttpClient* client = nullptr;
    std::string error;
    try {
        client = &Client();
    } catch (const HttpError& e) {
        error = e.what();
    }
    if (client != nullptr) {
        client->GetAsync(url, std::move(done));
        return;
    }
    // Never inside this call, as the real client's answers.
    m_deliver([alive = std::weak_ptr<const bool>(m_alive), done = std::move(done), error] {
        if (alive.lock())
            done(HttpReply{false, {}, error});
    });
}

HttpClient& LazyHttpClient::Client() {
    const std::lock_guard lock(m_mutex);
    if (!m_client) {
        try {
            m_client = m_make();
        } catch (const HttpError&) {
            throw;
        } catch (const std::exception& e) {
            throw HttpError(e.what());
        }
        if (!m_client)
            throw HttpError("no HTTP client");
    }
    return *m_client;
}

std::unique_ptr<HttpClient> LoadCurlHttpClient(const std::filesystem::path& dir,
                                               const CurlModuleOptions& options) {
    using MakeFn = HttpClient* (*)(const CurlModuleOptions*);
    const std::string path = (dir / "libvarsel_curl.so").string();
    // Never closed: the client's code must stay while the client lives, and curl's global state
    // is set up once per process.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        throw HttpError("HTTP client module: " + std::string(why != nullptr ? why : path));
    }
    auto make = reinterpret_cast<MakeFn>(dlsym(module, "VarselMakeCurlHttpClient"));
    if (make == nullptr)
        throw HttpError("HTTP client module: no VarselMakeCurlHttpClient in " + path);
    return std::unique_ptr<HttpClient>(make(&options));
}
