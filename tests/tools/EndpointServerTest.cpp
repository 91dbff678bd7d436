// The endpoint stand-in, run in-process over loopback HTTPS and talked to with a plain HTTP client,
// plus one run of the real executable.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tools/endpoint-server/EndpointStandIn.h"
#include "tools/endpoint-server/RequestForm.h"
#include "tools/endpoint-server/SettingsFile.h"
#include "tools/endpoint-server/Token.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kKey = "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D";
constexpr const char* kOtherKey = "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5E";

fs::path freshDir(const std::string& name) {
    // The process id in the name keeps parallel test processes apart, and any leftover from an
    // earlier run with the same pid is wiped first.
    const fs::path dir = fs::temp_directory_path() / ("hdw-endpoint-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<json> readLines(const fs::path& file) {
    std::vector<json> lines;
    std::ifstream in(file);
    // json::parse throws on a malformed line, so a partly written log fails the test instead of
    // being skipped.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// The data part the way the app writes it: pretty-printed, user data then app data.
std::string dataText(const json& appData) {
    // dump(2) indents by two spaces; the token is made over this exact text, so changing any byte
    // of it gets the request refused.
    return json{
        {"data", {{"user_data", {{"device_name", "Test Phone"}, {"platform", "%[ios]%"}}}, {"app_data", appData}}}}
        .dump(2);
}

struct Size {
    int width = 0, height = 0;
};

Size jpegSize(const std::string& bytes) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // The whole image is decoded, not only its header, so a body that is cut short or corrupt
    // gives Size{} (0 by 0) even when its header reads fine.
    const int rc = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                       &width, &height, &subsampling, &colorspace);
    // Three bytes per pixel for TJPF_RGB: a 640x1136 picture needs 727,040 × 3 = 2,181,120 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    const int decoded = rc == 0 ? tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                bytes.size(), pixels.data(), width, 0, height, TJPF_RGB, 0)
                                : -1;
    tjDestroy(handle);
    return decoded == 0 ? Size{width, height} : Size{};
}

class EndpointServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a directory named after itself, so one test never sees another test's
        // request log.
        dir_ = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server_ = std::make_unique<endpoint::EndpointStandIn>(dir_, kKey);
        client_ = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
        client_->set_ca_cert_path(server_->caFile().c_str());
        client_->enable_server_certificate_verification(true);
    }

    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: client, then server, then the directory the
        // server worked in.
        client_.reset();
        server_.reset();
        fs::remove_all(dir_);
    }

    httplib::Result postRaw(const std::string& body, const std::string& contentType) {
        return client_->Post("/PHP/SDK/V4/UserSDK/?", body, contentType.c_str());
    }

    httplib::Result call(const std::string& method, const json& appData = json::object(),
                         const std::string& key = kKey) {
        const std::string data = dataText(appData);
        return postRaw(endpoint::RequestForm::build(data, method, endpoint::makeToken(data, key)),
                       endpoint::RequestForm::contentType());
    }

    // The reply's "data" after checking the envelope.
    json replyData(const std::string& method, const json& appData = json::object()) {
        auto res = call(method, appData);
        // A failed transport (empty Result) or a non-200 HTTP status records a failure and returns
        // null json.
        if (!res || res->status != 200) {
            ADD_FAILURE() << method << " was not answered with 200";
            return json();
        }
        const json reply = json::parse(res->body);
        // The envelope's own status field must also be 200; a missing field reads as 0 and fails.
        EXPECT_EQ(reply.value("status", 0), 200) << method;
        return reply.value("data", json());
    }

    std::string get(const std::string& url, int expectedStatus = 200) {
        const std::string prefix = server_->baseUrl();
        // rfind(prefix, 0) is a starts-with test: it returns 0 only when url begins with the base
        // URL.
        EXPECT_EQ(url.rfind(prefix, 0), 0u) << url << " is not served by the stand-in";
        auto res = client_->Get(url.substr(prefix.size()).c_str());
        EXPECT_TRUE(res) << url;
        if (!res) return {};
        EXPECT_EQ(res->status, expectedStatus) << url;
        return res->body;
    }

    fs::path dir_;
    std::unique_ptr<endpoint::EndpointStandIn> server_;
    std::unique_ptr<httplib::SSLClient> client_;
};

TEST_F(EndpointServerTest, AnswersTheSixMethodsWithTheirReplyShapes) {
    const json settings = replyData("getAppSettings");
    // Each of the six settings sections must be a non-empty array in the default reply.
    for (const char* part : {"homeNLockScreen", "bannerAd", "fullViewAd", "textAd", "featureApp", "localPush"}) {
        ASSERT_TRUE(settings.contains(part) && settings[part].is_array() && !settings[part].empty()) << part;
    }
    EXPECT_TRUE(settings["bannerAd"][0].contains("advertiser_name"));
    EXPECT_TRUE(settings["bannerAd"][0].contains("priority_serial"));
    // The featured app's image link must serve a JPEG that decodes to 640 pixels wide.
    EXPECT_EQ(jpegSize(get(settings["featureApp"][0]["imagelink"])).width, 640);

    const json results = replyData("getMorsApps")["moreApps"]["results"];
    ASSERT_GE(results.size(), 3u);
    // The loop starts at index 1, so the first result is not checked for these fields.
    for (size_t i = 1; i < results.size(); ++i) {
        for (const char* key : {"bundleId", "artworkUrl60", "primaryGenreName", "trackCensoredName",
                                "trackViewUrl", "formattedPrice", "trackId"}) {
            EXPECT_TRUE(results[i].contains(key)) << key;
        }
    }
    // A PNG file starts with one byte 0x89 followed by the letters PNG, so bytes 1 to 3 spell PNG.
    EXPECT_EQ(get(results[1]["artworkUrl60"]).substr(1, 3), "PNG");

    EXPECT_TRUE(
        replyData("intsertUserStatistics", {{"stayTime", "12.500000"}, {"DeviceToken", "abc"}}).is_object());

    const json catalogue = replyData("gethdCategories", {{"id", "19"}});
    ASSERT_TRUE(catalogue.is_array() && catalogue.size() == 1);
    const json groups = catalogue[0]["WallpaperData"];
    ASSERT_GE(groups.size(), 3u);
    size_t categoryCount = 0;
    for (const json& group : groups) {
        // Each group keeps its categories under a key equal to the group's own name.
        const json& categories = group[group["name"].get<std::string>()];
        categoryCount += categories.size();
        for (const json& category : categories) {
            EXPECT_EQ(category["group_id"], group["id"]);
            for (const char* key : {"id", "name", "icon", "priority", "is_active"})
                EXPECT_TRUE(category[key].is_string());
        }
    }
    EXPECT_GE(categoryCount, 12u);
    const std::string firstCategory = groups[0][groups[0]["name"].get<std::string>()][0]["id"];

    const json phone = replyData("getSingleCategoryImages",
                                 {{"id", firstCategory}, {"resolution", "640x1136"}, {"group_id", "19"}});
    ASSERT_GE(phone.size(), 9u);
    for (const char* key : {"id", "small_link", "large_link", "category_id", "no_of_View", "no_of_download"}) {
        EXPECT_TRUE(phone[0][key].is_string()) << key;
    }
    EXPECT_EQ(phone[0]["category_id"], firstCategory);
    const json home =
        replyData("getSingleCategoryImages", {{"id", "0"}, {"resolution", "1536x2048"}, {"group_id", "19"}});
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home[0]["category_id"], "0");
    // A 1536x2048 resolution must send large links to the tablet folder.
    EXPECT_NE(home[0]["large_link"].get<std::string>().find("/tablet/"), std::string::npos);

    const std::string id = phone[0]["id"];
    const long views = std::stol(phone[0]["no_of_View"].get<std::string>());
    // Adds 3 views to the first picture; the next listing must show the count as a string 3
    // higher, e.g. "41" becomes "44".
    replyData("updateImageImpression",
              {{"image_data", json::array({{{"id", id}, {"no_of_View", "3"}, {"no_of_download", "1"}}})}});
    const json after = replyData("getSingleCategoryImages",
                                 {{"id", firstCategory}, {"resolution", "640x1136"}, {"group_id", "19"}});
    EXPECT_EQ(after[0]["no_of_View"], std::to_string(views + 3));

    // Another catalogue id or group is not this app's: an empty list, which clients treat as no reply.
    EXPECT_EQ(replyData("gethdCategories", {{"id", "20"}}), json::array());
    EXPECT_EQ(replyData("getSingleCategoryImages", {{"id", "9999"}, {"group_id", "19"}}), json::array());

    const auto lines = server_->requests();
    // Every call above is logged, including the two answered with empty lists: 10 in order, so
    // index 2 is the statistics call.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0]["method"], "getAppSettings");
    EXPECT_EQ(lines[0]["app_data"], json::object());
    EXPECT_EQ(lines[0]["user_data"]["platform"], "%[ios]%");
    EXPECT_EQ(lines[2]["app_data"]["stayTime"], "12.500000");
}

// A run that asks for a port another stand-in has must learn that it is taken, not share it.
TEST_F(EndpointServerTest, APortAnotherStandInListensOnIsRefused) {
    const fs::path other = freshDir("other");
    // Asking for the port server_ still listens on must throw instead of binding next to it.
    EXPECT_THROW(endpoint::EndpointStandIn(other, kKey, std::nullopt, server_->port()), std::runtime_error);
    fs::remove_all(other);
}

TEST_F(EndpointServerTest, LargePicturesFollowTheShapeOfTheScreen) {
    struct Case {
        const char* resolution;
        const char* folder;
    };
    // The test expects the folder to follow the screen's proportions, not its width: the tall
    // 1242x2208 goes to phone, and the 3:4 768x1024 goes to tablet.
    for (const Case& c : {Case{"640x960", "/phone/"}, Case{"640x1136", "/phone/"}, Case{"1242x2208", "/phone/"},
                          Case{"1536x2048", "/tablet/"}, Case{"768x1024", "/tablet/"}}) {
        const json images =
            replyData("getSingleCategoryImages", {{"id", "0"}, {"resolution", c.resolution}, {"group_id", "19"}});
        ASSERT_FALSE(images.empty()) << c.resolution;
        EXPECT_NE(images[0]["large_link"].get<std::string>().find(c.folder), std::string::npos) << c.resolution;
    }
}

TEST_F(EndpointServerTest, PictureLinksServeDecodableJpegsAtTheirSizes) {
    const json images =
        replyData("getSingleCategoryImages", {{"id", "2"}, {"resolution", "640x1136"}, {"group_id", "19"}});
    ASSERT_GE(images.size(), 2u);
    const Size thumb = jpegSize(get(images[0]["small_link"]));
    EXPECT_GT(thumb.width, 0);
    // A thumbnail must be under 400 pixels wide, well below the 640 of the phone picture.
    EXPECT_LT(thumb.width, 400);
    const Size phone = jpegSize(get(images[0]["large_link"]));
    EXPECT_EQ(phone.width, 640);
    EXPECT_EQ(phone.height, 1136);
    // Cached pictures come back byte for byte; different wallpapers differ.
    EXPECT_EQ(get(images[0]["large_link"]), get(images[0]["large_link"]));
    EXPECT_NE(get(images[0]["small_link"]), get(images[1]["small_link"]));

    std::string tablet = images[0]["large_link"];
    // Replacing "/phone/" (7 characters) with "/tablet/" in the same link asks for the same
    // wallpaper at tablet size.
    tablet.replace(tablet.find("/phone/"), 7, "/tablet/");
    const Size big = jpegSize(get(tablet));
    EXPECT_EQ(big.width, 1536);
    EXPECT_EQ(big.height, 2048);

    get(server_->baseUrl() + "/images/phone/999999.jpg", 404);
    get(server_->baseUrl() + "/images/phone/..%2F..%2Fcatalogue.json", 404);
}

TEST_F(EndpointServerTest, RefusesRequestsTheAppWouldNotSend) {
    const std::string data = dataText(json::object());
    const std::string token = endpoint::makeToken(data, kKey);
    const std::string type = endpoint::RequestForm::contentType();
    // good is a valid request; each case below breaks exactly one thing about it.
    const std::string good = endpoint::RequestForm::build(data, "getAppSettings", token);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string body = good;
        body.replace(body.find(from), from.size(), to);
        return body;
    };
    auto swappedParts = [&] {
        // Swaps the names of the method and token parts through a temporary name, so both parts
        // are still there but in the wrong order; 12 and 11 are the lengths of the names being
        // replaced.
        std::string body = replaced("name=\"method\"", "name=\"swap\"");
        body.replace(body.find("name=\"token\""), 12, "name=\"method\"");
        body.replace(body.find("name=\"swap\""), 11, "name=\"token\"");
        return body;
    };
    struct Case {
        const char* what;
        std::string body;
        std::string contentType;
        int status;
    };
    // A bad or missing signature gets 403; anything wrong with the form itself gets 400.
    const std::vector<Case> cases = {
        {"token made with another key",
         endpoint::RequestForm::build(data, "getAppSettings", endpoint::makeToken(data, kOtherKey)), type, 403},
        {"data changed after signing", replaced("\"platform\"", "\"platforms\""), type, 403},
        {"no token", endpoint::RequestForm::build(data, "getAppSettings", ""), type, 403},
        {"another boundary", good, "multipart/form-data; boundary=xyz", 400},
        {"not a form", good, "application/json", 400},
        {"parts in another order", swappedParts(), type, 400},
        {"a part with its own type",
         replaced("name=\"method\"\r\n", "name=\"method\"\r\nContent-Type: text/plain\r\n"), type, 400},
        {"no closing line", good.substr(0, good.rfind("--" + std::string(endpoint::RequestForm::kBoundary))), type,
         400},
        {"trailing bytes", good + "x", type, 400},
        {"empty body", "", type, 400},
    };
    for (const Case& c : cases) {
        auto res = postRaw(c.body, c.contentType);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
    }

    // Signed, but not what a client can mean: too deep to be data, or not an object.
    for (const std::string& hostile : {std::string(100000, '[') + std::string(100000, ']'), std::string("[1,2]"),
                                       std::string("{\"data\": 5}"), std::string("not json")}) {
        // Each body is signed correctly, so only its content can cause the 400: 100000 nested
        // brackets, a top-level array, data that is not an object, and text that is not JSON.
        auto res = postRaw(
            endpoint::RequestForm::build(hostile, "getAppSettings", endpoint::makeToken(hostile, kKey)), type);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    auto huge = postRaw(std::string(3 << 20, 'x'), type);
    EXPECT_TRUE(!huge || huge->status == 413);

    // No refused request is logged, and a valid call still works afterwards, so the refusals left
    // the server usable.
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_EQ(call("getAppSettings")->status, 200);
}

TEST_F(EndpointServerTest, ConfigVariesRepliesAndMisbehavesPerMethod) {
    // The null textAd removes that section, while sections left out, such as localPush, keep their
    // defaults.
    server_->writeConfig({{"settings",
                           {{"bannerAd", json::array({{{"advertiser_name", "mobFox"}, {"priority_serial", "1"}}})},
                            {"textAd", nullptr}}},
                          {"moreApps", json::array({{{"wrapperType", "artist"}}})},
                          {"data", {{"gethdCategories", json::array()}}}});
    const json settings = replyData("getAppSettings");
    EXPECT_EQ(settings["bannerAd"][0]["advertiser_name"], "mobFox");
    EXPECT_FALSE(settings.contains("textAd"));
    EXPECT_TRUE(settings.contains("localPush"));
    EXPECT_EQ(replyData("getMorsApps")["moreApps"]["results"].size(), 1u);
    EXPECT_EQ(replyData("gethdCategories", {{"id", "19"}}), json::array());

    struct Case {
        const char* fault;
        int httpStatus;
        std::function<bool(const std::string&)> bodyIs;
    };
    // Parsing without exceptions turns malformed text into a discarded value, which the malformed
    // case checks for.
    auto parsed = [](const std::string& body) { return json::parse(body, nullptr, false); };
    // With http500 the body is still an envelope whose status is 200; only the HTTP status is 500.
    const std::vector<Case> cases = {
        {"http500", 500, [&](const std::string& b) { return parsed(b).value("status", 0) == 200; }},
        {"malformed", 200, [&](const std::string& b) { return parsed(b).is_discarded(); }},
        {"list", 200, [&](const std::string& b) { return parsed(b).is_array(); }},
        {"statusText", 200, [&](const std::string& b) { return parsed(b)["status"] == "200"; }},
        {"statusMissing", 200,
         [&](const std::string& b) { return !parsed(b).contains("status") && parsed(b).contains("data"); }},
        {"statusError", 200, [&](const std::string& b) { return parsed(b)["status"] == 500; }},
        {"emptyData", 200, [&](const std::string& b) { return parsed(b)["data"] == json::array(); }},
        {"nullData", 200, [&](const std::string& b) { return parsed(b)["data"].is_null(); }},
    };
    for (const Case& c : cases) {
        // Each pass writes a config that names one fault, for getAppSettings only.
        server_->writeConfig({{"faults", {{"getAppSettings", {{"fault", c.fault}}}}}});
        auto res = call("getAppSettings");
        ASSERT_TRUE(res) << c.fault;
        EXPECT_EQ(res->status, c.httpStatus) << c.fault;
        EXPECT_TRUE(c.bodyIs(res->body)) << c.fault << ": " << res->body;
        // Only the named method misbehaves.
        EXPECT_EQ(call("getMorsApps")->status, 200) << c.fault;
    }

    // "*" applies the fault to every method; a reply that fails outright also passes.
    server_->writeConfig({{"faults", {{"*", {{"fault", "truncated"}}}}}});
    auto truncated = call("gethdCategories", {{"id", "19"}});
    EXPECT_TRUE(!truncated || json::parse(truncated->body, nullptr, false).is_discarded());

    server_->writeConfig({{"faults", {{"updateImageImpression", {{"delay", 0.3}}}}}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call("updateImageImpression", {{"image_data", json::array()}})->status, 200);
    // A delay of 0.3 seconds must hold the reply back at least 300 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // A trickled reply comes whole, a byte at a time.
    server_->writeConfig({{"faults", {{"intsertUserStatistics", {{"trickle", 0.01}}}}}});
    const auto trickleStart = std::chrono::steady_clock::now();
    auto trickled = call("intsertUserStatistics", {{"stayTime", "1.000000"}, {"DeviceToken", "abc"}});
    ASSERT_TRUE(trickled);
    EXPECT_EQ(json::parse(trickled->body, nullptr, false), (json{{"status", 200}, {"data", json::object()}}));
    // With 0.01 seconds between bytes, a body of n bytes has n - 1 gaps, so it takes at least 10
    // ms × (n - 1).
    EXPECT_GE(std::chrono::steady_clock::now() - trickleStart,
              std::chrono::milliseconds(10) * (trickled->body.size() - 1));

    // The images key targets the picture links, so a request for a thumbnail gets HTTP 500.
    server_->writeConfig({{"faults", {{"images", {{"fault", "http500"}}}}}});
    get(server_->baseUrl() + "/images/thumbs/1.jpg", 500);
}

// The executable as scripts and other tests start it: a ready file, the settings file, SIGTERM.
TEST(EndpointServerProcess, StartsWritesItsSettingsAndStopsOnSigterm) {
    const fs::path exe = HDW_ENDPOINT_SERVER_EXE;
    const fs::path dir = freshDir("process");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string work = (dir / "work").string(), settings = (dir / "settings.plist").string(),
                          ready = (dir / "ready").string();
        // The child's stdout goes to /dev/null so that it does not mix with the test output.
        freopen("/dev/null", "w", stdout);
        execl(exe.c_str(), exe.c_str(), "--dir", work.c_str(), "--key", kKey, "--settings-out", settings.c_str(),
              "--ready-file", ready.c_str(), static_cast<char*>(nullptr));
        // This runs only if execl fails; _exit leaves the forked copy without running the parent's
        // exit handlers.
        _exit(127);
    }
    std::string port;
    // Checks up to 200 times, 50 ms apart (about 10 seconds), for the ready file to hold a port.
    for (int i = 0; i < 200 && port.empty(); ++i) {
        std::ifstream(dir / "ready") >> port;
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(port.empty()) << "the server did not get ready";
    // The settings file must give the loopback host with the same port, and the key passed on the
    // command line.
    EXPECT_EQ(endpoint::readPlistString(dir / "settings.plist", "EndpointHost"), "127.0.0.1:" + port);
    EXPECT_EQ(endpoint::readPlistString(dir / "settings.plist", "EndpointKey"), kKey);
    const auto ca = endpoint::readPlistString(dir / "settings.plist", "TrustedCAFile");
    ASSERT_TRUE(ca);

    httplib::SSLClient client("127.0.0.1", std::stoi(port));
    client.set_ca_cert_path(ca->c_str());
    client.enable_server_certificate_verification(true);
    const std::string data = dataText(json::object());
    auto res = client.Post("/PHP/SDK/V4/UserSDK/?",
                           endpoint::RequestForm::build(data, "getMorsApps", endpoint::makeToken(data, kKey)),
                           endpoint::RequestForm::contentType().c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // One logged request shows that the executable writes its log under the work directory given
    // by --dir.
    EXPECT_EQ(readLines(dir / "work" / "requests.jsonl").size(), 1u);

    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // SIGTERM must end the process with exit status 0, not kill it by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove_all(dir);
}

}  // namespace
