// The property-list reader: any bytes give a value or null, never a crash; a dictionary or
// array that was read is written and read back to the same value.
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"

using platform::PropertyList;

namespace {

// The writer leaves NUL characters out of texts and keys.
json withoutNul(const json& value)
{
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        std::erase(text, '\0');
        return text;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& item : value)
            out.push_back(withoutNul(item));
        return out;
    }
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, item] : value.items()) {
            std::string k = key;
            std::erase(k, '\0');
            out[k] = withoutNul(item);
        }
        return out;
    }
    return value;
}

void readWriteRead(std::string_view bytes)
{
    const json value = PropertyList::parse(bytes);
    if (!value.is_array() && !value.is_object())
        return;
    // "" is the answer for a value with no written form (a non-finite real).
    const std::string xml = PropertyList::toXml(value);
    if (xml.empty())
        return;
    if (PropertyList::parse(xml) != withoutNul(value))
        std::abort();
}

}  // namespace

// On a thread with a small stack, so input that needs a deep stack (nesting the reader or the
// release of its tree recurse through) fails at fuzzing sizes instead of only at megabytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        readWriteRead(*static_cast<std::string_view*>(arg));
        return nullptr;
    };
    if (pthread_create(&thread, &attr, run, &bytes) != 0)
        std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return 0;
}
