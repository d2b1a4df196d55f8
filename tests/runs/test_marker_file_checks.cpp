// The checks of marker and map files: tables of small files for each check with the messages
// they must show, and the files that R/qtl itself writes (Debian's r-cran-qtl, run by Rscript)
// in the "csv", "csvr" and "mapqtl" forms, which the checks must pass with the numbers of
// individuals and loci that R reports.

#include "core/qtl_population.h"
#include "runs/marker_file_checks.h"
#include "tests/core/scratch_folder.h"
#include "tests/outside_programs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Message
{
    std::string text;
    int kind;
    bool overMainWindow;
    // Equality covers all three fields, so the right text with the wrong kind or over the wrong
    // window still fails a test.
    bool operator==(const Message&) const = default;
};

// GoogleTest prints messages through this operator when a comparison fails, which shows the kind
// and window beside the text.
std::ostream& operator<<(std::ostream& out, const Message& m)
{
    return out << "[" << m.kind << (m.overMainWindow ? " main" : "") << "] " << m.text;
}

// Keeps what a check shows, in order, instead of opening a window. Comparing the whole list also
// catches a message too many.
class RecordingMessages : public IMarkerCheckMessages
{
public:
    void Show(const std::string& text, int kind, bool overMainWindow) override
    {
        shown.push_back({text, kind, overMainWindow});
    }
    std::vector<Message> shown;
};

// The Flapjack check shows a duplicate map marker over the main window, so that case passes true.
// The other errors expected here, the same duplicate in a MapQTL map among them, use the default.
Message Error(const std::string& text, bool main = false)
{
    return {text, kMarkerCheckError, main};
}
Message Information(const std::string& text)
{
    return {text, kMarkerCheckInformation, false};
}

// The first %s takes the genotype count and the second the map count. This notice is for unequal
// counts; the text below is for equal counts with different names.
const std::string kCountsDiffer =
    "The number of markers in the genotype file is different than the number of "
    "markers in the map file.\nNumber of markers in genotype file = %s, number of "
    "markers in map file = %s.\nOnly the markers in common between the genotype and "
    "map file will be imported.";
const std::string kNamesDiffer = "The genotype file contains markers that are not present in the map file "
                                 "and\nthe map file contains markers "
                                 "that are not present in the genotype file.\nOnly the markers in common "
                                 "between the genotype and map file "
                                 "will be imported.";

std::string CountsDiffer(const char* genotype, const char* map)
{
    std::string text = kCountsDiffer;
    text.replace(text.find("%s"), 2, genotype);
    // The first placeholder is gone by now, so the same search finds the second one. This holds as
    // long as the genotype text contains no "%s" itself.
    text.replace(text.find("%s"), 2, map);
    return text;
}

const std::string kThreeMarkers = "M1\t1\t0.0\nM2\t1\t5.5\nM3\t2\t0.0\n";

// A case may pass and still expect a message: differing markers give an information and the import
// can go on, while a duplicate gives an error and fails.
struct FlapjackCase
{
    const char* label;
    std::string map;
    std::string genotypes;
    char separator;
    bool passes;
    std::vector<Message> messages;
};

TEST(FlapjackFileChecks, Table)
{
    // The numbers in the notices follow from the headers. "Line" in the first cell is a fourth
    // name against three in the map; a '#' after M2 leaves two. In the long-name case the names
    // differ at character 131, beyond the 128 that are compared, so they count as duplicates.
    const std::vector<FlapjackCase> cases = {
        {"a map marker twice in different case",
         "M1\t1\t0\nM2\t1\t2\nm1\t1\t5\n",
         "\tM1\tM2\n",
         '\t',
         false,
         {Error("Duplicate marker found in map file: m1", true)}},
        {"matching header with comments before it",
         kThreeMarkers,
         "# fjFile = GENOTYPE\n#x\n\tM1\tM2\tM3\nG1\tA\tB\tA/B\n",
         '\t',
         true,
         {}},
        {"a header whose first cell is a name counts it as a marker",
         kThreeMarkers,
         "Line\tM1\tM2\tM3\n",
         '\t',
         true,
         {Information(CountsDiffer("4", "3"))}},
        {"as many markers, not the same ones",
         kThreeMarkers,
         "\tM1\tM2\tM4\n",
         '\t',
         true,
         {Information(kNamesDiffer)}},
        {"header names match the map without regard to case",
         kThreeMarkers,
         "\tm1\tm2\tm3\r\n",
         '\t',
         true,
         {}},
        {"a shared marker twice in the header",
         kThreeMarkers,
         "\tM1\tM2\tm1\n",
         '\t',
         false,
         {Error("Duplicate marker found in loc file: m1")}},
        {"runs of separators count as one, none at the ends", kThreeMarkers, ",,M1,,M2,M3,\n", ',', true, {}},
        {"a '#' ends the header",
         kThreeMarkers,
         "\tM1\tM2#\tM3\n",
         '\t',
         true,
         {Information(CountsDiffer("2", "3"))}},
        {"map lines: carriage returns, blank lines, comma and space separators, a header line",
         "M1,1,0\r\rM2 1 5\r",
         "\tM1\tM2\n",
         '\t',
         true,
         {}},
        {"map names keep their leading spaces",
         "  M1\t1\nM1\t1\n",
         "\tM1\n",
         '\t',
         true,
         {Information(CountsDiffer("1", "2"))}},
        {"names are compared in their first 128 characters",
         std::string(130, 'a') + "x\n" + std::string(130, 'a') + "y\n",
         "\tM1\n",
         '\t',
         false,
         {Error("Duplicate marker found in map file: " + std::string(128, 'a'), true)}},
        {"an empty genotype file has no markers",
         kThreeMarkers,
         "",
         '\t',
         true,
         {Information(CountsDiffer("0", "3"))}},
    };
    ScratchFolder folder;
    for (const FlapjackCase& c : cases)
    {
        // Both files are written anew for each case under the same names, so nothing of the case
        // before remains. The text is written as bytes because several cases depend on their exact
        // carriage returns and line feeds.
        ScratchFolder::WriteBytes(folder.PathOf("map.txt"), c.map);
        ScratchFolder::WriteBytes(folder.PathOf("geno.txt"), c.genotypes);
        // A new recorder for each case keeps the messages of one from being compared with those of
        // the next.
        RecordingMessages messages;
        EXPECT_EQ(
            CheckFlapjackFiles(folder.PathOf("geno.txt"), folder.PathOf("map.txt"), messages, c.separator),
            c.passes)
            << c.label;
        EXPECT_EQ(messages.shown, c.messages) << c.label;
    }
}

TEST(FlapjackFileChecks, MissingFilesAndNames)
{
    ScratchFolder folder;
    const std::string map = folder.PathOf("map.txt");
    const std::string genotypes = folder.PathOf("geno.txt");
    ScratchFolder::WriteBytes(map, kThreeMarkers);
    RecordingMessages messages;
    // An empty file name is refused without a message, whichever of the two it is. A name that is
    // given but cannot be opened gives an error, as the calls further down show.
    EXPECT_FALSE(CheckFlapjackFiles(genotypes, "", messages, '\t'));
    EXPECT_FALSE(CheckFlapjackFiles("", map, messages, '\t'));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(CheckFlapjackFiles(genotypes, map, messages, '\t'));
    // The map file stands in as genotype file so that the first argument can be opened and the
    // error must concern the second.
    EXPECT_FALSE(CheckFlapjackFiles(map, folder.Path(), messages, '\t')); // a folder is no map file
    // Two messages for four calls, in call order. Each failed opening is reported once.
    EXPECT_EQ(messages.shown,
              (std::vector<Message>{Error("Could not open Flapjack text genotype file: " + genotypes),
                                    Error("Could not open map file: " + folder.Path())}));
}

// The checks count three markers here: M1, M2 and M3. The comment, the group and chrom lines, the
// blank line and the last line "ab", which has no position, add nothing to the count.
const std::string kMapQtlMap = "; a map\ngroup 1\nM1 0.0\nM2 10.5\n\nchrom 2\nM3 0.0 ; third\nab\n";

struct MapQtlCase
{
    const char* label;
    std::string locus;
    std::string map;
    bool passes;
    std::vector<Message> messages;
    // The expected value of the output argument that tells whether the locus file names its
    // individuals. It stands last with a default, so just the case with such names has to give it.
    bool individualNames = false;
};

TEST(MapQtlFileChecks, Table)
{
    // A header that agrees with the map's three markers. Cases that use it fail or pass through
    // their loci or map, not through the header counts.
    const std::string header = "name = pop\npopt = RI8\nnloc = 3\nnind = 4\n";
    // With nind = 4 a locus is complete after four codes, so "M1 a b" and the next line "  a b"
    // make one locus, and "a b ab" holds four codes. In the case where no locus names a map
    // marker, nloc still says 3 but two loci follow, which gives the 2 against 3 in the error.
    const std::vector<MapQtlCase> cases = {
        {"nloc equal to the map's markers gives no notice",
         header + "M1 a b a b\nM2 a a b b\nM3 - - a b\n",
         kMapQtlMap,
         true,
         {}},
        {"a locus whose codes go on into the next line counts once",
         header + "M1 a b\n  a b\nM2 a a b b\nM3 a b ab ; two codes\n",
         kMapQtlMap,
         true,
         {}},
        {"header items several to a line, in any case; individual names end the loci",
         "NAME = pop NInd = 4\nPOPT = F2 NLOC = 3 ; the rest\nM1 aaaa\nM2 bbbb\nM3 abab\nindividual "
         "names:\n(x) y\n",
         kMapQtlMap,
         true,
         {},
         true},
        {"a CP population: two characters and a separator per code, phases skipped",
         "name = pop\npopt = CP\nnloc = 3\nnind = 3\nM1 <hkxhk> {01} hk hk kk\nM2 <abxcd> {00} ac\n bd ad\n"
         "M3 (x) lm ll ll\n",
         kMapQtlMap,
         true,
         {}},
        {"fewer loci than map markers",
         "name = pop\npopt = F2\nnloc = 2\nnind = 4\nM1 abab\nM2 abab\n",
         kMapQtlMap,
         false,
         {Error("The number of loci does not match the number of markers in the map file.\nNumber of loci = "
                "2, number "
                "of markers = 3.")}},
        {"more loci than map markers: those in the map are imported",
         "name = pop\npopt = F2\nnloc = 4\nnind = 4\nM1 abab\nX9 abab\nM2 abab\nM3 abab\n",
         kMapQtlMap,
         true,
         {Information(
             "The number of loci is greater than the number of markers in the map file.\nNumber of loci = 4, "
             "number of markers = 3.\nOnly the loci present in the map file will be imported.")}},
        {"a locus that the map does not hold",
         header + "M1 abab\nX9 abab\nM3 abab\n",
         kMapQtlMap,
         false,
         {Information(
             "Cannot import the map and marker data.\nThe loc file contains markers that are not present in "
             "the map file and\nthe map file contains markers that are not present in the loc file.")}},
        {"a map marker that no locus names",
         header + "M1 abab\nM2 abab\n",
         kMapQtlMap,
         false,
         {Error("The loci in the loc file are not all present in the map file.\nNumber of loci from loc file "
                "in map "
                "file = 2.\nThe number of loci in the map file = 3.")}},
        {"classification codes",
         header + "M1 a b (a b)\nM2 abab\nM3 abab\n",
         kMapQtlMap,
         false,
         {Error("Locus file includes classification type codes.\nClassification codes are not supported.")}},
        {"a map marker twice",
         header,
         "M1 0\nm1 5\n",
         false,
         {Error("Duplicate marker found in map file: m1")}},
        {"nind missing",
         "name = pop\npopt = F2\nnloc = 3\n",
         kMapQtlMap,
         false,
         {Error("Invalid value for nind in <loc>")}},
        {"nind not positive",
         "name = pop\npopt = F2\nnloc = 3\nnind = -2\n",
         kMapQtlMap,
         false,
         {Error("Invalid value for nind in <loc>")}},
        {"nloc zero",
         "name = pop\npopt = F2\nnloc = 0\nnind = 4\n",
         kMapQtlMap,
         false,
         {Error("Invalid value for nloc in <loc>")}},
    };
    ScratchFolder folder;
    const std::string locus = folder.PathOf("pop.loc");
    for (const MapQtlCase& c : cases)
    {
        ScratchFolder::WriteBytes(locus, c.locus);
        ScratchFolder::WriteBytes(folder.PathOf("pop.map"), c.map);
        RecordingMessages messages;
        // The flag starts with the opposite of the expected value, so a check that passes without
        // setting it is noticed.
        bool names = !c.individualNames;
        EXPECT_EQ(CheckMapQtlFiles(locus, folder.PathOf("pop.map"), messages, names), c.passes) << c.label;
        std::vector<Message> expected = c.messages;
        for (Message& m : expected)
        {
            // The folder's path is known only when the test runs, so the table writes "<loc>" and
            // these five characters are replaced by the real locus path. Messages without the mark
            // stay as they are.
            if (const std::size_t at = m.text.find("<loc>"); at != std::string::npos)
                m.text.replace(at, 5, locus);
        }
        EXPECT_EQ(messages.shown, expected) << c.label;
        // The flag is compared for files that pass. What it holds after a failed check is left
        // open, so callers should not rely on it then.
        if (c.passes)
        {
            EXPECT_EQ(names, c.individualNames) << c.label;
        }
    }
}

TEST(MapQtlFileChecks, MissingFiles)
{
    ScratchFolder folder;
    const std::string locus = folder.PathOf("pop.loc");
    const std::string map = folder.PathOf("pop.map");
    RecordingMessages messages;
    bool names = false;
    // The empty map name ends the check in silence, although the locus file does not exist either.
    EXPECT_FALSE(CheckMapQtlFiles(locus, "", messages, names));
    EXPECT_TRUE(messages.shown.empty());
    // Both files are missing now, but one error is expected, for the locus file. The check does
    // not go on to the map after that.
    EXPECT_FALSE(CheckMapQtlFiles(locus, map, messages, names));
    // The locus file now exists with a header that lacks popt and nloc. The expected error still
    // concerns the map, so the map is opened before an incomplete header is reported.
    ScratchFolder::WriteBytes(locus, "nind = 1\n");
    EXPECT_FALSE(CheckMapQtlFiles(locus, map, messages, names));
    EXPECT_EQ(messages.shown, (std::vector<Message>{Error("Could not open MapQTL locus file in " + locus),
                                                    Error("Could not open MapQTL map file in " + map)}));
}

TEST(MapQtlLocusHeader, PopulationsAndCounts)
{
    // A count of -1 means that the reader did not set it. For a haploid population reading stops
    // at popt: nind = 6 before that line is kept, while counts after it stay -1. BC2 is read as
    // eBC1, and RI8 gives eRIL with 8 generations. An unknown type leaves the population alone yet
    // counts as read; a header without popt does not, even with both counts set.
    const struct
    {
        const char* header;
        int result;
        CQTLPopulation::EType type;
        int generations;
        long loci;
        long individuals;
    } cases[] = {
        {"name = a\npopt = DH\nnloc = 12\nnind = 40\n", kLocusHeaderRead, CQTLPopulation::eDH1, 0, 12, 40},
        {"popt = dh1\nnloc=3\nnind=4", kLocusHeaderRead, CQTLPopulation::eDH1, 0, 3, 4},
        {"popt = BC2 ; backcross\nnind = 7\nnloc = 9\n", kLocusHeaderRead, CQTLPopulation::eBC1, 0, 9, 7},
        {"popt = F2\r\nnloc = 5\r\nnind = 6\r\n", kLocusHeaderRead, CQTLPopulation::eF2, 0, 5, 6},
        {"popt = CP\n", kLocusHeaderRead, CQTLPopulation::eCP, 0, -1, -1},
        {"POPT = RI8\n", kLocusHeaderRead, CQTLPopulation::eRIL, 8, -1, -1},
        {"popt = HAP1\nnloc = 5\nnind = 6\n", kLocusHeaderHaploid, CQTLPopulation::eAMP, 0, -1, -1},
        {"nind = 6\npopt = hap\nnloc = 5\n", kLocusHeaderHaploid, CQTLPopulation::eAMP, 0, -1, 6},
        {"popt = XYZ\nnloc = 5\n", kLocusHeaderRead, CQTLPopulation::eAMP, 0, 5, -1},
        {"name = a\nnloc = 5\nnind = 6\n", kLocusHeaderUnreadable, CQTLPopulation::eAMP, 0, 5, 6},
        // Only the first 20 lines are read.
        {"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\npopt = F2\n", kLocusHeaderUnreadable, CQTLPopulation::eAMP,
         0, -1, -1},
    };
    ScratchFolder folder;
    const std::string locus = folder.PathOf("pop.loc");
    for (const auto& c : cases)
    {
        ScratchFolder::WriteBytes(locus, c.header);
        // Each case starts from type eAMP with 0 generations and both counts at -1, so the values
        // that the reader leaves alone can be told from those it sets.
        CQTLPopulation population(CQTLPopulation::eAMP, 0);
        long loci = -1;
        long individuals = -1;
        EXPECT_EQ(ReadMapQtlLocusHeader(locus, loci, individuals, population), c.result) << c.header;
        EXPECT_EQ(population.GetType(), c.type) << c.header;
        EXPECT_EQ(population.GetGenerations(), c.generations) << c.header;
        EXPECT_EQ(loci, c.loci) << c.header;
        EXPECT_EQ(individuals, c.individuals) << c.header;
    }
    long loci = 0;
    long individuals = 0;
    CQTLPopulation population;
    // A missing file gives the same result as a header without a population type, so the caller
    // cannot tell the two apart from the result.
    EXPECT_EQ(ReadMapQtlLocusHeader(folder.PathOf("none.loc"), loci, individuals, population),
              kLocusHeaderUnreadable);
}

TEST(RqtlCsvFileCheck, Layouts)
{
    // The header line decides how the count is made. "id,,,g1,g2,g3" has empty fields, and the
    // three fields after them are counted. "p,M1,..." has none, so the line feeds are counted:
    // five less three, for the header, chromosome and position rows, gives 2.
    const struct
    {
        const char* label;
        const char* text;
        int result;
        long count;
    } cases[] = {
        {"markers in columns: the individuals after the leading empty fields",
         "id,,,g1,g2,g3\nM1,1,0.0,A,B,H\nM2,1,5.0,A,A,B\n", kRqtlFileRead, 3},
        {"markers in rows: line feeds less 3", "p,M1,M2,M3,M4,M5,M6\n,1,1,1,1,1,2\n,0,5,9,12,20,0\nx\ny\n",
         kRqtlFileRead, 2},
        {"a header without a comma is not in the right format", "genotypes\nM1 A B\n", kRqtlFileMalformed,
         -1},
        {"an empty file", "", kRqtlFileMalformed, -1},
    };
    ScratchFolder folder;
    for (const auto& c : cases)
    {
        ScratchFolder::WriteBytes(folder.PathOf("cross.csv"), c.text);
        // Set back for each case, so the -1 expected of a malformed file shows that the check did
        // not touch the count.
        long count = -1;
        EXPECT_EQ(CheckRqtlCsvFile(folder.PathOf("cross.csv"), count), c.result) << c.label;
        EXPECT_EQ(count, c.count) << c.label;
    }
    long count = -1;
    // A missing file and a folder are both unreadable, which differs from the malformed result of
    // an empty file that can be opened.
    EXPECT_EQ(CheckRqtlCsvFile(folder.PathOf("none.csv"), count), kRqtlFileUnreadable);
    EXPECT_EQ(CheckRqtlCsvFile(folder.Path(), count), kRqtlFileUnreadable);
}

// The fixture files (which also seed the fuzz targets), two of them small crosses that R/qtl wrote.
TEST(MarkerFileChecks, PassTheFixtureFiles)
{
    const std::string folder = std::string(MIRELTA_FIXTURES_DIR) + "/markers/";
    RecordingMessages messages;
    // Unequal marker counts give a notice but no failure, so this pair passes and still leaves one
    // message.
    EXPECT_TRUE(
        CheckFlapjackFiles(folder + "flapjack_genotypes.txt", folder + "flapjack_map.txt", messages, '\t'));
    // The map's "# fjFile = MAP" line counts as a marker line.
    EXPECT_EQ(messages.shown, std::vector<Message>{Information(CountsDiffer("4", "5"))});
    // The recorder is used again for the MapQTL files, which must show nothing. The notice from
    // the Flapjack pair has to go first.
    messages.shown.clear();
    bool names = false;
    // The flag starts false, the F2 file sets it to true and the CP file sets it back to false, so
    // each call has to write its own answer.
    EXPECT_TRUE(CheckMapQtlFiles(folder + "mapqtl_f2.loc", folder + "mapqtl_f2.map", messages, names));
    EXPECT_TRUE(names);
    EXPECT_TRUE(CheckMapQtlFiles(folder + "mapqtl_cp.loc", folder + "mapqtl_cp.map", messages, names));
    EXPECT_FALSE(names);
    EXPECT_TRUE(messages.shown.empty());
    long count = 0;
    EXPECT_EQ(CheckRqtlCsvFile(folder + "rqtl_markers_in_rows.csv", count), kRqtlFileRead);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(CheckRqtlCsvFile(folder + "rqtl_bc_columns.csv", count), kRqtlFileRead);
    EXPECT_EQ(count, 12);
}

// R/qtl writes two of its shipped crosses: the backcross in the "csv" and "csvr" forms, and the
// four-way cross in MapQTL's (R/qtl writes no other cross type in that form, and the four-way
// cross in no CSV form); it reports the numbers of individuals, markers and phenotypes of each.
TEST(MarkerFileChecks, PassTheFilesThatRqtlWrites)
{
    const std::string rscript = std::string(MIRELTA_R_FOLDER) + "/Rscript";
    ASSERT_TRUE(HaveProgram(rscript, "r-base-core"));
    ScratchFolder folder;
    const std::string script = folder.PathOf("write.R");
    // Both CSV forms are written under the prefix 'bc' and end up in bc.csv, so each is renamed
    // before the next is written. The script stops with an error when the qtl package is missing,
    // which turns into a nonzero exit status below.
    ScratchFolder::WriteBytes(
        script, "args <- commandArgs(TRUE)\n"
                "if (!requireNamespace('qtl', quietly = TRUE))\n"
                "  stop('the R package qtl is missing: install the Debian package r-cran-qtl')\n"
                "suppressMessages(library(qtl))\n"
                "setwd(args[1])\n"
                "data(fake.bc)\n"
                "write.cross(fake.bc, 'csv', 'bc')\n"
                "invisible(file.rename('bc.csv', 'columns.csv'))\n"
                "write.cross(fake.bc, 'csvr', 'bc')\n"
                "invisible(file.rename('bc.csv', 'rotated.csv'))\n"
                "data(fake.4way)\n"
                "write.cross(fake.4way, 'mapqtl', 'cross')\n"
                "counts <- function(x) c(nind(x), totmar(x), nphe(x))\n"
                "writeLines(format(c(counts(fake.bc), counts(fake.4way))), 'counts.txt')\n");
    // The scratch folder is the script's first argument and becomes its working folder, so all
    // files land there. The quotes keep paths with blanks together, and error output is merged
    // with the normal output.
    const std::string command = "'" + rscript + "' --vanilla '" + script + "' '" + folder.Path() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << "Rscript could not write the crosses with R/qtl (is the Debian package r-cran-qtl installed?): "
        << command;
    std::istringstream counts(ScratchFolder::ReadBytes(folder.PathOf("counts.txt")));
    long individuals = 0, markers = 0, phenotypes = 0;
    long cpIndividuals = 0, cpMarkers = 0, cpPhenotypes = 0;
    // The file holds individuals, markers and phenotypes, first for the backcross and then for the
    // four-way cross. Padding from R's format does no harm, as the stream skips blanks and line
    // ends.
    ASSERT_TRUE(counts >> individuals >> markers >> phenotypes >> cpIndividuals >> cpMarkers >> cpPhenotypes)
        << "counts.txt";
    // Counts of zero would make the comparisons below say little, so both crosses must have data.
    ASSERT_GT(individuals, 0);
    ASSERT_GT(cpMarkers, 0);

    long count = -1;
    // "csv": a header, the chromosome and position rows, then one row per individual.
    EXPECT_EQ(CheckRqtlCsvFile(folder.PathOf("columns.csv"), count), kRqtlFileRead);
    // The file has three rows more than there are individuals. The check takes three off the line
    // feeds, which leaves the number that R reports.
    EXPECT_EQ(count, individuals);
    // "csvr": one row per phenotype and per marker, read as rows.
    EXPECT_EQ(CheckRqtlCsvFile(folder.PathOf("rotated.csv"), count), kRqtlFileRead);
    // Here the lines are phenotypes and markers, and the check still takes three off. With 2
    // phenotypes and 10 markers, for example, 12 lines would give 9, so this count is not the
    // number of individuals.
    EXPECT_EQ(count, phenotypes + markers - 3);

    // The population starts as eF2, so the eCP expected below can come just from the header that
    // R/qtl wrote.
    CQTLPopulation population(CQTLPopulation::eF2, 0);
    long loci = 0;
    long locusIndividuals = 0;
    EXPECT_EQ(ReadMapQtlLocusHeader(folder.PathOf("cross.loc"), loci, locusIndividuals, population),
              kLocusHeaderRead);
    EXPECT_EQ(population.GetType(), CQTLPopulation::eCP);
    EXPECT_EQ(loci, cpMarkers);
    EXPECT_EQ(locusIndividuals, cpIndividuals);
    // R/qtl writes one locus file and two maps for the four-way cross, one for each sex. Each map
    // must match the same loci by itself.
    for (const char* map : {"cross_female.map", "cross_male.map"})
    {
        RecordingMessages messages;
        // It starts true and must come back false, because the file that R/qtl writes has no list
        // of individual names.
        bool names = true;
        EXPECT_TRUE(CheckMapQtlFiles(folder.PathOf("cross.loc"), folder.PathOf(map), messages, names)) << map;
        // An empty list is a stricter test than the result alone, since a file with more loci than
        // map markers passes with a notice.
        EXPECT_TRUE(messages.shown.empty())
            << map << ": " << (messages.shown.empty() ? "" : messages.shown[0].text);
        EXPECT_FALSE(names) << map;
    }
}

} // namespace
