#pragma once

// The checks that the Open Marker and Map Data dialog runs on the chosen files before the engine
// imports them: Flapjack genotype and map files, MapQTL locus and map files, and R/qtl
// comma-separated files. They read marker names and counts, report what does not agree in
// message boxes and answer pass or fail; they build nothing for the analyses. Files are read as
// bytes through a Byte_Source (sheet/model/storage/byte_source.h): only regular files, every line
// and name bounded, so that no file can make a check read past its end or hold more than a few
// pieces of it at once. Each check also takes sources directly (the named files' versions open
// the files, report the ones that cannot be opened, and go on with their sources), so that tests
// and fuzz targets run in memory.

#include <string>

class Byte_Source;
class CQTLPopulation;

// Where the checks show their messages: the dialog answers with its message boxes, tests record.
class IMarkerCheckMessages
{
public:
    virtual ~IMarkerCheckMessages() = default;
    // kind 0 information, 2 error; overMainWindow: the box belongs to the main window rather
    // than to the dialog.
    virtual void Show(const std::string& text, int kind, bool overMainWindow) = 0;
};

inline constexpr int kMarkerCheckInformation = 0;
inline constexpr int kMarkerCheckError = 2;

// The longest marker name that is compared; longer names are cut.
inline constexpr std::size_t kMarkerNameLength = 128;

// The Flapjack map file's marker names must be unique (without regard to case); the genotype
// file's header fields (split at the separator) are compared with them. Differences in the
// counts or in the names are reported as information and pass; only the markers the two files
// share are imported. Fails without a message when either name is empty.
bool CheckFlapjackFiles(const std::string& genotypeFile, const std::string& mapFile,
                        IMarkerCheckMessages& messages, char separator);
bool CheckFlapjackFiles(Byte_Source& genotypes, Byte_Source& map, IMarkerCheckMessages& messages,
                        char separator);

// The MapQTL locus file's header ("nind", "nloc", "popt") and loci are checked against the map
// file's markers; individualNames tells whether the locus file has an "individual names:"
// section. Fails without a message when either name is empty.
bool CheckMapQtlFiles(const std::string& locusFile, const std::string& mapFile,
                      IMarkerCheckMessages& messages, bool& individualNames);
// locusFile names the locus file in the messages.
bool CheckMapQtlFiles(Byte_Source& locus, Byte_Source& map, const std::string& locusFile,
                      IMarkerCheckMessages& messages, bool& individualNames);

// Reads "popt", "nloc" and "nind" from the first 20 lines of the locus file into the population
// and the counts. 0: unreadable or no population given; 1: read; 3: a HAP population, which is
// not supported (returned as soon as its line is read).
inline constexpr int kLocusHeaderUnreadable = 0;
inline constexpr int kLocusHeaderRead = 1;
inline constexpr int kLocusHeaderHaploid = 3;
int ReadMapQtlLocusHeader(const std::string& locusFile, long& loci, long& individuals,
                          CQTLPopulation& population);
int ReadMapQtlLocusHeader(Byte_Source& locus, long& loci, long& individuals, CQTLPopulation& population);

// Reads the layout of an R/qtl CSV file: when its lines 2 and 3 hold no digit after their sixth
// comma the markers run in columns and count is taken from the header's commas, otherwise they
// run in rows and count is the number of line feeds less 3. 0: the file cannot be read; 1: read;
// 2: markers in columns with a header that holds no field after its first (the dialog's "File
// is not in correct format." case).
inline constexpr int kRqtlFileUnreadable = 0;
inline constexpr int kRqtlFileRead = 1;
inline constexpr int kRqtlFileMalformed = 2;
int CheckRqtlCsvFile(const std::string& csvFile, long& count);
int CheckRqtlCsvFile(Byte_Source& csv, long& count);
