#pragma once

// Checks for the outside programs and packages that cross-check tests run (Rscript, xmllint,
// Python modules, the R stand-ins). A test that needs one asserts it first and fails, naming
// what is missing and where it comes from; it never skips, since a skipped check counts as a
// pass and would hide that the check did not run. scripts/setup.sh (`make setup`) installs the
// Debian packages of scripts/packages.txt; the build installs the R stand-ins.

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// Whether the program at the absolute path `program` can be run. `package` is the Debian
// package that brings it.
inline ::testing::AssertionResult HaveProgram(const std::string& program, const std::string& package)
{
    if (::access(program.c_str(), X_OK) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << program << " is missing or cannot be run, and this test runs it: "
                                         << "install the Debian package " << package
                                         << " (listed in scripts/packages.txt; `make setup` installs it)";
}

// Whether /usr/bin/python3 (Debian's, which owns the python3-* packages) imports `module`.
// `module` is a fixed name written in the test, never outside input.
inline ::testing::AssertionResult HavePythonModule(const std::string& module, const std::string& package)
{
    ::testing::AssertionResult python = HaveProgram("/usr/bin/python3", "python3");
    if (!python)
        return python;
    const std::string command = "/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "/usr/bin/python3 cannot import " << module
                                         << ", and this test needs it: install the Debian package " << package
                                         << " (listed in scripts/packages.txt; `make setup` installs it)";
}

// Whether the R package `name` is installed in the library folder `library` (a stand-in that
// the build installs there; `target` is the CMake target that does it).
inline ::testing::AssertionResult HaveRPackage(const std::filesystem::path& library, const std::string& name,
                                               const std::string& target)
{
    if (std::filesystem::exists(library / name / "DESCRIPTION"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the R package " << name << " is not installed in " << library.string()
           << ", and this test runs R scripts that load it: build the target " << target;
}
