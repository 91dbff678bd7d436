#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace endpoint {

// The three fields of a request body, read strictly: the fixed boundary, the parts "data",
// "method" and "token" in that order, no headers besides Content-Disposition, and the closing line.
// Anything else is not a request of the app and is refused.
class RequestForm {
public:
    static constexpr std::string_view kBoundary = "---------------------------33289240263283715353960015172";

    static std::optional<RequestForm> parse(std::string_view contentType, std::string_view body);

    // Builds a body the way the app does; tests use it to sign their own requests.
    static std::string build(std::string_view data, std::string_view method, std::string_view token);
    static std::string contentType();

    std::string data;
    std::string method;
    std::string token;
};

}  // namespace endpoint
