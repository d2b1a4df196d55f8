/*
 * Turns the local time into a day number with the time of day as its fraction. Sheet_Time_Now
 * reads through Sheet_Local_Time_Now, so an installed clock governs both.
 */
#include "sheet/model/registry/sheet_clock.h"

#include <ctime>

namespace
{

// Days from 1 January 1970 to the given civil date (proleptic Gregorian calendar).
long Days_From_Civil(long year, long month, long day)
{
    // Years are counted from March, which puts the leap day last: January 1970 is handled as month
    // 10, counted from 0, of 1969.
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long year_of_era = year - era * 400;
    const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

constexpr double EXCEL_DAY_OF_1970 = 25569.0; // 1 January 1970 in the Excel base
constexpr double ENGINE_MINUS_EXCEL = 109512.0;

Sheet_Clock_Function installed_clock = nullptr;

} // namespace

std::tm Sheet_Local_Time_Now()
{
    if (installed_clock)
        return installed_clock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void Set_Sheet_Clock(Sheet_Clock_Function clock)
{
    installed_clock = clock;
}

double Sheet_Time_Now()
{
    const std::tm local = Sheet_Local_Time_Now();
    const long days = Days_From_Civil(local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday);
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    // Noon on 1 January 1970 gives 0 + 25569 + 109512 + 0.5 = 135081.5.
    return days + EXCEL_DAY_OF_1970 + ENGINE_MINUS_EXCEL + seconds / 86400.0;
}
