/*
 * Advances a fault number kept in the settings shared with the engine server. Both entry points
 * take the same named lock first and then use one helper that switches the settings mode around
 * the access, so that the read and the write belong together. The scoped lock lasts until the
 * function returns.
 */
#include "engine/fault_counter.h"

#include "core/registry_settings.h"
#include "engine/engine_shell.h"
#include "platform/named_lock.h"

#include <functional>

namespace
{

constexpr const char* kKeyName = "Options";
constexpr const char* kValueName = "FaultId";

// Runs `body` in the engine server's settings mode and returns to the program's mode afterwards.
RegistryStatus InServerMode(const std::function<RegistryStatus()>& body)
{
    SetRegistryMode(kRegistryServerMode);
    // The status is kept rather than returned at once, so that the mode is switched back after a
    // failure too.
    const RegistryStatus status = body();
    SetRegistryMode(kRegistryProgramMode);
    return status;
}

RegistryStatus IncrementStored(std::int32_t& value)
{
    return InServerMode(
        [&value]
        {
            const RegistryStatus read = ReadRegistryInt(kKeyName, kValueName, 1, value);
            if (read != kRegistryOk)
                return read;
            // The caller keeps the number read while the next one is stored: with nothing stored
            // yet it gets 1, and 2 is written.
            return WriteRegistryInt(kKeyName, kValueName, value + 1);
        });
}

} // namespace

int SetFaultId(std::int32_t& record, bool reset)
{
    platform::NamedLock lock(kFaultCounterLockName);
    const platform::ScopedLock<platform::NamedLock> held(lock, kFaultCounterLockTimeoutMs);
    // Only a timeout marks the record; another lock failure leaves it as the caller passed it.
    if (held.status() == platform::LockStatus::TimedOut)
        record = -1;
    if (!held.locked())
        return 0;
    if (reset)
    {
        if (InServerMode([] { return WriteRegistryInt(kKeyName, kValueName, 1); }) != kRegistryOk)
            return 0;
        record = 1;
        return 1;
    }
    return IncrementStored(record) == kRegistryOk ? 1 : 0;
}

void IncrementFaultId()
{
    platform::NamedLock lock(kFaultCounterLockName);
    const platform::ScopedLock<platform::NamedLock> held(lock, kFaultCounterLockTimeoutMs);
    if (!held.locked())
    {
        GetEngineShell().ShowMessage("Unable to add event to log.", 2);
        return;
    }
    std::int32_t value = 0;
    IncrementStored(value);
}
