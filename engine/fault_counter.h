#pragma once

// The engine fault counter: the setting "FaultId" of the key "Options" in the engine server's
// settings (registry mode 2), which the program shares with the engine server. Every
// read-increment-write holds the named lock "QuarNelFaultIncrementer", waiting at most 5000 ms,
// and switches the settings library to mode 2 and back to mode 1.

#include <cstdint>

inline constexpr const char* kFaultCounterLockName = "QuarNelFaultIncrementer";
inline constexpr int kFaultCounterLockTimeoutMs = 5000;

// With `reset`: writes 1, and the record becomes 1. Without: reads the value (1 when there is
// none) into the record and writes it plus 1. Returns 1 when done; 0 when the lock could not be
// had (the record becomes -1 when the wait timed out) or the setting could not be read or written.
int SetFaultId(std::int32_t& record, bool reset);

// Reads the value (1 when there is none) and writes it plus 1; called each time the program starts
// the engine server. When the lock cannot be had, shows "Unable to add event to log." as an error.
void IncrementFaultId();
