#include "chat/ChatLog.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::string_view kBodyTag = "<body bgcolor=#f2f0f0>";

void InsertAfterHead(std::string& t, std::string_view capitalBase) {
    std::string link = "<link rel=stylesheet type=\"text/css\" href=\"";
    link += capitalBase;
    link += "i/main.css\">";
    const auto h = t.find("<HEAD>");
    t.insert(h == std::string::npos ? 0 : h + 6, link);
}

void ReplaceBody(std::string& t) {
    const auto b = t.find("<BODY>");
    if (b == std::string::npos)
        t.insert(0, kBodyTag);
    else
        t.replace(b, 6, kBodyTag);
}

// Removes, in place, every `c` that directly follows `prev` in the text as it becomes: with
// `withPrev` the `prev` goes too. Deleting such pairs until none is left has one result whatever
// the order (neither pair can overlap itself), so one pass with the kept text as a stack gives
// it. The kept text never outgrows the read part, so it is written over the same buffer.
void DropAfter(std::string& t, char prev, char c, bool withPrev) {
    char* d = t.data();
    const std::size_t n = t.size();
    std::size_t w = 0, r = 0;
    while (r < n) {
        const void* hit = std::memchr(d + r, c, n - r);
        const std::size_t p = hit ? std::size_t(static_cast<const char*>(hit) - d) : n;
        if (w != r)
            std::memmove(d + w, d + r, p - r);
        w += p - r;
        if (p == n)
            break;
        if (w > 0 && d[w - 1] == prev) {
            if (withPrev)
                --w;
        } else {
            d[w++] = c;
        }
        r = p + 1;
    }
    t.resize(w);
}

// Puts `base` after every double quote that stands before "i/", filling the text from its end.
void AbsoluteImages(std::string& t, std::string_view base) {
    constexpr std::string_view kRelative = "\"i/";
    std::size_t count = 0;
    for (auto p = t.find(kRelative); p != std::string::npos; p = t.find(kRelative, p + 1))
        ++count;
    if (count == 0 || base.empty())
        return;
    std::size_t r = t.size();
    t.resize(t.size() + count * base.size());
    char* d = t.data();
    std::size_t w = t.size();
    while (count > 0) {
        // The last relative path before r: its quote at q.
        const std::size_t q = std::string_view(d, r).rfind(kRelative);
        const std::size_t tail = r - (q + 1);
        w -= tail;
        std::memmove(d + w, d + q + 1, tail);
        w -= base.size();
        std::memcpy(d + w, base.data(), base.size());
        r = q + 1;
        --count;
    }
}

}  // namespace

std::string RewriteChatLog(std::string_view page, std::string_view capitalBase) {
    const auto script = page.find("<SCRIPT");
    if (script == std::string_view::npos)
        return std::string(page);
    // Room for the inserted tags and some image paths, so the steps work in one buffer.
    std::string t;
    t.reserve(page.size() + page.size() / 8 + 256);
    t = page;

    // 1: the script code before the first message.
    const auto font = t.find("<font");
    if (font != std::string::npos && font > script)
        t.erase(script, font - script);
    // 2, 3
    InsertAfterHead(t, capitalBase);
    ReplaceBody(t);
    // 4: every single quote.
    std::erase(t, '\'');
    // 5: the "+" joins of the script's strings.
    DropAfter(t, '+', '"', true);
    DropAfter(t, '"', '+', true);
    // 6: a "+" after ">" goes; so does the next, which then follows ">" again.
    DropAfter(t, '>', '+', false);
    // 7: the relative image paths.
    AbsoluteImages(t, capitalBase);
    // 8: the closing script, from four characters before "top.rld" through its "</SCRIPT>".
    const auto rld = t.find("top.rld");
    if (rld != std::string::npos) {
        const auto end = t.find("</SCRIPT>", rld);
        if (end != std::string::npos) {
            const auto from = rld >= 4 ? rld - 4 : 0;
            t.erase(from, end + 9 - from);
        }
    }
    return t;
}

std::string CrLfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    const std::size_t n = text.size();
    // The next CR and the next LF at or after `from`, each searched again only once passed.
    std::size_t cr = text.find('\r'), lf = text.find('\n');
    std::size_t start = 0;
    while (start < n) {
        if (cr != std::string_view::npos && cr < start)
            cr = text.find('\r', start);
        if (lf != std::string_view::npos && lf < start)
            lf = text.find('\n', start);
        const std::size_t brk = std::min(cr, lf);
        if (brk == std::string_view::npos) {
            out.append(text.substr(start));
            out += "\r\n";
            break;
        }
        out.append(text.substr(start, brk - start));
        out += "\r\n";
        start = brk + (text[brk] == '\r' && brk + 1 < n && text[brk + 1] == '\n' ? 2 : 1);
    }
    return out;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::string* error) {
    namespace fs = std::filesystem;
    const fs::path fresh = fs::path(file).concat(".new");
    auto fail = [&](int err, int fd) {
        if (fd >= 0)
            ::close(fd);
        std::error_code ec;
        fs::remove(fresh, ec);
        if (error)
            *error = std::strerror(err);
        return false;
    };
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Not ours to remove: whatever stands under that name (a directory) stays.
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC, fd);
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL)
        return fail(errno, fd);
    if (::close(fd) != 0)
        return fail(errno, -1);
    if (::rename(fresh.c_str(), file.c_str()) != 0)
        return fail(errno, -1);
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
