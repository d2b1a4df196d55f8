/*
 * Resets the global date settings and decimal comma around a test and collects the date code's
 * messages as kind, colon, text. Record is static and has no fixture object to write to, so the
 * list is a function-level static that SetUp must empty.
 */
#pragma once

#include "sheet/model/dates_numbers/dates.h"
#include "sheet/model/dates_numbers/number_format.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every date and number test starts from the default settings and records messages.
class Date_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reset_Date_Settings();
        Set_Decimal_Comma(0);
        Messages().clear();
        Set_Date_Message_Handler(&Record);
    }
    void TearDown() override
    {
        Set_Date_Message_Handler(nullptr);
        Reset_Date_Settings();
        Set_Decimal_Comma(0);
    }

    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static void Record(const char* text, int kind)
    {
        Messages().push_back(std::to_string(kind) + ":" + text);
    }

    // Leaves base behind as the global date base, which Make_Date reads instead of taking a
    // parameter.
    static double Date_In(int base, int day, int month, int year)
    {
        Set_Date_Base(base);
        return Make_Date(day, month, year);
    }
    static std::string Written(double x, int base, int format)
    {
        std::string text;
        Write_Date(&text, x, base, format);
        return text;
    }
};
