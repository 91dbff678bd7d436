/*
 * Maps the photo library onto folders under the app home: each album is a single-name folder in
 * Pictures/, and each saved picture is a PNG numbered upward from IMG_0001.png. The authorization
 * status is one process-wide value that a save checks first. saveImage_toAlbum posts all the work
 * to a task holding copies of its arguments, then hands the completion an error text that is empty
 * on success.
 */
#include "platform/services/PhotoLibrary.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

PhotoAuthorizationStatus g_status = PhotoAuthorizationStatus::Authorized;

// Next free "IMG_0001.png" of a folder.
std::string newFileName(const std::string& folder)
{
    // Tries IMG_0001.png, IMG_0002.png and so on, returning the first absent name; with the first
    // two present it gives IMG_0003.png. Past 9999 the number simply grows wider.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.png", n);
        if (!files::exists(files::join(folder, name)))
            return name;
    }
}

std::string save(const ImagePtr& image, const std::string& album)
{
    // NotDetermined is let through; only Denied and Restricted stop the save.
    if (PhotoLibrary::authorizationStatus() == PhotoAuthorizationStatus::Denied ||
        PhotoLibrary::authorizationStatus() == PhotoAuthorizationStatus::Restricted)
        return "no access to the photo library";
    if (!image)
        return "no picture to save";
    const std::string folder = PhotoLibrary::albumDirectory(album);
    if (folder.empty())
        return "\"" + album + "\" is not a valid album name";
    // The second check refuses a path that exists but is not a folder.
    if (!files::createDirectories(folder) || !files::isDirectory(folder))
        return "the album folder " + folder + " cannot be made";
    const std::string bytes = image->pngData();
    if (bytes.empty())
        return "the picture cannot be encoded";
    const std::string path = files::join(folder, newFileName(folder));
    if (!files::writeAtomically(path, bytes))
        return "the picture cannot be written to " + path;
    return "";
}

}  // namespace

PhotoAuthorizationStatus PhotoLibrary::authorizationStatus() { return g_status; }
void PhotoLibrary::setAuthorizationStatus(PhotoAuthorizationStatus status) { g_status = status; }

std::string PhotoLibrary::libraryDirectory() { return files::join(AppHome::root(), "Pictures"); }

std::string PhotoLibrary::albumDirectory(const std::string& album)
{
    // The name comes from the settings; it must not lead out of the library.
    if (!files::isSingleName(album))
        return "";
    return files::join(libraryDirectory(), album);
}

std::vector<std::string> PhotoLibrary::albumFiles(const std::string& album)
{
    std::vector<std::string> names;
    const std::string folder = albumDirectory(album);
    std::error_code ec;
    // An invalid name and a missing album both give an empty list; passing ec keeps the iteration
    // from throwing.
    if (folder.empty() || !files::isDirectory(folder))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            names.push_back(entry.path().filename().string());
    // Sorted by name, so the zero-padded pictures come out in save order up to IMG_9999.
    std::sort(names.begin(), names.end());
    return names;
}

void PhotoLibrary::saveImage_toAlbum(ImagePtr image, const std::string& album, Completion completion)
{
    RunLoop::main().post([image = std::move(image), album, completion = std::move(completion)] {
        const std::string error = save(image, album);
        if (completion)
            completion(error);
    });
}

}  // namespace platform
