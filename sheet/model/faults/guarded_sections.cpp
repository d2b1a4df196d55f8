/*
 * Sorts a fault code into one of the message texts or none, and into a verdict on whether the
 * section's handler runs; the text is shown once, after the switch, and the verdict is returned.
 */
#include "sheet/model/faults/guarded_sections.h"

#include "sheet/model/registry/spreadsheet_shell.h"

int Exception_Message(uint32_t code)
{
    const char* text = nullptr;
    // Running the handler is the starting verdict, so only the floating-point groups that may
    // carry on change it, and an unlisted code such as FAULT_OTHER_EXCEPTION leaves with 1 and no
    // message.
    int result = FAULT_RUN_HANDLER;
    switch (code)
    {
    case FAULT_GUARD_PAGE:
    case FAULT_MISALIGNED_DATA:
    case FAULT_ACCESS_VIOLATION:
    case FAULT_IN_PAGE_ERROR:
    case FAULT_INVALID_HANDLE:
    case FAULT_NO_MEMORY:
    case FAULT_ILLEGAL_INSTRUCTION:
    case FAULT_SEGMENT_NOTIFICATION:
        text = "Error: A Memory fault has occurred.";
        break;
    case FAULT_FLOAT_DIVIDE_BY_ZERO:
        text = "Error: A Floating point Division by Zero has occurred.";
        break;
    case FAULT_FLOAT_INVALID_OPERATION:
    case FAULT_FLOAT_STACK_CHECK:
    case FAULT_FLOAT_MULTIPLE_FAULTS:
    case FAULT_FLOAT_MULTIPLE_TRAPS:
        text = "Warning: An Illegal Floating point calculation has occurred.";
        result = FAULT_CONTINUE;
        break;
    case FAULT_FLOAT_DENORMAL_OPERAND:
    case FAULT_FLOAT_INEXACT_RESULT:
    case FAULT_FLOAT_OVERFLOW:
    case FAULT_FLOAT_UNDERFLOW:
        result = FAULT_CONTINUE;
        break;
    case FAULT_INTEGER_DIVIDE_BY_ZERO:
        text = "Error: An Integer Division by Zero has occurred.";
        break;
    case FAULT_INTEGER_OVERFLOW:
        text = "Error: An Integer Overflow has occurred.";
        break;
    default:
        break;
    }
    if (text)
        Show_Sheet_Message(text, MESSAGE_ERROR);
    return result;
}
