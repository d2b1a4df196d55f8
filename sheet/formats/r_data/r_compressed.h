#pragma once

// R data files as R's save() writes them by default: compressed whole with gzip (the default),
// bzip2 or xz (save(compress = "bzip2") and "xz"). The reader uncompresses them itself, so that
// its messages name the user's file and no temporary copy is made.

#include <cstddef>
#include <string>

enum R_Compression : int
{
    R_UNCOMPRESSED = 0,
    R_GZIP = 1,
    R_BZIP2 = 2,
    R_XZ = 3,
};

// The compression whose signature the first `size` bytes begin with; R_UNCOMPRESSED for any
// other bytes.
R_Compression R_Compression_Of(const unsigned char* bytes, std::size_t size);

// The most bytes a compressed file of `file_size` bytes may uncompress to: 1032 times its size
// (deflate's own greatest ratio, so no gzip file is refused), and never less than 64 MiB.
std::size_t R_Uncompressed_Limit(std::size_t file_size);

// The uncompressed bytes of the open file `fd` of `file_size` bytes (read from its start; the
// file is not closed), compressed as `compression` says, into *out. Several streams one after
// the other (as parallel compressors write them) are read in turn. False with *problem saying
// why (the file is damaged or cut short, a read failed, it uncompresses to more than
// R_Uncompressed_Limit, or there is no memory for the bytes); *out is then empty.
bool Uncompress_R_File(int fd, R_Compression compression, std::size_t file_size, std::string* out,
                       std::string* problem);
