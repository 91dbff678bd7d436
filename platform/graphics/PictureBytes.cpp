/*
 * Keeps picture bytes either in a string counted against one atomic process-wide total or, when
 * adding them would pass the budget, in an unlinked temporary file. keep() chooses the place,
 * read() hands out a view that maps the file read-only for as long as the Reading lives, and the
 * destructor closes the descriptor or gives the counted bytes back.
 */
#include "platform/graphics/PictureBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/foundation/Paths.h"

namespace platform {

namespace {

// Taken on the main thread; given back wherever the last holder lets go (a decoder's worker drops
// the bytes it decoded).
std::atomic<std::size_t> gHeld{0};

// An unlinked file holding `bytes`, or -1.
int spill(const std::string& bytes)
{
    std::string path = AppHome::cachesDirectory() + "/picture-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::unlink(path.c_str());
    if (!files::writeAll(fd, bytes)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::shared_ptr<const PictureBytes> PictureBytes::keep(std::string body)
{
    std::shared_ptr<PictureBytes> kept(new PictureBytes);
    kept->size_ = body.size();
    // With 7 MB held, a 2 MB body makes 9 MB, past the 8 MB budget, so it is spilled to disk.
    if (gHeld.load() + body.size() > kMemoryBudget)
        kept->fd_ = spill(body);
    // Also reached when spill() failed: the bytes stay in memory and are counted, even over
    // budget.
    if (kept->fd_ < 0) {
        gHeld += body.size();
        kept->memory_ = std::move(body);
    }
    return kept;
}

PictureBytes::~PictureBytes()
{
    if (fd_ >= 0)
        ::close(fd_);
    else
        gHeld -= size_;
}

PictureBytes::Reading PictureBytes::read() const
{
    Reading reading;
    if (fd_ < 0) {
        reading.bytes_ = memory_;
    } else if (size_ > 0) {
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (mapped != MAP_FAILED) {
            reading.mapped_ = mapped;
            reading.bytes_ = std::string_view(static_cast<const char*>(mapped), size_);
        }
    }
    return reading;
}

PictureBytes::Reading::~Reading()
{
    // The length matches the one mapped; a moved-from Reading has a null mapped_, so nothing is
    // unmapped twice.
    if (mapped_)
        ::munmap(mapped_, bytes_.size());
}

std::size_t PictureBytes::heldInMemory() { return gHeld.load(); }

}  // namespace platform
