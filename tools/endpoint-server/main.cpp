// endpoint-server: the local stand-in for the maker's endpoint (see README.md).
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/endpoint-server/EndpointStandIn.h"
#include "tools/endpoint-server/SettingsFile.h"
#include "tools/endpoint-server/Token.h"

namespace {

// Used when neither --key nor the bundled settings file gives one.
constexpr const char* kFallbackKey = "5D0C7B2E-9A41-4F86-B3E5-0C2A7D9F1E64";

void usage() {
    std::cerr << "usage: endpoint-server --dir DIR [--port N] [--key KEY] [--config FILE]\n"
                 "                       [--settings-out FILE] [--ready-file FILE] [--keep-alive SECONDS]\n";
}

// Returns the EndpointKey string from resources/Info.plist under the HDW_SOURCE_DIR macro's
// directory, and falls back to kFallbackKey when readPlistString yields nothing.
std::string defaultKey() {
    if (auto key = endpoint::readPlistString(std::filesystem::path(HDW_SOURCE_DIR) / "resources" / "Info.plist",
                                             "EndpointKey")) {
        return *key;
    }
    return kFallbackKey;
}

bool writeAtomically(const std::filesystem::path& file, const std::string& content) {
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename, so the content is flushed to the
        // temporary file first; the stream check catches an open or write failure.
        std::ofstream out(temp, std::ios::trunc);
        out << content;
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::rename(temp, file, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    endpoint::ServerOptions options;
    std::optional<std::string> key;
    std::optional<std::filesystem::path> settingsOut, readyFile;
    // Every flag takes the next argument as its value, so a flag in last position without a value
    // exits with status 2, as does an unknown flag.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--port")
            options.port = std::atoi(value.c_str());
        else if (arg == "--dir")
            options.dir = value;
        else if (arg == "--key")
            key = value;
        else if (arg == "--config")
            options.config = value;
        else if (arg == "--settings-out")
            settingsOut = value;
        else if (arg == "--ready-file")
            readyFile = value;
        else if (arg == "--keep-alive")
            options.keepAliveSeconds = std::atoi(value.c_str());
        else {
            usage();
            return 2;
        }
    }
    // The port may be 0 to 65535, and keep-alive must be at least 1; atoi turns non-numeric text
    // into 0, so such a keep-alive is refused here.
    if (options.dir.empty() || options.port < 0 || options.port > 65535 || options.keepAliveSeconds < 1) {
        usage();
        return 2;
    }
    // A --key argument wins over the plist or fallback key.
    options.key = key ? *key : defaultKey();
    if (!endpoint::isWellFormedKey(options.key)) {
        std::cerr
            << "endpoint-server: the key must be 36 characters, upper-case hex digits in 8-4-4-4-12 groups\n";
        return 2;
    }

    // Blocked before any thread starts, so the server's threads inherit the mask and the signal waits
    // for sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        endpoint::EndpointStandIn standIn(options.dir, options.key, options.config, options.port,
                                          options.keepAliveSeconds);
        if (settingsOut &&
            !endpoint::writeSettingsFile(*settingsOut, standIn.host(), options.key, standIn.caFile())) {
            std::cerr << "endpoint-server: cannot write " << *settingsOut << "\n";
            return 1;
        }
        // The ready file is written only after the settings file succeeded, so a watcher that sees
        // it can also rely on the settings file.
        if (readyFile && !writeAtomically(*readyFile, std::to_string(standIn.port()) + "\n")) {
            std::cerr << "endpoint-server: cannot write " << *readyFile << "\n";
            return 1;
        }
        // Only the port goes to stdout; the human-readable message goes to stderr, keeping stdout
        // machine-readable.
        std::cout << standIn.port() << std::endl;
        std::cerr << "endpoint-server: listening on " << standIn.baseUrl() << ", recording to "
                  << standIn.requestLogFile().string() << "\n";
        int received = 0;
        // Main sleeps here until SIGINT or SIGTERM arrives; leaving the try block then destroys
        // standIn before exiting with 0.
        sigwait(&signals, &received);
    } catch (const std::exception& e) {
        std::cerr << "endpoint-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
