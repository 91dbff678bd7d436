/*
 * Runs an HTTP or HTTPS server on the loopback address that answers one POST endpoint and a set of
 * picture URLs. A pre-routing hook moves the endpoint's Content-Type into kFormTypeHeader, so
 * handleEndpoint receives the raw body. handleEndpoint then checks the multipart form, the token
 * and the JSON nesting, logs the request, and builds the answer through replyData and sendReply.
 * Picture URLs go through handlePicture to renderPicture, which draws each picture on demand
 * through the PictureFactory cache. ReplyConfig is read on every request for overrides and faults,
 * and pause() lets delays and trickled replies end early once stop() sets stopping_. Call bind(),
 * then serve() on its own thread, then stop() from any thread.
 */
#include "tools/endpoint-server/EndpointServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

#include "tools/endpoint-server/RequestForm.h"
#include "tools/endpoint-server/SampleSettings.h"
#include "tools/endpoint-server/Token.h"
#include "tools/endpoint-server/WallpaperPainter.h"

namespace endpoint {
namespace {

using nlohmann::json;

// Every bind is to this address, so only local clients can connect; baseUrl builds its URLs from
// it too.
constexpr const char* kLoopback = "127.0.0.1";
// The original Content-Type of an endpoint request, set aside so the body arrives unparsed.
constexpr const char* kFormTypeHeader = "X-Endpoint-Form-Type";
// 1 MiB; the library refuses larger request bodies before any handler runs.
constexpr size_t kMaxBody = 1 << 20;
// The depth limit for nestingWithin: a 65th unclosed brace or bracket refuses the request.
constexpr int kMaxNesting = 64;
// Enough workers that clients holding kept-alive connections never leave a new one waiting for a
// free worker until a keep-alive runs out.
constexpr size_t kWorkers = 64;

// Pixel dimensions of a rendered JPEG.
struct PictureSize {
    int width, height;
};
// The thumbnail, phone and tablet wallpaper sizes; kIconSize is the side of every square PNG icon.
constexpr PictureSize kThumb{200, 355};
constexpr PictureSize kPhone{640, 1136};
constexpr PictureSize kTablet{1536, 2048};
constexpr int kIconSize = 120;

// The JSON parser copes with any depth, but writing the value back out recurses; a request nested
// deeper than any real one is refused before it is parsed.
bool nestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        // Brackets inside string literals don't count; a backslash skips the next character, so an
        // escaped quote doesn't end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') {
            // Depth can go negative on unbalanced text; the JSON parse that follows rejects such
            // text.
            --depth;
        }
    }
    // Only the upper bound is checked: "[[1]]" reaches depth 2 and passes.
    return true;
}

// Strings pass through and integers become decimal text; anything else (a float, null, an object)
// gives an empty string.
std::string text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return "";
}

// Integers are taken as they are; otherwise the text's leading digits are parsed, so "12 views"
// gives 12, while "abc", a float or null give 0.
long leadingNumber(const json& value) {
    if (value.is_number_integer()) return static_cast<long>(value.get<long long>());
    const std::string s = text(value);
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    return end == s.c_str() ? 0 : n;
}

// Large pictures follow the shape of the screen in "resolution" ("WxH" in pixels): a tablet's is
// 3:4, the widest phone's (3.5-inch) 2:3; the line lies halfway between them.
bool wantsTablet(const json& resolution) {
    int width = 0, height = 0;
    // A resolution that cannot be parsed, or has a zero or negative side, counts as a phone.
    if (std::sscanf(text(resolution).c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return false;
    // The threshold is (0.667 + 0.75) / 2 ≈ 0.708: "1536x2048" gives 0.75 and is a tablet, while
    // "640x1136" gives 0.563 and is not.
    return static_cast<double>(width) / height > (2.0 / 3 + 3.0 / 4) / 2;
}

// The current UTC time in ISO 8601 with a Z suffix; gmtime_r is used because handlers run on many
// worker threads at once.
std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Writes the reason to stderr and also sends it as the plain-text body, so a refusal shows on both
// sides.
void refuse(httplib::Response& res, int status, const char* reason) {
    std::fprintf(stderr, "endpoint-server: refused a request: %s\n", reason);
    res.status = status;
    res.set_content(std::string(reason) + "\n", "text/plain");
}

// Sends the first half of the body under the full length and then drops the connection.
void sendTruncated(httplib::Response& res, std::string body, const char* contentType) {
    // The declared length is the full size, taken before body is moved into the provider.
    const size_t length = body.size();
    res.set_content_provider(length, contentType,
                             [body = std::move(body)](size_t, size_t, httplib::DataSink& sink) {
                                 // Returning false after writing half makes the library abort the
                                 // response, so the client gets fewer bytes than Content-Length
                                 // promised.
                                 sink.write(body.data(), body.size() / 2);
                                 return false;
                             });
}

}  // namespace

// Members are initialised in declaration order, options_ first, so the later ones can read
// options_.dir and options_.config.
EndpointServer::EndpointServer(ServerOptions options)
    : options_(std::move(options)),
      catalogue_(SampleCatalogue::loadOrCreate(
          (std::filesystem::create_directories(options_.dir), options_.dir / "catalogue.json"))),
      pictures_(options_.dir / "images"),
      log_(options_.dir / "requests.jsonl"),
      config_(options_.config) {
    // HTTPS only when both the certificate and the key are given, which is the same test secure()
    // makes.
    if (options_.certFile && options_.keyFile) {
        auto secure = std::make_unique<httplib::SSLServer>(options_.certFile->c_str(), options_.keyFile->c_str());
        // A certificate or key that cannot be loaded leaves the SSL server invalid, and
        // construction fails here instead of at bind().
        if (!secure->is_valid()) throw std::runtime_error("cannot load the server certificate or key");
        server_ = std::move(secure);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    server_->set_payload_max_length(kMaxBody);
    // A zero or negative setting is raised to one second.
    server_->set_keep_alive_timeout(std::max(1, options_.keepAliveSeconds));
    // Headers and body go out in separate writes; without this the body of every reply on a
    // kept-alive connection waits for the client's delayed acknowledgement (about 40 ms).
    server_->set_tcp_nodelay(true);
    // The library's default is SO_REUSEPORT, under which a second server of the same user shares a
    // port that one already listens on and takes half its connections: a port that is taken must
    // refuse. SO_REUSEADDR still lets a restart have the port while old connections linger.
    server_->set_socket_options([](socket_t sock) {
        const int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    // The library calls this factory for its worker pool, so kWorkers connections are served at
    // the same time.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };

    // The endpoint's form is checked byte for byte, so its body must not go through the library's
    // own multipart parser: the Content-Type is moved aside before the body is read.
    server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // Only the endpoint path is rewritten; picture requests keep their headers.
        if (req.path == kPath) {
            auto& request = const_cast<httplib::Request&>(req);
            // A Content-Type that is missing or sent more than once is passed on as an empty type.
            const std::string type = request.get_header_value_count("Content-Type") == 1
                                         ? request.get_header_value("Content-Type")
                                         : std::string();
            request.headers.erase("Content-Type");
            // Any client-sent header of the same name is dropped first, so exactly one value
            // reaches handleEndpoint.
            request.headers.erase(kFormTypeHeader);
            request.headers.emplace(kFormTypeHeader, type);
        }
        // Unhandled lets normal routing continue to the Post handler.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Any exception from handling the request becomes a 500 with a fixed reason.
    server_->Post(kPath, [this](const httplib::Request& req, httplib::Response& res) {
        try {
            handleEndpoint(req, res);
        } catch (const std::exception&) {
            refuse(res, 500, "internal error");
        }
    });
    // \d{1,9} keeps ids within int range for std::stoi in renderPicture; the first capture names
    // the kind of picture.
    server_->Get(R"(/images/(thumbs|phone|tablet|featured)/(\d{1,9})\.jpg)",
                 [this](const httplib::Request& req, httplib::Response& res) { handlePicture(req, res); });
    server_->Get(R"(/images/(icons|apps)/(\d{1,9})\.png)",
                 [this](const httplib::Request& req, httplib::Response& res) { handlePicture(req, res); });
}

EndpointServer::~EndpointServer() {
    stop();
}

int EndpointServer::bind() {
    // With port 0, the library picks any free port, and the number is kept in port_ for baseUrl.
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(kLoopback);
        if (port_ <= 0) throw std::runtime_error("cannot listen on a free loopback port");
    } else {
        if (!server_->bind_to_port(kLoopback, options_.port)) {
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
        }
        port_ = options_.port;
    }
    return port_;
}

void EndpointServer::serve() {
    // If stop() already ran, listening is skipped. served_ is set either way, so waitUntilServing
    // returns even when listening fails or ends.
    if (!stopping_) server_->listen_after_bind();
    served_ = true;
}

void EndpointServer::waitUntilServing() const {
    while (!server_->is_running() && !served_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopping_ is set under pauseMutex_, so a pause() that has just tested the predicate cannot miss
// the notify. Waking cuts every pending delay and trickle short.
void EndpointServer::stop() {
    {
        std::lock_guard lock(pauseMutex_);
        stopping_ = true;
    }
    pauseWake_.notify_all();
    if (server_) server_->stop();
}

bool EndpointServer::secure() const {
    return options_.certFile && options_.keyFile;
}

// Uses the bound port, so it means something only after bind().
std::string EndpointServer::baseUrl() const {
    return std::string(secure() ? "https://" : "http://") + kLoopback + ":" + std::to_string(port_);
}

bool EndpointServer::pause(double seconds) {
    std::unique_lock lock(pauseMutex_);
    // wait_for returns true when stopping_ became true, so the result is negated: true means the
    // full time passed. A pause after stop() returns false at once.
    return !pauseWake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_.load(); });
}

void EndpointServer::handleEndpoint(const httplib::Request& req, httplib::Response& res) {
    // The type comes from the header set by the pre-routing hook, since Content-Type itself was
    // removed.
    const auto form = RequestForm::parse(req.get_header_value(kFormTypeHeader), req.body);
    if (!form) return refuse(res, 400, "not the endpoint's multipart form");
    // The token is recomputed from the raw data text and the key before any JSON parsing, so a bad
    // token is reported ahead of every other problem with the data.
    if (!tokensEqual(makeToken(form->data, options_.key), form->token)) return refuse(res, 403, "token mismatch");
    if (!nestingWithin(form->data, kMaxNesting)) return refuse(res, 400, "data nested too deeply");
    // With exceptions off, invalid JSON gives a discarded value, which is not an object and is
    // refused below.
    const json parsed = json::parse(form->data, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("data") || !parsed["data"].is_object()) {
        return refuse(res, 400, "data is not a JSON object with \"data\"");
    }
    const json& data = parsed["data"];
    // A missing app_data is logged as an empty object; one that is present but not an object is
    // passed on as it is.
    const json appData = data.value("app_data", json::object());
    // The request is logged before any fault delay or reply, so it counts as accepted even if its
    // reply is then faulted or cut off.
    log_.append({{"time", now()},
                 {"method", form->method},
                 {"user_data", data.value("user_data", json())},
                 {"app_data", appData},
                 {"user_agent", req.get_header_value("User-Agent")}});
    // The method is cut to 64 characters and control bytes are replaced; where char is signed,
    // bytes above 0x7f are negative and are replaced too.
    std::string shown = form->method.substr(0, 64);
    for (char& c : shown) {
        if (c < 0x20 || c == 0x7f) c = '?';
    }
    std::fprintf(stderr, "endpoint-server: %s\n", shown.c_str());

    const ReplyConfig::Fault fault = config_.faultFor(form->method);
    // A configured delay holds the reply; if stop() interrupts it, the client gets 503.
    if (fault.delay > 0 && !pause(fault.delay)) return refuse(res, 503, "shutting down");

    bool known = true;
    // Here a missing user_data defaults to an empty object, while the log above records null.
    const json reply = replyData(form->method, data.value("user_data", json::object()), appData, known);
    // An unknown method still gets HTTP 200, with a JSON body carrying status 404, and skips any
    // configured fault.
    if (!known) {
        res.set_content(json{{"status", 404}, {"message", "Unknown method"}}.dump(), "application/json");
        return;
    }
    sendReply(res, reply, fault);
}

json EndpointServer::replyData(const std::string& method, const json& userData, const json& appData, bool& known) {
    // One snapshot of the config serves the whole reply.
    const json config = config_.current();
    const json overrides = config.value("data", json::object());
    // A method's entry under "data" wins outright, even for a method not handled below, which then
    // counts as known.
    if (overrides.is_object() && overrides.contains(method)) return overrides[method];

    const std::string base = baseUrl();
    const json app = appData.is_object() ? appData : json::object();
    if (method == "getAppSettings") {
        const json user = userData.is_object() ? userData : json::object();
        // The sample settings are picked by the device's resolution; each config part then
        // replaces a top-level key, and a null part deletes it.
        json settings = sampleSettings(base, wantsTablet(user.value("device_resolution", json())));
        const json parts = config.value("settings", json::object());
        if (parts.is_object()) {
            for (const auto& [part, value] : parts.items()) {
                if (value.is_null())
                    settings.erase(part);
                else
                    settings[part] = value;
            }
        }
        return settings;
    }
    if (method == "getMorsApps") {
        json moreApps = sampleStoreLookup(base);
        if (config.contains("moreApps")) {
            const json& custom = config["moreApps"];
            // An array is wrapped as store lookup results, so [a, b] becomes {"resultCount": 2,
            // "results": [a, b]}; any other value replaces the whole moreApps object.
            if (custom.is_array())
                moreApps = {{"resultCount", custom.size()}, {"results", custom}};
            else
                moreApps = custom;
        }
        return {{"moreApps", moreApps}};
    }
    // Answered with empty data; nothing is recorded beyond the request log.
    if (method == "intsertUserStatistics") return json::object();
    if (method == "gethdCategories") {
        // The id may be the string or the integer 19, since text() turns both into "19"; any other
        // id gets an empty list.
        if (text(app.value("id", json())) != kCatalogueId) return json::array();
        return json::array({{{"WallpaperData", catalogue_.groups(base)}}});
    }
    if (method == "getSingleCategoryImages") {
        if (text(app.value("group_id", json())) != kCatalogueId) return json::array();
        // Tablet images are chosen with the same 0.708 width-to-height rule, using the app's
        // resolution.
        return catalogue_.images(text(app.value("id", json())), wantsTablet(app.value("resolution", json())),
                                 base);
    }
    if (method == "updateImageImpression") {
        // Each entry that is an object adds its view and download counts to its image. Other
        // entries are skipped, and counts with no leading number add 0.
        const json entries = app.value("image_data", json::array());
        if (entries.is_array()) {
            for (const json& entry : entries) {
                if (!entry.is_object()) continue;
                catalogue_.addImpression(text(entry.value("id", json())),
                                         leadingNumber(entry.value("no_of_View", json())),
                                         leadingNumber(entry.value("no_of_download", json())));
            }
        }
        return json::object();
    }
    // No method matched; the caller ignores the null value.
    known = false;
    return json();
}

void EndpointServer::sendReply(httplib::Response& res, const json& data, const ReplyConfig::Fault& fault) {
    const char* type = "application/json";
    // At most one of the status or data faults below reshapes this object. "list" wraps the whole
    // reply in a one-element array.
    json reply = {{"status", 200}, {"data", data}};
    const std::string& kind = fault.kind;
    if (kind == "statusText")
        reply["status"] = "200";
    else if (kind == "statusMissing")
        reply.erase("status");
    else if (kind == "statusError")
        reply["status"] = 500;
    else if (kind == "emptyData")
        reply["data"] = json::array();
    else if (kind == "nullData")
        reply["data"] = nullptr;
    else if (kind == "list")
        reply = json::array({reply});
    // Invalid UTF-8 in strings is replaced instead of throwing, so a bad override still produces a
    // body.
    std::string body = reply.dump(-1, ' ', false, json::error_handler_t::replace);
    // The body keeps a plausible prefix, then half the real JSON, then an HTML tail; a 40-byte
    // reply keeps its first 20 bytes.
    if (kind == "malformed") body = "{\"status\": 200, \"data\": " + body.substr(0, body.size() / 2) + " <br />";
    // Only the HTTP status changes; the JSON body is sent as normal.
    if (kind == "http500") res.status = 500;
    // A truncated reply ignores trickle.
    if (kind == "truncated") return sendTruncated(res, std::move(body), type);
    if (fault.trickle > 0) {
        const size_t length = body.size();
        // Each provider call writes the byte at offset and then pauses, so a 100-byte reply with
        // trickle 0.1 takes about 10 s. The last byte skips the pause, and stop() ends the stream
        // by making pause() return false.
        res.set_content_provider(length, type,
                                 [this, body = std::move(body), interval = fault.trickle](
                                     size_t offset, size_t, httplib::DataSink& sink) {
                                     if (!sink.write(body.data() + offset, 1)) return false;
                                     return offset + 1 == body.size() || pause(interval);
                                 });
        return;
    }
    res.set_content(body, type);
}

std::string EndpointServer::renderPicture(const std::string& kind, const std::string& id, const FeaturedLook& featured,
                                          std::string& contentType) {
    using Format = PictureFactory::Format;
    // Empty bytes mean an unknown id, which handlePicture answers with 404; contentType is set for
    // whichever format is returned.
    contentType = "image/jpeg";
    if (kind == "thumbs" || kind == "phone" || kind == "tablet") {
        // Wallpaper pictures exist only for ids the catalogue knows, drawn from their style and
        // seed.
        const auto look = catalogue_.wallpaperLook(id);
        if (!look) return {};
        const PictureSize size = kind == "thumbs" ? kThumb : kind == "phone" ? kPhone : kTablet;
        return pictures_.picture(
            kind + "/" + id + ".jpg", size.width, size.height, Format::Jpeg, [&](cairo_t* cr) {
                WallpaperPainter::paintScene(cr, size.width, size.height, look->style, look->seed);
            });
    }
    if (kind == "featured" || kind == "apps") {
        // The route pattern allows at most nine digits, so the id always fits an int.
        const int index = std::stoi(id);
        const std::string name = sampleAppName(index);
        // An empty name is treated as no such app.
        if (name.empty()) return {};
        if (kind == "apps") {
            contentType = "image/png";
            return pictures_.picture("apps/" + id + ".png", kIconSize, kIconSize, Format::Png, [&](cairo_t* cr) {
                WallpaperPainter::paintAppIcon(cr, kIconSize, static_cast<uint32_t>(index * 101),
                                               name.substr(0, 1));
            });
        }
        // Shown full screen at the device's shape; the close area is 100 points square, and both
        // pictures are drawn at two pixels a point.
        const PictureSize size = featured.screen == "tablet" ? kTablet : kPhone;
        // Screen and close corner are part of the cache name, so each of the four variants is
        // stored separately.
        const std::string cached = "featured/" + id + "-" + featured.screen + "-" + featured.close + ".jpg";
        return pictures_.picture(cached, size.width, size.height, Format::Jpeg, [&](cairo_t* cr) {
            WallpaperPainter::paintPromotion(cr, size.width, size.height, static_cast<uint32_t>(index * 101), name,
                                             featured.close == "left", 200);
        });
    }
    // Only the icons kind reaches this point, given the two routes.
    const auto look = catalogue_.categoryLook(id);
    if (!look) return {};
    contentType = "image/png";
    return pictures_.picture("icons/" + id + ".png", kIconSize, kIconSize, Format::Png, [&](cairo_t* cr) {
        WallpaperPainter::paintIcon(cr, kIconSize, look->style, look->seed);
    });
}

void EndpointServer::handlePicture(const httplib::Request& req, httplib::Response& res) {
    // Every picture route shares the "images" fault entry; the "*" entry never applies to
    // pictures.
    const ReplyConfig::Fault fault = config_.faultFor("images");
    if (fault.delay > 0 && !pause(fault.delay)) return refuse(res, 503, "shutting down");
    if (fault.kind == "http500") {
        res.status = 500;
        res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
        return;
    }
    if (fault.kind == "malformed") {
        // HTML labelled image/jpeg, so the client receives bytes that do not decode as a picture.
        res.set_content("<html><body>Not a picture</body></html>", "image/jpeg");
        return;
    }
    // Only known values reach the picture's cache name.
    FeaturedLook featured;
    // Any other value, or none, keeps the default phone screen and right close corner.
    if (req.get_param_value("screen") == "tablet") featured.screen = "tablet";
    if (req.get_param_value("close") == "left") featured.close = "left";
    std::string type;
    std::string bytes;
    try {
        // matches[1] is the kind folder and matches[2] the numeric id from the route pattern.
        bytes = renderPicture(req.matches[1].str(), req.matches[2].str(), featured, type);
    } catch (const std::exception&) {
        // Render or encode failures, such as a TurboJPEG error, become a 500.
        return refuse(res, 500, "picture could not be made");
    }
    if (bytes.empty()) {
        res.status = 404;
        res.set_content("no such picture\n", "text/plain");
        return;
    }
    // Sends half the picture bytes under the full length and then drops the connection.
    if (fault.kind == "truncated") return sendTruncated(res, std::move(bytes), type.c_str());
    res.set_content(bytes, type.c_str());
}

}  // namespace endpoint
