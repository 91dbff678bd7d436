#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform {

enum class PhotoAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The device's photo library with its albums. On the desktop the library is the folder Pictures/
// of the app home, an album a folder in it, and a saved picture a PNG file in the album.
class PhotoLibrary {
public:
    // What the user allowed; authorized unless a test says otherwise.
    static PhotoAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(PhotoAuthorizationStatus status);

    static std::string libraryDirectory();
    // The folder of an album; "" for a name that is not a plain folder name ("", ".", "..", a "/").
    static std::string albumDirectory(const std::string& album);
    // The pictures of an album, by file name.
    static std::vector<std::string> albumFiles(const std::string& album);

    // "" on success, else what went wrong.
    using Completion = std::function<void(const std::string& error)>;
    // Saves the picture into the album, making the album when it is missing, under a new file name;
    // the work and the completion happen on a later turn. The save does not depend on this object
    // living on.
    void saveImage_toAlbum(ImagePtr image, const std::string& album, Completion completion);
};

}  // namespace platform
