#pragma once

// R data files of serialization version 3 (R's default since 3.6.0) as version 2, the form the
// reader reads: the header without its native-encoding string, and the compact vectors R writes
// in version 3 only (compact integer and real sequences such as 1:n, wrapped vectors, numbers
// turned into texts and not yet made) written out in full. Every other item is copied as it
// stands, with the references to R's symbol table renumbered where a compact vector's class
// symbols are left out. The copy is in the binary form for a file of either form: an ASCII
// file's items are read as the reader of the ASCII form reads them (its texts unescaped).

#include <cstddef>
#include <cstdint>
#include <string>

// What *problem says of a file whose compact sequences hold more values than it has bytes.
constexpr const char* SEQUENCES_BEYOND_SIZE =
    "its compact sequences hold more values than the file has bytes";

// Whether the bytes begin with the header of version 3 ("RDX3\nX\n" or "RDA3\nA\n").
bool Is_R_Version3(const unsigned char* data, std::size_t size);

// The version-2 bytes of a version-3 file into *out, and into *sequence_values (when given) the
// values that its compact sequences were expanded to, each a value that no byte of the file
// stands for (together at most as many as the file has bytes: SEQUENCES_BEYOND_SIZE); false with *problem
// saying what could not be read (a damaged file, or a compact vector of a kind not written out).
bool R_Version3_To_Version2(const unsigned char* data, std::size_t size, std::string* out,
                            std::string* problem, int64_t* sequence_values = nullptr);
