#pragma once

// Test support: the loopback HTTP receiver (http_receiver.py beside this file) as a fixture
// member. It is started on 127.0.0.1 and a free port when the object is made, and killed when it
// goes; LoggedLines gives the request lines it received, in order. Which answer a request gets is
// chosen by its path (see the script). A receiver that cannot be started fails the test with the
// reason: the tests need /usr/bin/python3.

#include "platform/process.h"
#include "scratch_environment.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace test_support
{

class HttpReceiver
{
public:
    static constexpr const char* kPython = "/usr/bin/python3";

    HttpReceiver()
    {
        platform::ProcessOptions options;
        options.program = kPython;
        options.arguments = {MIRELTA_SOURCE_DIR "/tests/platform/http_receiver.py", "--port-file",
                             m_folder / "port", "--log", m_folder / "requests.log"};
        options.outputFile = m_folder / "receiver-output.txt";
        if (!m_process.Start(options))
        {
            ADD_FAILURE() << "the HTTP receiver needs " << kPython << ": " << m_process.Error();
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::ifstream in(m_folder / "port");
            if (in >> m_port)
                return;
            if (m_process.WaitFor(std::chrono::milliseconds(20)))
                break;
        }
        ADD_FAILURE() << "the HTTP receiver did not start: " << ReadFile(m_folder / "receiver-output.txt");
    }

    ~HttpReceiver()
    {
        m_process.Kill();
        m_process.Wait();
    }

    HttpReceiver(const HttpReceiver&) = delete;
    HttpReceiver& operator=(const HttpReceiver&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // The request lines logged so far. The receiver logs a line before it answers, so once an
    // exchange has ended its line is here.
    std::vector<std::string> LoggedLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_folder / "requests.log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A proxy named in the environment must not take loopback requests elsewhere.
    ScopedEnvironment m_noProxy{"no_proxy", "127.0.0.1,localhost"};
    ScratchFolder m_folder;
    platform::Process m_process;
    int m_port = 0;
};

} // namespace test_support
