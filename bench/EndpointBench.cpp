// Endpoint request build (JSON text, token, multipart body) and reply check: done for every call,
// with image lists of some hundreds of records and impression uploads of many entries.
#include <benchmark/benchmark.h>

#include <string>

#include "services/ZovuruAsyncData.h"
#include "services/util/HashSHA256.h"

namespace {

// A fixed user record, built on the first call and returned by reference, so every request reuses
// the same tree instead of rebuilding it inside the timed loop.
const json& userData()
{
    static const json user = {
        {"device_name", "iPhone"},
        {"devicemodel", "iPhone"},
        {"device_resolution", "640x1136"},
        {"device_os_version", "iOS-8.1"},
        {"platform", "%[ios]%"},
        {"current_datetime", "12/13/26, 2:30:00 PM UTC"},
        {"app_name", "HDWallpapers"},
        {"app_version", "1.0"},
        {"app_identifier", "org.example.hdwallpapers"},
        {"network", "WiFi"},
        {"deviceGeneration", "iPhone 5 (GSM+CDMA)"},
        {"user_id", "abcdefghij-0123456789-250000"},
        {"app_id", "1000000001"},
        {"company_id", "7"},
    };
    return user;
}

// An impression upload of count entries under "image_data"; with 0 the list is empty, so the
// request then carries little more than the user data.
json impressions(int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"image_id", std::to_string(1000 + i)}, {"view", "3"}, {"download", "1"}});
    return {{"image_data", list}};
}

// The text of a successful image-list reply: count records of string fields with a null thumb,
// wrapped with status 200 and a null message.
std::string imageListReply(int count)
{
    json data = json::array();
    for (int i = 0; i < count; ++i)
        data.push_back({{"id", std::to_string(i)},
                        {"category_id", "12"},
                        {"small_link", "https://endpoint.test/images/small/" + std::to_string(i) + ".jpg"},
                        {"large_link", "https://endpoint.test/images/large/" + std::to_string(i) + ".jpg"},
                        {"download_count", std::to_string(i * 7)},
                        {"view_count", std::to_string(i * 13)},
                        {"is_active", "1"},
                        {"thumb", nullptr}});
    return json{{"status", 200}, {"data", data}, {"message", nullptr}}.dump();
}

void BuildRequest(benchmark::State& state)
{
    // The impression list is built once, outside the loop, so only the request build is timed.
    const json appData = impressions(int(state.range(0)));
    // Each iteration runs a call's three steps in order: the JSON text, a token hashed from that
    // text with the key, then the multipart body that holds both.
    for (auto _ : state) {
        std::string text = ZovuruAsyncData::jsonText(userData(), appData);
        std::string token = HashSHA256::hashWithData_withKey(text, "3F2A9C1E-7B4D-4E8A-9C21-5D6F7A8B9C0D");
        benchmark::DoNotOptimize(ZovuruAsyncData::multipartBody(text, "updateImageImpression", token));
    }
}
BENCHMARK(BuildRequest)->Arg(0)->Arg(50)->Arg(500);

void CheckReply(benchmark::State& state)
{
    // The reply is passed as an optional because checkedReplyData takes one; it always holds a
    // value here, so the byte count below can dereference it.
    const std::optional<std::string> body = imageListReply(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ZovuruAsyncData::checkedReplyData(body));
    // Bytes per iteration are the reply's length, so the reported rate is reply text checked per
    // second.
    state.SetBytesProcessed(state.iterations() * std::int64_t(body->size()));
}
BENCHMARK(CheckReply)->Arg(1)->Arg(300)->Arg(3000);

}  // namespace
