/*
 * Each class makes its change in the constructor and undoes it in the destructor, so a test gets
 * its surroundings back even when it leaves early. IsolatedUserFolders combines the other two: one
 * scratch folder, and three variables pointing into it.
 */
#pragma once

// Test support: a scratch folder removed after the test, environment variables set for one test,
// and the user's configuration, runtime and temporary folders moved into a scratch folder so that
// a test never touches the real user's settings, locks or temporary files.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace test_support
{

class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        // Copied at once, since the setenv below may invalidate the pointer.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* m_name;
    // Empty when the variable was unset, which differs from set to an empty text.
    std::optional<std::string> m_old;
};

class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp overwrites the six X's in place, hence a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "mirelta-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        // With an error code remove_all reports failures here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

class IsolatedUserFolders
{
public:
    IsolatedUserFolders()
        : m_config("XDG_CONFIG_HOME", m_scratch / "config"),
          m_runtime("XDG_RUNTIME_DIR", m_scratch / "runtime"), m_temp("TMPDIR", m_scratch / "tmp")
    {
        std::filesystem::create_directory(m_scratch / "runtime");
        std::filesystem::permissions(m_scratch / "runtime", std::filesystem::perms::owner_all);
        std::filesystem::create_directory(m_scratch / "tmp");
    }

    const ScratchFolder& scratch() const { return m_scratch; }
    std::string configFolder() const { return m_scratch / "config"; }

private:
    // Must stay the first member: the others take their values from its path, and they are
    // restored before it is removed.
    ScratchFolder m_scratch;
    ScopedEnvironment m_config;
    ScopedEnvironment m_runtime;
    ScopedEnvironment m_temp;
};

} // namespace test_support
