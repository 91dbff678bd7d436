/*
 * Writes and reads a request body with exactly three multipart/form-data parts under the constant
 * boundary: "data", "method" and "token", in that order. build joins, for each part, its head, its
 * value and a CRLF, then adds the closing line. parse walks the same layout with readPart and
 * hands each call the head of the part that follows, so each value ends at the CRLF before that
 * head. Hence parse(contentType(), build(d, m, t)) gives back d, m and t, unless a value itself
 * contains "\r\n" followed by the next delimiter, where the first match cuts it short.
 */
#include "tools/endpoint-server/RequestForm.h"

namespace endpoint {
namespace {

std::string partHead(std::string_view name) {
    std::string head = "--";
    head += RequestForm::kBoundary;
    head += "\r\nContent-Disposition: form-data; name=\"";
    head += name;
    head += "\"\r\n\r\n";
    return head;
}

std::string closing() {
    std::string line = "--";
    line += RequestForm::kBoundary;
    line += "--\r\n";
    return line;
}

// Reads one part starting at pos: its head, then its value up to the CRLF that precedes the next
// delimiter line ("next" is the head of the following part, or the closing line).
bool readPart(std::string_view body, size_t& pos, std::string_view name, const std::string& next,
              std::string& value) {
    const std::string head = partHead(name);
    // The head must start exactly at pos, so a part with another name, extra headers or another
    // order fails here.
    if (body.substr(pos, head.size()) != head) return false;
    pos += head.size();
    const std::string end = "\r\n" + next;
    const size_t found = body.find(end, pos);
    if (found == std::string_view::npos) return false;
    value.assign(body.substr(pos, found - pos));
    // Only the CRLF is skipped, so pos lands on the next delimiter, where the following readPart
    // or the closing check expects it.
    pos = found + 2;
    return true;
}

}  // namespace

std::string RequestForm::contentType() {
    return "multipart/form-data; boundary=" + std::string(kBoundary);
}

std::optional<RequestForm> RequestForm::parse(std::string_view contentType, std::string_view body) {
    // The whole header string is compared, so another boundary, parameter spelling, quoting or
    // case is refused.
    if (contentType != RequestForm::contentType()) return std::nullopt;
    RequestForm form;
    size_t pos = 0;
    if (!readPart(body, pos, "data", partHead("method"), form.data)) return std::nullopt;
    if (!readPart(body, pos, "method", partHead("token"), form.method)) return std::nullopt;
    if (!readPart(body, pos, "token", closing(), form.token)) return std::nullopt;
    // Nothing may follow the closing line, not even an extra CRLF.
    if (body.substr(pos) != closing()) return std::nullopt;
    return form;
}

std::string RequestForm::build(std::string_view data, std::string_view method, std::string_view token) {
    std::string body = partHead("data");
    body += data;
    body += "\r\n";
    body += partHead("method");
    body += method;
    body += "\r\n";
    body += partHead("token");
    body += token;
    body += "\r\n";
    body += closing();
    return body;
}

}  // namespace endpoint
