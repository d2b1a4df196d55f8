#pragma once

// The program's settings library: free functions that form the key paths of this program, of its
// engine server and of the engine's graphics program, create keys on demand and read and write
// 32-bit integer and text values. The values live in the user's settings store
// (platform/settings_store.h), which the engine server reads and writes too.
//
// Key paths, relative to the user's store, by mode:
//   1: Software\Halcyr\<product>\<edition>\<key>           (this program's settings)
//   2: Software\Halcyr\<product>\<edition>\Server\<key>    (the engine server's settings)
//   3: Software\Halcyr\<product>\<edition>\Plotvane\<key>  (the graphics program's settings)
// For this program the product is "Mirelta" and the edition "v1.0": the key "Options" of mode 1 is
// Software\Halcyr\Mirelta\v1.0\Options.
//
// A key path may be at most kMaxRegistryPathLength characters long; a longer one is refused, never
// shortened. The library keeps one global state and has no lock: use it from one thread.

#include <cstddef>
#include <cstdint>
#include <string>

enum RegistryStatus : int
{
    kRegistryOk = 0,
    kRegistryNotInitialised = 1,
    kRegistryKeyMissing = 2,   // only RegistryKeyExists
    kRegistryNullArgument = 3, // a required argument is null, or a key name makes the path too long to read
    kRegistryKeyFailed = 4,    // a key cannot be opened or created (also: its path would be too long)
    kRegistryWriteFailed = 5,  // a value cannot be written
};

enum RegistryMode : int
{
    kRegistryProgramMode = 1,
    kRegistryServerMode = 2,
    kRegistryPlotvaneMode = 3,
};

// What DetectProductExecutable finds beside the program.
enum RegistryProductExecutable : int
{
    kEngineExecutableFound = 0,
    kProgramExecutableFound = 1,
    kNoProductExecutableFound = 3,
};

inline constexpr std::size_t kMaxRegistryPathLength = 399;

// Decides the product and edition the settings belong to (this program when its own executable
// stands beside it and the engine's does not; else the engine product, by the version file of the
// program, or of the engine server in mode 2) and sets the mode. A mode outside 1 to 3 keeps the
// current one (1 at first). 0 on success; 1 when the edition cannot be determined, and the library
// stays uninitialised.
RegistryStatus InitRegistrySettings(int mode);

// Makes 1, 2 or 3 the current mode; any other value is ignored. 1 before initialisation, else 0.
RegistryStatus SetRegistryMode(int mode);

// 0 when the key exists, 2 when it does not; 1 before initialisation; 3 for a null or too long name.
RegistryStatus RegistryKeyExists(const char* keyName);

// Sets `value` to the stored integer when the key holds an integer value of that name, else to
// `defaultValue` (a missing key or value, or a text value). 0 then; 1 before initialisation and 3
// for a null or too long name, both leaving `value` as it was.
RegistryStatus ReadRegistryInt(const char* keyName, const char* valueName, std::int32_t defaultValue,
                               std::int32_t& value);

// Sets `text` to the stored text when the key holds a non-empty text value of that name, else to
// `defaultText` (a missing key or value, an integer value, or an empty text); either is cut to its
// first `maxLength` characters (a UTF-8 sequence counts as one character and is never split).
// 0 then; 1 before initialisation and 3 for a null argument or a too long name, both leaving
// `text` as it was.
RegistryStatus ReadRegistryString(const char* keyName, const char* valueName, const char* defaultText,
                                  std::string& text, std::size_t maxLength);

// Stores the value, creating the key and the whole key chain when missing. 0 on success; 1 before
// initialisation; 3 for a null argument; 4 when the key cannot be created (an invalid key name, a
// path longer than kMaxRegistryPathLength, or a store that cannot be written); 5 when the key exists
// but the value cannot be written.
RegistryStatus WriteRegistryInt(const char* keyName, const char* valueName, std::int32_t value);
RegistryStatus WriteRegistryString(const char* keyName, const char* valueName, const char* text);

// Creates (or keeps) the chain Software, Halcyr, product, edition and, in modes 2 and 3, Server or
// Plotvane, and sets `chainPath` to the path of its last key. 0 on success; 1 before
// initialisation; 4 when a key cannot be created.
RegistryStatus CreateRegistryPath(std::string& chainPath);

// Sets `path` to the key path of `keyName` in the current mode. 0 on success; 1 before
// initialisation, 3 for a null name or one that makes the path longer than kMaxRegistryPathLength;
// `path` is left as it was on failure.
RegistryStatus BuildRegistryPath(const char* keyName, std::string& path);

// Looks in the program's folder: 0 when the engine "quarnel" is there, else 1 when this program
// "mirelta" is there, else 3.
RegistryProductExecutable DetectProductExecutable();

// The program file on whose folder product detection relies, and whose version file decides the
// engine product's edition. By default the running program; tests point it at a folder of their
// own. An empty path restores the default.
void SetRegistryProgramPath(const std::string& programPath);

// Returns the library to its state before InitRegistrySettings (uninitialised, mode 1, no edition);
// the path given to SetRegistryProgramPath stays.
void ResetRegistrySettings();
