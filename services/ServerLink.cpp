/*
 * Checks server links before they reach the application's opener: their length, the bytes they
 * contain, their scheme and, for https, a non-empty host.
 */
#include "services/ServerLink.h"

#include <cctype>

#include "platform/ui/Application.h"

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool ServerLink::isOpenable(std::string_view url)
{
    // Links longer than 2048 bytes, and any containing a space, control byte or DEL, are refused.
    if (url.empty() || url.size() > 2048)
        return false;
    for (char c : url) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string scheme = lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "itms-apps" || scheme == "itms")
        return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    if (scheme != "https" || rest.substr(0, 2) != "//")
        return false;
    std::string_view authority = rest.substr(2);
    // The authority ends at the first path, query or fragment mark, and user info up to the last
    // '@' is dropped.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        host = host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return !host.empty();
}

bool ServerLink::open(const std::string& url)
{
    if (!isOpenable(url))
        return false;
    return platform::Application::shared().openURL(url);
}
