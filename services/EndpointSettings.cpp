/*
 * Reads the endpoint host, key and trusted CA file from the main bundle's settings each time they
 * are asked for.
 */
#include "services/EndpointSettings.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UrlConnection.h"

void EndpointSettings::apply()
{
    std::string ca = platform::Bundle::main().infoString("TrustedCAFile");
    // An empty setting is passed through as it is; otherwise a leading tilde is expanded.
    platform::UrlLoader::setTrustedCaFile(ca.empty() ? ca : platform::files::expandTilde(ca));
}

std::string EndpointSettings::url()
{
    return "https://" + platform::Bundle::main().infoString("EndpointHost") + "/PHP/SDK/V4/UserSDK/?";
}

std::string EndpointSettings::key() { return platform::Bundle::main().infoString("EndpointKey"); }
