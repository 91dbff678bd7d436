#pragma once

#include <string>
#include <string_view>

// Links that came from the server, on their way to the desktop's URL opener. Only https links
// with a host and store links (itms-apps:, itms:) may reach it; anything else (file:, javascript:,
// a shell's idea of a command, other apps' schemes) is dropped, so the server cannot make the
// desktop open whatever it likes.
class ServerLink {
public:
    static bool isOpenable(std::string_view url);
    // Hands the link to the application's opener when it is openable; false when it was dropped.
    static bool open(const std::string& url);
};
