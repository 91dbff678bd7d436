#include <cstdio>

int main(int, char**)
{
    std::puts("hdwallpapers: the application is not assembled yet");
    return 0;
}
