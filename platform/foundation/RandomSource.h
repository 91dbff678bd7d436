#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Random 32-bit numbers. The app takes them from current(); tests install a scripted source.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::uint32_t next() = 0;

    // Uniform in [0, k) without modulo bias; 0 when k is 0.
    std::uint32_t uniform(std::uint32_t k);

    static RandomSource& current();
    // Installs a source; null restores the system's cryptographic one.
    static void install(std::shared_ptr<RandomSource> source);
};

// The kernel's cryptographic generator (getrandom), unseeded.
class SystemRandomSource final : public RandomSource {
public:
    std::uint32_t next() override;
};

// Returns the given values in turn, starting over after the last (0 when given none).
class ScriptedRandomSource final : public RandomSource {
public:
    explicit ScriptedRandomSource(std::vector<std::uint32_t> values) : values_(std::move(values)) {}
    std::uint32_t next() override;
    std::size_t drawn() const { return drawn_; }

private:
    std::vector<std::uint32_t> values_;
    std::size_t drawn_ = 0;
};

}  // namespace platform
