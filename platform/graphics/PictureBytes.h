#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The downloaded bytes of one picture, held to be decoded (again) off the main thread: while they
// wait for a decoder, or for a viewer page that may decode them again.
//
// All such bytes held in memory at once share one budget. Bytes that do not fit go to an unlinked
// file in the app's caches folder, which the decoder reads back; the file goes with its last
// holder, even when the process ends abruptly. Without that bound, a run of bodies at their caps
// (16 MB a viewer page) would pile up in memory.
class PictureBytes {
public:
    // Dozens of ordinary pictures; a viewer page at its body cap (16 MB) waits on disk.
    static constexpr std::size_t kMemoryBudget = 8u << 20;

    // Main thread. In memory when the budget has room, else on disk (in memory after all when
    // the file cannot be written: the picture still shows).
    static std::shared_ptr<const PictureBytes> keep(std::string body);

    ~PictureBytes();
    PictureBytes(const PictureBytes&) = delete;
    PictureBytes& operator=(const PictureBytes&) = delete;

    // The bytes for as long as it lives. From disk they are mapped, so what a decoder skips (a
    // JPEG's comment segments) is never read in.
    class Reading {
    public:
        Reading(Reading&& other) noexcept : bytes_(other.bytes_), mapped_(other.mapped_) { other.mapped_ = nullptr; }
        Reading& operator=(Reading&&) = delete;
        ~Reading();
        std::string_view bytes() const { return bytes_; }

    private:
        friend class PictureBytes;
        Reading() = default;
        std::string_view bytes_;
        void* mapped_ = nullptr;
    };
    // Any thread. Empty when the file cannot be mapped.
    Reading read() const;
    std::size_t size() const { return size_; }
    bool onDisk() const { return fd_ >= 0; }

    // Main thread: what the kept bytes take of the budget now.
    static std::size_t heldInMemory();

private:
    PictureBytes() = default;

    std::string memory_;  // when not on disk
    int fd_ = -1;
    std::size_t size_ = 0;
};

}  // namespace platform
