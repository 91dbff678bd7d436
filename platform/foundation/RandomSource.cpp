#include "platform/foundation/RandomSource.h"

#include <cerrno>
#include <chrono>
#include <sys/random.h>

namespace platform {

namespace {
std::shared_ptr<RandomSource>& slot()
{
    static std::shared_ptr<RandomSource> source;
    return source;
}
}  // namespace

std::uint32_t RandomSource::uniform(std::uint32_t k)
{
    if (k < 2)
        return 0;
    // Values from `limit` up would make some results more likely than others: draw again.
    // Small values map to themselves, so a scripted source stays easy to read in tests.
    const std::uint64_t limit = (std::uint64_t(1) << 32) - ((std::uint64_t(1) << 32) % k);
    std::uint32_t r = next();
    for (int tries = 0; r >= limit && tries < 64; ++tries)
        r = next();
    return r % k;
}

RandomSource& RandomSource::current()
{
    auto& s = slot();
    if (!s)
        s = std::make_shared<SystemRandomSource>();
    return *s;
}

void RandomSource::install(std::shared_ptr<RandomSource> source) { slot() = std::move(source); }

std::uint32_t SystemRandomSource::next()
{
    std::uint32_t value = 0;
    auto* p = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        ssize_t n = getrandom(p + got, sizeof value - got, 0);
        if (n > 0)
            got += std::size_t(n);
        else if (n < 0 && errno != EINTR)
            break;
    }
    if (got < sizeof value)  // no kernel generator: still vary, though not cryptographically
        value ^= static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() * 2654435761u);
    return value;
}

std::uint32_t ScriptedRandomSource::next()
{
    if (values_.empty())
        return 0;
    return values_[drawn_++ % values_.size()];
}

}  // namespace platform
