// A small program that the process tests start: each mode shows one thing the runner must get
// right (arguments, exit code, environment, folder, output streams, inherited descriptors).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

int PrintArguments(int argc, char** argv)
{
    // Zero bytes separate the arguments, so that any text inside one comes back unchanged.
    for (int i = 2; i < argc; ++i)
        std::cout << argv[i] << '\0';
    return 0;
}

int PrintOpenDescriptors()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
        return 2;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder))
    {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own)
            std::cout << fd << '\n';
    }
    ::closedir(folder);
    return 0;
}

// Writes its process id and session id to the file, after a pause, for the detached start.
int ReportIdentity(const char* path)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string temporary = std::string(path) + ".part";
    std::ofstream(temporary) << ::getpid() << ' ' << ::getsid(0) << '\n';
    return std::rename(temporary.c_str(), path) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args")
        return PrintArguments(argc, argv);
    if (mode == "exit" && argc > 2)
        return std::atoi(argv[2]);
    if (mode == "env" && argc > 2)
    {
        const char* value = std::getenv(argv[2]);
        std::cout << (value != nullptr ? value : "<unset>");
        return 0;
    }
    if (mode == "cwd")
    {
        char* folder = ::getcwd(nullptr, 0);
        std::cout << (folder != nullptr ? folder : "");
        std::free(folder);
        return 0;
    }
    if (mode == "sleep" && argc > 2)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "streams" && argc > 3)
    {
        std::cout << argv[2] << std::flush;
        std::cerr << argv[3] << std::flush;
        return 0;
    }
    if (mode == "fds")
        return PrintOpenDescriptors();
    if (mode == "identity" && argc > 2)
        return ReportIdentity(argv[2]);
    std::cerr << "platform_test_child: unknown mode\n";
    return 99;
}
