#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/UrlConnection.h"
#include "services/AsyncDataLoaderDelegate.h"

// One signed call to the endpoint. Make it with std::make_shared, set its delegate, then start it
// with initwithData_withMethod; the caller need keep no reference: the running connection keeps
// the request, and the request its delegate, until the outcome is delivered.
class ZovuruAsyncData : public platform::UrlConnectionDelegate,
                        public std::enable_shared_from_this<ZovuruAsyncData> {
public:
    static constexpr const char* kBoundary = "---------------------------33289240263283715353960015172";
    static constexpr double kTimeout = 120.0;
    // Whole seconds a call may take, however slowly its reply trickles in. Someone waits on most
    // calls (the first launch's catalogue behind a waiting screen, a category behind a spinner):
    // far more than a small reply needs on a poor mobile link, and still a wait a person sits out
    // before being offered to try again.
    static constexpr double kDeadline = 30.0;
    // Replies are JSON records; parsed, they take several times their size, so a reply past this
    // could not be held within the app's memory anyway.
    static constexpr std::size_t kMaxBodyBytes = 4u << 20;

    ZovuruAsyncData() = default;
    ~ZovuruAsyncData() override;
    ZovuruAsyncData(const ZovuruAsyncData&) = delete;
    ZovuruAsyncData& operator=(const ZovuruAsyncData&) = delete;

    void setDelegate(std::shared_ptr<AsyncDataLoaderDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<AsyncDataLoaderDelegate>& delegate() const { return delegate_; }
    const std::shared_ptr<platform::UrlConnection>& connection() const { return connection_; }

    // Builds the signed request for `method` with `data` as its parameters and starts it.
    // Only the first call on an object starts anything.
    void initwithData_withMethod(const json& data, const std::string& method);

    // Checks the collected reply (nullopt: no 200 response) and tells the delegate.
    void jsonDataParser(const std::optional<std::string>& data);
    // A copy with every top-level null replaced by an empty list.
    static json replaceNullObject(const json& dictionary);

    // The per-install user id, kept in the keychain item named after the bundle identifier.
    static std::string getUserId();
    static std::string generateUniqUserId();
    static std::string getRandomNumber(int count);
    static std::string getUniqueTimeInterval();

    // -- the pieces of a request (also used by tests and benchmarks) --
    // The device and app description; a missing value ends it.
    static json userData();
    // {"data": {"user_data": ..., "app_data": ...}} as pretty-printed UTF-8 text.
    static std::string jsonText(const json& userData, const json& appData);
    static std::string multipartBody(const std::string& jsonText, const std::string& method, const std::string& token);
    // The value for returnResult, or nullopt when the reply is a failure.
    static std::optional<json> checkedReplyData(const std::optional<std::string>& body);

    // -- connection callbacks --
    void didReceiveResponse(int statusCode) override;
    void didFinishLoading(std::string body) override;
    void didFail(const platform::UrlError& error) override;

private:
    void finish(std::optional<std::string> body);

    std::shared_ptr<platform::UrlConnection> connection_;
    int status_ = 0;
    std::shared_ptr<AsyncDataLoaderDelegate> delegate_;
    std::string method_;
    bool started_ = false;
    bool ended_ = false;
};
