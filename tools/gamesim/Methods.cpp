/*
 * Derives the one verb a script accepts from its name and parameters, then compares it with the
 * request's method. CheckMethod tests in order the method itself, the verb, and, for a post, the
 * content type; the first failure is the verdict.
 */
#include "Methods.h"

#include <cctype>

namespace gamesim {

namespace {

enum class Verb { Get, Post, Either };

// Compares without regard to case and accepts what follows only after ";" or a blank:
// "...urlencoded; charset=utf-8" passes, "...urlencodedx" does not.
bool IsFormType(std::string_view contentType) {
    constexpr std::string_view kForm = "application/x-www-form-urlencoded";
    if (contentType.size() < kForm.size())
        return false;
    for (std::size_t i = 0; i < kForm.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(contentType[i])) != kForm[i])
            return false;
    const std::string_view rest = contentType.substr(kForm.size());
    return rest.empty() || rest.front() == ';' || rest.front() == ' ';
}

// What the request asks of the script decides the verb, as the game's forms and links have it.
Verb Required(std::string_view script, const Params& p) {
    if (script == "enter.pl")
        return p.Has("ticket") ? Verb::Get : Verb::Post;
    if (script == "city.pl" || script == "main.pl")
        return p.Has("setch") ? Verb::Post : Verb::Either;  // the building's doors are forms
    if (script == "battle.pl")
        return p.Has("battle") ? Verb::Post : Verb::Either;
    if (script == "zayavka.pl")
        return p.Has("level") ? Verb::Post : Verb::Either;
    // Scripts not named above, such as ch.pl and inf.pl, are fetched, so their parameters come in
    // the query.
    return Verb::Get;
}

}  // namespace

MethodVerdict CheckMethod(std::string_view script, std::string_view method,
                          std::string_view contentType, const Params& params) {
    const bool post = method == "POST";
    if (!post && method != "GET" && method != "HEAD")
        return {405, "method", "GET, POST"};
    // HEAD is treated as GET from here on.
    const Verb verb = Required(script, params);
    if (post && verb == Verb::Get)
        return {405, "post to a page that is only fetched", "GET"};
    if (!post && verb == Verb::Post)
        return {405, "form action sent as " + std::string(method), "POST"};
    if (post && !IsFormType(contentType))
        return {415, "post without the form content type", {}};
    return {};
}

}  // namespace gamesim
