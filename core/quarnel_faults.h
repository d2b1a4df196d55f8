#pragma once

// The first fault or warning that the engine reported since the record was last armed.

#include <cstdint>
#include <string>

class CQuarnelFaults
{
public:
    // An armed record: pending, with the given code and kind.
    CQuarnelFaults(std::int32_t code, bool isFault) : m_isFault(isFault), m_pending(true), m_code(code) {}
    virtual ~CQuarnelFaults() = default;

    void SetCode(std::int32_t code) { m_code = code; }
    void SetFault(bool isFault) { m_isFault = isFault; }
    void SetPending(bool pending) { m_pending = pending; }
    std::int32_t GetCode() const { return m_code; }
    bool IsFault() const { return m_isFault; }
    bool IsPending() const { return m_pending; }

    // "Fault <code>, code" or "Warning <code>, code": the text with which the engine's report
    // of it begins in the Output window.
    std::string GetText() const;

private:
    bool m_isFault;
    bool m_pending;
    std::int32_t m_code;
};
