/*
 * Tests the server request, a multipart POST with three parts. The data part holds pretty-printed
 * JSON with the caller's parameters as app_data and fourteen device and app fields as user_data.
 * The token is a hash of exactly that text under a key that never appears in the body. Replies
 * count only with status 200 and data that is non-empty or absent. The tests expect each call to
 * end in exactly one report to its delegate, delivered later on the main loop. A running call
 * keeps itself and its delegate alive until that report, so callers can drop their references
 * right after starting it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <functional>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Screen.h"
#include "services/ZovuruAsyncData.h"
#include "services/util/HashSHA256.h"
#include "tests/services/EndpointFixture.h"

using platform::UrlError;

namespace {

class ZovuruAsyncDataTest : public EndpointFixture {
protected:
    // Starts a call the way every caller does, keeping no reference to the request.
    std::shared_ptr<RecordingDelegate> send(const std::string& method, const json& params = json::object())
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto request = std::make_shared<ZovuruAsyncData>();
        request->setDelegate(delegate);
        request->initwithData_withMethod(params, method);
        // Both shared pointers are dropped on return except the delegate handed back, so only the
        // running call keeps the request alive.
        return delegate;
    }

    // The value of one form field of a multipart body.
    static std::string field(const std::string& body, const std::string& name)
    {
        std::string head = "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        auto start = body.find(head);
        if (start == std::string::npos)
            return {};
        start += head.size();
        // If no boundary follows, find returns npos and substr takes the rest of the body.
        return body.substr(start, body.find("\r\n--", start) - start);
    }
};

}  // namespace

TEST(ZovuruAsyncDataBodyTest, BodyIsExactlyTheThreePartsAndTheClosingLine)
{
    json userData = {{"device_name", "Ann's iPhone"}, {"platform", "%[ios]%"}};
    json appData = {{"id", "19"}};
    std::string text = ZovuruAsyncData::jsonText(userData, appData);
    std::string token = HashSHA256::hashWithData_withKey(text, "3F2A9C1E-7B4D-4E8A-9C21-5D6F7A8B9C0D");
    EXPECT_EQ(token, "HSmraGmcyxYJPmtYZl4Uyk5Fd5UdTPusGa/lO9LxlmA=");

    // The body is compared byte for byte, which fixes the key order (app_data before user_data,
    // keys sorted), the two-space indentation and the CRLF line ends.
    const std::string expected =
        "-----------------------------33289240263283715353960015172\r\n"
        "Content-Disposition: form-data; name=\"data\"\r\n\r\n"
        "{\n"
        "  \"data\": {\n"
        "    \"app_data\": {\n"
        "      \"id\": \"19\"\n"
        "    },\n"
        "    \"user_data\": {\n"
        "      \"device_name\": \"Ann's iPhone\",\n"
        "      \"platform\": \"%[ios]%\"\n"
        "    }\n"
        "  }\n"
        "}\r\n"
        "-----------------------------33289240263283715353960015172\r\n"
        "Content-Disposition: form-data; name=\"method\"\r\n\r\n"
        "gethdCategories\r\n"
        "-----------------------------33289240263283715353960015172\r\n"
        "Content-Disposition: form-data; name=\"token\"\r\n\r\n"
        "HSmraGmcyxYJPmtYZl4Uyk5Fd5UdTPusGa/lO9LxlmA=\r\n"
        "-----------------------------33289240263283715353960015172--\r\n";
    EXPECT_EQ(ZovuruAsyncData::multipartBody(text, "gethdCategories", token), expected);
}

TEST_F(ZovuruAsyncDataTest, RequestIsASignedMultipartPostToTheConfiguredEndpoint)
{
    // The returned delegate is dropped; only the recorded request is checked.
    send("getAppSettings");
    ASSERT_EQ(fake->count(), 1u);
    const auto& request = fake->request(0);
    EXPECT_EQ(request.url, kUrl);
    EXPECT_EQ(request.method, "POST");
    // The request timeout and the deadline are separate values, and each is checked.
    EXPECT_EQ(request.timeout, 120.0);
    EXPECT_EQ(request.deadline, 30.0);
    EXPECT_EQ(request.cachePolicy, platform::UrlRequest::CachePolicy::Default);
    using Header = std::pair<std::string, std::string>;
    EXPECT_EQ(request.headers,
              (std::vector<Header>{
                  {"Content-Type", "multipart/form-data; boundary=---------------------------33289240263283715353960015172"},
                  {"User-Agent", "ZovuruApplication"}}));

    // The token signs exactly the bytes of the data part, and no parameters give an empty object.
    std::string text = field(request.body, "data");
    EXPECT_EQ(field(request.body, "method"), "getAppSettings");
    std::string token = field(request.body, "token");
    // 44 characters is the base64 length of a 32-byte SHA-256 digest.
    EXPECT_EQ(token.size(), 44u);
    EXPECT_EQ(token, HashSHA256::hashWithData_withKey(text, kKey));
    json sent = json::parse(text);
    EXPECT_EQ(sent["data"]["app_data"], json::object());
    // Index 1 means the line right after the opening brace starts with two spaces and the data
    // key.
    EXPECT_EQ(text.find("\n  \"data\": {"), 1u);  // pretty-printed
    // The signing key must never be sent.
    EXPECT_EQ(request.body.find(kKey), std::string::npos);

    const json& user = sent["data"]["user_data"];
    EXPECT_EQ(user.size(), 14u);
    EXPECT_EQ(user["device_name"], "iPhone");
    EXPECT_EQ(user["devicemodel"], "iPhone");
    EXPECT_EQ(user["device_resolution"], "640x1136");
    EXPECT_EQ(user["device_os_version"], "iOS-8.1");
    EXPECT_EQ(user["platform"], "%[ios]%");
    // Built from the fixture clock, so the expected text is fixed.
    EXPECT_EQ(user["current_datetime"], platform::Dates::localeShortDateFullTime(clock().now()));
    EXPECT_EQ(user["app_name"], "HDWallpapers");
    EXPECT_EQ(user["app_version"], "1.0");
    EXPECT_EQ(user["app_identifier"], "org.example.hdwallpapers");
    EXPECT_EQ(user["network"], "WiFi");
    EXPECT_EQ(user["deviceGeneration"], "iPhone 5 (GSM+CDMA)");
    EXPECT_EQ(user["user_id"], ZovuruAsyncData::getUserId());
    EXPECT_EQ(user["app_id"], "1000000001");
    EXPECT_EQ(user["company_id"], "7");

    // Parameters go in unchanged; null ones as an empty object.
    json params = {{"id", "12"}, {"resolution", "640x1136"}, {"group_id", "19"}};
    send("getSingleCategoryImages", params);
    EXPECT_EQ(json::parse(field(fake->request(1).body, "data"))["data"]["app_data"], params);
    // A null parameter value is sent as an empty object, the same as no parameters.
    send("getMorsApps", nullptr);
    EXPECT_EQ(json::parse(field(fake->request(2).body, "data"))["data"]["app_data"], json::object());
}

TEST_F(ZovuruAsyncDataTest, UserDataEndsAtTheFirstMissingValue)
{
    const struct {
        const char* missing;
        std::size_t kept;
    } cases[] = {
        {"CFBundleName", 6},
        {"CFBundleShortVersionString", 7},
        {"CFBundleIdentifier", 8},
        {"APP id", 12},
        {"Company id", 13},
    };
    // The fixed field order. Fields after the first missing one are left out, so a missing
    // CFBundleName, at index 6, keeps only the six fields before it.
    const char* order[] = {"device_name", "devicemodel", "device_resolution", "device_os_version", "platform",
                           "current_datetime", "app_name", "app_version", "app_identifier", "network",
                           "deviceGeneration", "user_id", "app_id", "company_id"};
    // A value of the wrong kind counts as missing.
    for (const json& missing : {json(nullptr), json::object({{"a", "b"}}), json::array({"1"}), json(true)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.missing) + " = " + missing.dump());
            json saved = platform::Bundle::main().infoValue(c.missing);
            platform::Bundle::main().setInfoValue(c.missing, missing);
            json user = ZovuruAsyncData::userData();
            // The original value is restored right away, so the next case starts with every value
            // present.
            platform::Bundle::main().setInfoValue(c.missing, saved);
            EXPECT_EQ(user.size(), c.kept);
            for (std::size_t i = 0; i < std::size(order); ++i)
                EXPECT_EQ(user.contains(order[i]), i < c.kept) << order[i];
        }
    }
}

TEST_F(ZovuruAsyncDataTest, ResolutionIsScreenPixelsAndNetworkAndModelFollowTheDevice)
{
    platform::Device::select("phone-5.5");
    // Resolution is the pixel size of the selected profile's screen.
    EXPECT_EQ(ZovuruAsyncData::userData()["device_resolution"], "1242x2208");
    platform::Device::select("tablet");
    // Reachable over WWAN is reported as Carrier instead of WiFi.
    platform::Reachability::injectFlags(platform::Reachability::kReachable | platform::Reachability::kIsWWAN |
                                        platform::Reachability::kTransientConnection);
    json user = ZovuruAsyncData::userData();
    EXPECT_EQ(user["device_resolution"], "1536x2048");
    EXPECT_EQ(user["devicemodel"], "iPad");
    EXPECT_EQ(user["deviceGeneration"], "iPad 4 (WiFi)");
    EXPECT_EQ(user["network"], "Carrier");

    auto odd = platform::Device::current();
    // Fractional point sizes with no reported scale are truncated, so 320.5 by 480.75 gives
    // 320x480, not 481.
    odd.screenSize = {320.5, 480.75};
    odd.reportsScale = false;
    platform::Device::setCurrent(odd);
    EXPECT_EQ(ZovuruAsyncData::userData()["device_resolution"], "320x480");
}

// Status passes as the number 200, as 200.0 or as the text 200. Any other status, a missing
// status, a top-level non-object and unparsable text all fail. Null data or an empty list fails,
// while an empty object, a missing data key and nested nulls pass.
TEST(ZovuruAsyncDataReplyTest, OnlyStatus200WithNonEmptyDataOrNoDataReachesTheDelegate)
{
    const struct {
        std::optional<std::string> body;
        std::optional<json> data;  // nullopt: a failure
    } cases[] = {
        {R"({"status":200,"data":[{"id":"1"}]})", json::array({{{"id", "1"}}})},
        {R"({"status":"200","data":{"a":"b"}})", json{{"a", "b"}}},
        {R"({"status":200.0,"data":"text"})", json("text")},
        {R"({"status":200,"data":{}})", json::object()},
        {R"({"status":200})", json(nullptr)},  // returnResult with nothing
        {R"({"status":200,"data":[null],"x":null})", json::array({nullptr})},  // only top-level nulls change
        {R"({"status":200,"data":{"k":null}})", json{{"k", nullptr}}},
        {R"({"status":200,"data":null})", std::nullopt},
        {R"({"status":200,"data":[]})", std::nullopt},
        {R"({"status":201,"data":[1]})", std::nullopt},
        {R"({"status":"ok","data":[1]})", std::nullopt},
        {R"({"status":null,"data":[1]})", std::nullopt},
        {R"({"status":[200],"data":[1]})", std::nullopt},
        {R"({"status":{"code":200},"data":[1]})", std::nullopt},
        {R"({"status":true,"data":[1]})", std::nullopt},
        {R"({"data":[1]})", std::nullopt},
        {R"([{"status":200,"data":[1]}])", std::nullopt},
        {R"("200")", std::nullopt},
        {R"({"status":200,"data":[1)", std::nullopt},  // cut short
        {"<html>Server error</html>", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        // Nesting deep enough to overflow a later copy is refused; ordinary depth and brackets
        // inside texts are not.
        {R"({"status":200,"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}", std::nullopt},
        {R"({"status":200,"data":)" + std::string(20, '[') + std::string(20, ']') + "}",
         json::parse(std::string(20, '[') + std::string(20, ']'))},
        {R"({"status":200,"data":{"t":")" + std::string(500, '[') + R"(\"{"}})",
         json{{"t", std::string(500, '[') + "\"{"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.value_or("(no body)"));
        // checkedReplyData gives the data, null when the reply has no data key, or nullopt for any
        // failure.
        EXPECT_EQ(ZovuruAsyncData::checkedReplyData(c.body), c.data);
    }
}

TEST_F(ZovuruAsyncDataTest, EachCallEndsInExactlyOneReportOnTheMainLoop)
{
    const std::string good = R"({"status":200,"data":[{"id":"1"}]})";
    const struct {
        const char* what;
        std::function<void(testing_support::FakeUrlLoader&)> script;
        bool succeeds;
    } cases[] = {
        {"200 with data", [&](auto& f) { f.respond(0, 200, good, 5); }, true},
        {"500 with a valid body", [&](auto& f) { f.respond(0, 500, good); }, false},
        {"404 empty", [](auto& f) { f.respond(0, 404); }, false},
        {"200 empty body", [](auto& f) { f.respond(0, 200); }, false},
        {"top-level list", [](auto& f) { f.respond(0, 200, R"([{"status":200}])"); }, false},
        {"fails before a response", [](auto& f) { f.fail(0, UrlError::Code::CannotConnect); }, false},
        {"times out half-way",
         [&](auto& f) {
             // Headers and ten bytes arrive before the timeout, and the half-read body must not be
             // reported as data.
             f.sendResponse(0, 200);
             f.sendData(0, good.substr(0, 10));
             f.fail(0, UrlError::Code::Timeout);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake loader for each case, so each call is request 0 of its own loader.
        auto fakeLoader = testing_support::FakeUrlLoader::install();
        auto delegate = send("gethdCategories", {{"id", "19"}});
        c.script(*fakeLoader);
        EXPECT_TRUE(delegate->results.empty() && delegate->failures.empty());  // never synchronous
        runUntilIdle();
        if (c.succeeds) {
            ASSERT_EQ(delegate->results.size(), 1u);
            // The delegate receives only the data member, not the whole reply.
            EXPECT_EQ(delegate->results[0], json::parse(good)["data"]);
            EXPECT_TRUE(delegate->failures.empty());
        } else {
            EXPECT_TRUE(delegate->results.empty());
            // A failure is reported with the method name.
            EXPECT_EQ(delegate->failures, std::vector<std::string>{"gethdCategories"});
        }
    }
}

TEST_F(ZovuruAsyncDataTest, TheRunningCallKeepsRequestAndDelegateAliveUntilItsReport)
{
    std::weak_ptr<RecordingDelegate> weakDelegate;
    std::weak_ptr<ZovuruAsyncData> weakRequest;
    std::vector<json> seen;
    {
        // Records through a pointer into the test's vector, so the result stays visible after the
        // delegate is gone.
        struct Keeper : RecordingDelegate {
            std::vector<json>* out = nullptr;
            void returnResult(const json& data) override { out->push_back(data); }
        };
        auto delegate = std::make_shared<Keeper>();
        delegate->out = &seen;
        auto request = std::make_shared<ZovuruAsyncData>();
        request->setDelegate(delegate);
        request->initwithData_withMethod(json::object(), "getMorsApps");
        weakDelegate = delegate;
        weakRequest = request;
    }
    runUntilIdle();
    // The test holds no strong reference any more, so the pending call is what keeps both alive.
    EXPECT_FALSE(weakDelegate.expired());
    EXPECT_FALSE(weakRequest.expired());
    fake->respond(0, 200, R"({"status":200,"data":{"k":"v"}})");
    runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (json{{"k", "v"}}));
    // After the report both are released, so nothing keeps them beyond the one call.
    EXPECT_TRUE(weakRequest.expired());
    EXPECT_TRUE(weakDelegate.expired());
}

TEST_F(ZovuruAsyncDataTest, ARequestWithoutADelegateStillRunsAndEndsQuietly)
{
    auto request = std::make_shared<ZovuruAsyncData>();
    std::weak_ptr<ZovuruAsyncData> weak = request;
    request->initwithData_withMethod(json::object(), "updateImageImpression");
    request->initwithData_withMethod(json::object(), "updateImageImpression");  // starts once
    // The caller's reference is dropped, and the pending call alone keeps the request.
    request.reset();
    EXPECT_EQ(fake->count(), 1u);
    fake->respond(0, 200, R"({"status":200,"data":[1]})");
    // With no delegate the reply is consumed without a report, and the request is then released.
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
}
