#include "sheet/files/book/book_format.h"

int Factor_Code_Width(int64_t codes)
{
    if (codes <= 3)
        return 2;
    if (codes <= 15)
        return 4;
    if (codes <= 255)
        return 8;
    if (codes <= 65535)
        return 16;
    return 32;
}

int Factor_Code_Width_Allowed(int width, int64_t codes)
{
    switch (width)
    {
    case 2:
        return codes <= 3;
    case 4:
        return codes <= 15;
    case 8:
        return codes <= 255;
    case 16:
        return codes <= 65535;
    case 32:
        return 1;
    default:
        return 0;
    }
}

int64_t Factor_Codes_Length(int width, int64_t values)
{
    // The packed forms count (m - 1) / d + 1 code bytes, truncating toward zero; for m = 0 that
    // is one byte more than is written, as files written so far have it.
    switch (width)
    {
    case 2:
        return (values - 1) / 4 + 10;
    case 4:
        return (values - 1) / 2 + 10;
    case 8:
        return values + 9;
    case 16:
        return 2 * values + 9;
    default:
        return 4 * values + 9;
    }
}

int64_t Restriction_Bit_Bytes(int64_t rows)
{
    return (rows - 1) / 8 + 1;
}
