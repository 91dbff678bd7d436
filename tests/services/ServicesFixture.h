#pragma once

#include <string>

#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "services/util/ReadNWrite.h"
#include "tests/services/EndpointFixture.h"

// The endpoint fixture with the cache folder made, plus helpers for what the services leave behind.
class ServicesFixture : public EndpointFixture {
protected:
    ServicesFixture() { ReadNWrite::folderCreateOnDocumentDirecotoryWithName(displayName()); }

    static std::string displayName() { return platform::Bundle::main().infoString("CFBundleDisplayName"); }
    static std::string cacheFile(const std::string& name) { return ReadNWrite::cacheFilePath(name); }
    static bool cached(const std::string& name) { return platform::files::exists(cacheFile(name)); }

    // A small real picture, as PNG bytes.
    static std::string pngBytes(int side = 4)
    {
        platform::Image image(side, side, 1);
        for (int i = 0; i < side * side * 4; ++i)
            image.mutableData()[i] = 0xff;
        return image.pngData();
    }

    // The "app_data" a request carried, and its method.
    json appData(std::size_t index) const
    {
        return json::parse(field(fake->request(index).body, "data"))["data"]["app_data"];
    }
    std::string method(std::size_t index) const { return field(fake->request(index).body, "method"); }

    static std::string field(const std::string& body, const std::string& name)
    {
        const std::string head = "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        auto start = body.find(head);
        if (start == std::string::npos)
            return {};
        start += head.size();
        return body.substr(start, body.find("\r\n--", start) - start);
    }
};
