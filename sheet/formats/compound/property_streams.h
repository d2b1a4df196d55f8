#pragma once

// The fixed streams written beside the workbook in a new compound document: for Excel 97 the
// SummaryInformation and DocumentSummaryInformation property sets (each padded to 4096 bytes
// by the writer), for Excel 5/95 the CompObj stream and a SummaryInformation without
// properties. Their names start with the control character the format gives them.

#include <cstddef>
#include <cstdint>

struct Property_Streams
{
    const char* first_name;
    std::size_t first_name_length;
    const unsigned char* first;
    uint32_t first_size;
    const char* second_name;
    std::size_t second_name_length;
    const unsigned char* second;
    uint32_t second_size;
};

// Excel 97: SummaryInformation, DocumentSummaryInformation; Excel 5/95: CompObj,
// SummaryInformation.
Property_Streams Get_Property_Streams(bool excel97);
