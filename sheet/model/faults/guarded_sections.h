#pragma once

// Guarded sections of the spreadsheet's window handlers and dispatchers, and the filter that
// decides what a fault shows and whether the section's handler runs.
//
// A guarded section catches C++ exceptions only. Allocation failure (std::bad_alloc) counts as
// the memory fault: it shows "Error: A Memory fault has occurred." and the handler runs. A
// hardware fault (a bad pointer, an integer division by zero) is never caught and continued:
// the state of the process is unknown after one, and the sanitizer build reports it instead.

#include <cstdint>
#include <new>

// The fault codes of the filter's table.
enum Fault_Code : uint32_t
{
    FAULT_GUARD_PAGE = 0x80000001u,
    FAULT_MISALIGNED_DATA = 0x80000002u,
    FAULT_ACCESS_VIOLATION = 0xc0000005u,
    FAULT_IN_PAGE_ERROR = 0xc0000006u,
    FAULT_INVALID_HANDLE = 0xc0000008u,
    FAULT_NO_MEMORY = 0xc0000017u,
    FAULT_ILLEGAL_INSTRUCTION = 0xc000001du,
    FAULT_SEGMENT_NOTIFICATION = 0x40000005u,
    FAULT_FLOAT_DENORMAL_OPERAND = 0xc000008du,
    FAULT_FLOAT_DIVIDE_BY_ZERO = 0xc000008eu,
    FAULT_FLOAT_INEXACT_RESULT = 0xc000008fu,
    FAULT_FLOAT_INVALID_OPERATION = 0xc0000090u,
    FAULT_FLOAT_OVERFLOW = 0xc0000091u,
    FAULT_FLOAT_STACK_CHECK = 0xc0000092u,
    FAULT_FLOAT_UNDERFLOW = 0xc0000093u,
    FAULT_INTEGER_DIVIDE_BY_ZERO = 0xc0000094u,
    FAULT_INTEGER_OVERFLOW = 0xc0000095u,
    FAULT_FLOAT_MULTIPLE_FAULTS = 0xc00002b4u,
    FAULT_FLOAT_MULTIPLE_TRAPS = 0xc00002b5u,
    // Any other C++ exception: no message, the handler runs.
    FAULT_OTHER_EXCEPTION = 0xe0000001u,
};

constexpr int FAULT_RUN_HANDLER = 1;
constexpr int FAULT_CONTINUE = -1;

// Shows the fault's message, if it has one, as an error and returns FAULT_RUN_HANDLER or
// FAULT_CONTINUE: memory faults, floating-point and integer division by zero and integer
// overflow run the handler with a message; invalid floating-point operations continue with a
// warning text; denormal, inexact, overflow and underflow results continue silently; any other
// code runs the handler silently.
int Exception_Message(uint32_t code);

// Runs body(); when it throws, the filter is asked about the exception and handler() runs.
// Returns true when body() ended normally. Continuing where the fault happened is impossible
// after an exception, so a code that would continue runs the handler too; none of the codes an
// exception maps to does.
template <typename Body, typename Handler> bool Run_Guarded(Body&& body, Handler&& handler)
{
    try
    {
        body();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        Exception_Message(FAULT_NO_MEMORY);
    }
    catch (...)
    {
        Exception_Message(FAULT_OTHER_EXCEPTION);
    }
    handler();
    return false;
}
