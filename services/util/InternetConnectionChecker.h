#pragma once

// A yes/no test of the default route.
class InternetConnectionChecker {
public:
    // YES when the route is reachable without first setting up a connection.
    static bool connectedToNetwork();
};
