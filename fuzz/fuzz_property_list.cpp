// The property-list reader: any bytes give a value or null, never a crash; a dictionary or
// array that was read is written and read back to the same value.
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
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

// Every input runs on one long-lived thread with a small stack, so input that needs a deep stack
// (nesting the reader or the release of its tree recurse through) fails at fuzzing sizes instead of
// only at megabytes. One thread for the whole run: starting a thread per input cost more system
// time than the input itself.
class SmallStackRunner {
public:
    SmallStackRunner()
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 256 * 1024);
        pthread_t thread;
        if (pthread_create(&thread, &attr, &SmallStackRunner::serve, this) != 0)
            std::abort();
        pthread_attr_destroy(&attr);
        pthread_detach(thread);
    }

    // Runs readWriteRead(bytes) on the thread and returns once it is done.
    void run(std::string_view bytes)
    {
        std::unique_lock lock(mutex_);
        input_ = &bytes;
        changed_.notify_one();
        changed_.wait(lock, [this] { return input_ == nullptr; });
    }

private:
    static void* serve(void* arg)
    {
        auto* self = static_cast<SmallStackRunner*>(arg);
        std::unique_lock lock(self->mutex_);
        for (;;) {
            self->changed_.wait(lock, [self] { return self->input_ != nullptr; });
            const std::string_view bytes = *self->input_;
            lock.unlock();
            readWriteRead(bytes);
            lock.lock();
            self->input_ = nullptr;
            self->changed_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::string_view* input_ = nullptr;  // the input being run; null while the thread waits
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Never destroyed: the thread waits on it until the process exits.
    static auto* runner = new SmallStackRunner;
    runner->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
