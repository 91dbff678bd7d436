/*
 * Builds and sends one signed POST to the settings endpoint and hands the checked reply to a
 * delegate. The caller creates the object with make_shared, sets a delegate and calls
 * initwithData_withMethod. That call sends a multipart body made of the JSON text, the method name
 * and a token. The token is the hash of exactly that JSON text under the endpoint key. The
 * connection callbacks lead to finish. finish runs once, drops the connection and passes the body
 * to jsonDataParser, which calls returnResult or requestFailed. The device description carries a
 * per-install id kept in the keychain.
 */
#include "services/ZovuruAsyncData.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/RandomSource.h"
#include "platform/foundation/Screen.h"
#include "services/EndpointSettings.h"
#include "services/util/HashSHA256.h"
#include "services/util/Keychain.h"
#include "services/util/UIDeviceHardware.h"
#include "services/util/internetConnectionStatus.h"

namespace {

// Both tables are indexed by next() modulo their length: 52 for the letters and 10 for the digits.
constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kDigits = "0123456789";

// A text or a number; a value of another kind (a list, a dictionary) counts as missing.
std::optional<json> setting(const char* key)
{
    json v = platform::Bundle::main().infoValue(key);
    if (!v.is_string() && !v.is_number())
        return std::nullopt;
    return v;
}

std::string pixels(double points, double scale) { return std::to_string(static_cast<long long>(points * scale)); }

}  // namespace

ZovuruAsyncData::~ZovuruAsyncData()
{
    // A request destroyed while its connection still runs cancels it, so no callback reaches a
    // dead object.
    if (connection_ && connection_->isRunning())
        connection_->cancel();
}

// ---- building and starting ----

json ZovuruAsyncData::userData()
{
    const auto& device = platform::Device::current();
    const platform::Rect bounds = platform::Screen::bounds();
    const double scale = platform::Screen::scale();

    // In this order: the first missing value ends the record.
    const std::pair<const char*, std::optional<json>> fields[] = {
        {"device_name", device.deviceName},
        {"devicemodel", device.model},
        {"device_resolution", pixels(bounds.width(), scale) + "x" + pixels(bounds.height(), scale)},
        {"device_os_version", device.systemName + "-" + device.systemVersion},
        {"platform", "%[ios]%"},
        {"current_datetime", platform::Dates::localeShortDateFullTime(platform::Dates::now())},
        {"app_name", setting("CFBundleName")},
        {"app_version", setting("CFBundleShortVersionString")},
        {"app_identifier", setting("CFBundleIdentifier")},
        {"network", internetConnectionStatus()},
        {"deviceGeneration", UIDeviceHardware::platformString()},
        {"user_id", getUserId()},
        {"app_id", setting("APP id")},
        {"company_id", setting("Company id")},
    };
    json record = json::object();
    // All the initializers above run before this loop, so getUserId runs, and may write the
    // keychain, even when an earlier missing setting cuts the record short.
    for (const auto& [key, value] : fields) {
        if (!value)
            break;
        record[key] = *value;
    }
    return record;
}

std::string ZovuruAsyncData::jsonText(const json& userData, const json& appData)
{
    json wrapped = json::object();
    wrapped["data"] = json::object({{"user_data", userData}, {"app_data", appData}});
    return platform::JsonValue::dump(wrapped, 2);
}

std::string ZovuruAsyncData::multipartBody(const std::string& jsonText, const std::string& method,
                                           const std::string& token)
{
    // Three parts, each opened by "--" plus the boundary, then a closing line with a trailing
    // "--". The reserve covers the three values plus the fixed header text of the parts.
    const std::string delimiter = std::string("--") + kBoundary + "\r\n";
    std::string body;
    body.reserve(jsonText.size() + method.size() + token.size() + 4 * delimiter.size() + 160);
    auto part = [&](const char* name, const std::string& value) {
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"";
        body += name;
        body += "\"\r\n\r\n";
        body += value;
        body += "\r\n";
    };
    part("data", jsonText);
    part("method", method);
    part("token", token);
    body += std::string("--") + kBoundary + "--\r\n";
    return body;
}

void ZovuruAsyncData::initwithData_withMethod(const json& data, const std::string& method)
{
    // A second call on the same object does nothing, so each object sends at most one request.
    if (started_)
        return;
    started_ = true;
    method_ = method;

    const json appData = data.is_null() ? json::object() : data;
    const std::string text = jsonText(userData(), appData);

    platform::UrlRequest request;
    request.url = EndpointSettings::url();
    request.method = "POST";
    request.timeout = kTimeout;
    request.deadline = kDeadline;
    request.maxBodyBytes = kMaxBodyBytes;
    request.cachePolicy = platform::UrlRequest::CachePolicy::Default;
    request.headers = {
        {"Content-Type", std::string("multipart/form-data; boundary=") + kBoundary},
        {"User-Agent", "ZovuruApplication"},
    };
    // The token hashes the same text string that goes into the "data" part. The text is built once
    // so the signed bytes and the sent bytes match.
    request.body = multipartBody(text, method, HashSHA256::hashWithData_withKey(text, EndpointSettings::key()));
    // shared_from_this requires that the object is already owned by a shared_ptr. The connection
    // holds that pointer until it finishes.
    connection_ = platform::UrlConnection::start(request, shared_from_this());
}

// ---- receiving ----

void ZovuruAsyncData::didReceiveResponse(int statusCode) { status_ = statusCode; }

void ZovuruAsyncData::didFinishLoading(std::string body)
{
    // status_ stays 0 when no response arrived. Any status other than 200 is delivered as a
    // failure, whatever the body holds.
    finish(status_ == 200 ? std::optional<std::string>(std::move(body)) : std::nullopt);
}

void ZovuruAsyncData::didFail(const platform::UrlError& /*error*/) { finish(std::nullopt); }

void ZovuruAsyncData::finish(std::optional<std::string> body)
{
    if (ended_)
        return;
    // ended_ makes finish deliver only one outcome, even if a failure and a completion both
    // arrive.
    ended_ = true;
    // Keep this object alive through the delegate call, whoever drops it meanwhile.
    auto self = shared_from_this();
    // Releasing the connection breaks the link between the connection and the request before the
    // delegate runs.
    connection_.reset();
    jsonDataParser(body);
}

json ZovuruAsyncData::replaceNullObject(const json& dictionary)
{
    json copy = dictionary;
    if (!copy.is_object())
        return copy;
    for (auto& [key, value] : copy.items())
        if (value.is_null())
            value = json::array();
    return copy;
}

std::optional<json> ZovuruAsyncData::checkedReplyData(const std::optional<std::string>& body)
{
    if (!body || body->empty() || !platform::JsonValue::nestedWithin(*body))
        return std::nullopt;
    // With exceptions off, a parse error gives a discarded value, which is not an object and so
    // fails the check below.
    json parsed = json::parse(*body, nullptr, false);
    if (!parsed.is_object())  // also what a parse error gives
        return std::nullopt;
    // The parsed value is ours alone: replace its top-level nulls in place rather than on a copy.
    json& reply = parsed;
    for (auto& [key, value] : reply.items())
        if (value.is_null())
            value = json::array();

    // A status that is neither a number nor text (null, a list, a dictionary) is a failure.
    auto status = reply.find("status");
    if (status == reply.end() || !(status->is_number() || status->is_string() || status->is_boolean()))
        return std::nullopt;
    if (platform::JsonValue::integerValue(*status) != 200)
        return std::nullopt;

    // Examples: {"status":"200"} gives a JSON null result. {"status":200,"data":null} fails,
    // because the null became an empty list above. {"status":200,"data":{...}} gives that
    // dictionary.
    auto data = reply.find("data");
    if (data == reply.end())
        return json(nullptr);
    if (data->is_array() && data->empty())
        return std::nullopt;
    return std::move(*data);
}

void ZovuruAsyncData::jsonDataParser(const std::optional<std::string>& data)
{
    std::optional<json> result = checkedReplyData(data);
    // The local copy keeps the delegate alive for the call even if it is replaced meanwhile.
    auto delegate = delegate_;
    if (!delegate)
        return;
    if (result)
        delegate->returnResult(*result);
    else
        delegate->requestFailed(method_);
}

// ---- the per-install user id ----

std::string ZovuruAsyncData::getUserId()
{
    const std::string name = platform::Bundle::main().infoString("CFBundleIdentifier");
    json stored = Keychain::load(name);
    // A stored value that is not text counts as absent. A new id then overwrites it.
    if (stored.is_string())
        return stored.get<std::string>();
    std::string id = generateUniqUserId();
    Keychain::save_data(name, id);
    return id;
}

std::string ZovuruAsyncData::generateUniqUserId()
{
    std::string letters;
    for (int i = 0; i < 10; ++i)
        letters.push_back(kLetters[platform::RandomSource::current().next() % 52]);
    // The result has the form ten letters, a dash, ten digits, a dash, then six characters from
    // the clock.
    return letters + "-" + getRandomNumber(10) + "-" + getUniqueTimeInterval();
}

std::string ZovuruAsyncData::getRandomNumber(int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits.push_back(kDigits[platform::RandomSource::current().next() % 10]);
    return digits;
}

std::string ZovuruAsyncData::getUniqueTimeInterval()
{
    char text[64];
    // "%f" always prints six decimals, so the last six characters are the fractional digits of
    // now(). A shorter output is kept whole.
    int n = std::snprintf(text, sizeof text, "%f", platform::Dates::now());
    if (n < 6)
        return std::string(text, n > 0 ? std::size_t(n) : 0);
    return std::string(text + n - 6, 6);
}
