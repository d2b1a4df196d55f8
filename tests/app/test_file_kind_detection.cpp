// File kinds by name, first bytes and size: every rule of the detector in order, the warnings of
// empty files and of files that are not text, and files written by the programs that make them
// (R, LibreOffice, gnumeric, Python, Qt, R's haven). The current folder never moves.

#include "app/file_kind_detection.h"
#include "tests/toolkit/gui_test_support.h"

#include <QColor>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

std::string CurrentFolder()
{
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes from a list of values.
std::string B(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}
std::string Zeros(std::size_t count)
{
    return std::string(count, '\0');
}
std::string Int32(std::uint32_t value)
{
    return B({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
              static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 24)});
}
// The bytes placed at their offsets over zeros, `size` bytes in all.
std::string At(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string>> pieces)
{
    std::string bytes(size, '\0');
    for (const auto& [offset, piece] : pieces)
        bytes.replace(offset, piece.size(), piece);
    return bytes;
}

const std::string kNotText = " does not contain standard text,\nbut will be opened as text by default.";
const std::string kText = "plain text\n";

struct KindCase
{
    int rule;
    std::string name;
    std::string bytes;
    int32_t kind;
    bool warns = false;
};

const std::vector<KindCase>& RuleCases()
{
    static const std::vector<KindCase> cases = {
        {1, "b.dat", "QWB" + B({1}) + "DBB" + B({0}) + "rest", 72},
        {2, "s.dat", Int32(0x32D8703) + "abcd", 9},
        {2, "s.dat", Int32(0x32DAE14) + "abcd", 9},
        {2, "s.dat", Int32(0x33E5051) + "abcd", 9},
        {2, "other-order.dat", B({0x03, 0x2D, 0x87, 0x03}) + "abcd", 9}, // 0x3872D03 read little-endian
        {3, "a.dat", B({0x09, 0x00, 0x04, 0x00, 0x07, 0x05, 0x10, 0x00}), 12},
        {3, "a.XLS", B({0x09, 0x00, 0x04, 0x00, 0x01, 0x01, 0x01, 0x01}), 12},
        {4, "a.dat", B({0x09, 0x02, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}), 12},
        {4, "a.xls", B({0x09, 0x02, 0x06, 0x00, 0x05, 0x05, 0x05, 0x05}), 12},
        {5, "a.dat", B({0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}), 12},
        {6, "a.dat", B({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), 12},
        {7, "old.dat", At(60, {{0, B({0xFD, 0x53, 0x01, 0x00})}, {49, B({25})}}), 0},
        {7, "old.dat", At(60, {{0, B({0xFD, 0x53, 0x01, 0x00})}, {49, B({27})}}), 1},
        {7, "old.dat", At(60, {{0, B({0xFD, 0x53, 0x01, 0x00})}, {49, B({26})}}), 2},
        {7, "old.dat", At(60, {{0, B({0xFD, 0x53, 0x01, 0x00})}, {49, B({31})}}), 3},
        {7, "old.dat", At(60, {{0, B({0xFD, 0x53, 0x01, 0x00})}, {49, B({32})}}), 4},
        {7, "old.csv", At(60, {{0, B({0xFD, 0x53, 0x01, 0x00})}, {49, B({33})}}), 92},
        {8, "w.dat", B({0x00, 0x00, 0x02, 0x00, 0x20, 0x51, 0x00, 0x00}), 14},
        {8, "w.dat", B({0x00, 0x00, 0x02, 0x00, 0x02, 0x10, 0x00, 0x00}), 14},
        {8, "w.dat", B({0x00, 0x00, 0x02, 0x00, 0x04, 0x04, 0x00, 0x00}), 10},
        {9, "sized.dat", At(1024, {{44, Int32(2)}, {72, Int32(8)}, {76, Int32(702)}}), 5},
        {10, "q.dat", "q42q03 engine store", 42},
        {11, "s.sav", "$FL2@(#) SPSS DATA FILE", 28},
        {12, "s.dat", B({0x00, 'S', ' ', 'd', 'a', 't', 'a', 0x01}), 19},
        {13, "s.dat", B({0x4B, 0x06, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09}), 27},
        {14, "g.dat", B({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}), 24},
        {15, "g.DHT", B({0xDA, 0xDA, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}), 24},
        {16, "g.dat", B({0xDD, 0xDD, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x86, 0x00}), 24},
        {17, "g.dat", B({0xDA, 0xEE, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}), 24},
        {18, "g.dat", B({0xDD, 0xEE, 0x86, 0x00, 0x07, 0x07, 0x07, 0x07}), 24},
        {19, "g.dat", B({0x00, 0x00, 0x00, 0x00, 0xCA, 0xCA, 0xCA, 0xEE}), 24},
        {20, "m.dat", B({0x01, 0x02, 0x03, 0x04, 0x05, 0x00}) + "4.00/EM", 22},
        {21, "i.dat", B({0x40, 0x0D, 0x01, 0x01}), 21},
        {22, "m.mat", At(20, {{2, B({0x01, 0x02})}, {4, "xxxxxxxx"}}), 26},
        {23, "m.MAT", "MATLAB 5.0 MAT-file", 26},
        {24, "o.dat", "ODBC Data source", 18},
        {25, "w.mtw", "WORKSHEET", 13},
        {26, "s.dat", At(80, {{0, "SAS"}, {3, "xxxx"}, {64, "SPARC"}}), 51},
        {26, "s.dat", At(80, {{0, "SAS"}, {3, "xxxx"}, {64, "ALPHA"}}), 51},
        {26, "s.dat", "SAS FILE", 16},
        {27, "s.dat", B({0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x09, 0x09}), 51},
        {28, "l.dat", B({0xC3, 0xFF, 0xFF, 0xFF, 0x01}), 62},
        {29, "c.dat", "CSS " + B({0x01, 0x01, 0xFF, 0xFF}), 52},
        {30, "c.dat", B({0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}), 53},
        {31, "c.dat", B({0x80, 0x06}) + Zeros(11) + "x", 82},
        {32, "s.dat", At(90, {{8, "xxxx"}, {84, "SAS"}}), 51},
        {33, "b.txt", "[Bookmarks]\n", 31},
        {34, "v.txt", "{vital}\n", 35},
        {35, "link.txt", "[QUARNEL DDE LINK]\n", 36},
        {36, "u.txt", "[quarnel odbc update]\n", 37},
        {37, "s.dat", B({105, 1, 2, 0}), 29},
        {37, "s.dat", B({114, 2, 1, 0}), 29},
        {38, "a.shp", B({0x00, 0x00, 0x27, 0x0A}) + Zeros(16) + "x", 45},
        {39, "s.sav", "$FL2@(#) IBM SPSS", 28},
        {40, "t.xpt", "HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!000000", 48},
        {41, "m.mtp", "MINITAB PORTABLE WORKSHEET", 54},
        {42, "d.txt", "## Dump S Version 4 Dump ##\n", 56},
        {43, "p.por", std::string(40, ' ') + "ascii spss port file 1", 60},
        {44, "r.RData", "RDX2\nX\n", 57},
        {45, "r.RData", "RDA2\nA\n", 58},
        {45, "r.RData", "RDA2\r\nA\n", 58},
        {46, "c.cel", B({0x40, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}), 64},
        {47, "c.cel", B({0x3B, 1, 0, 0, 0, 1, 9, 9, 9, 9, 0, 0, 0, 0x1B}) + "affymetrix-calvin-intensity",
         83},
        {48, "c.chp",
         B({0x3B, 1, 0, 0, 0, 2, 9, 9, 9, 9, 0, 0, 0, 0x27}) + "affymetrix-expression-probeset-analysis", 84},
        {49, "c.chp",
         B({0x3B, 1, 0, 0, 0, 1, 9, 9, 9, 9, 0, 0, 0, 0x22}) + "affymetrix-quantification-analysis", 84},
        {50, "c.cdf", B({0x43, 0, 0, 0, 3, 0, 0, 0}), 65},
        {51, "c.chp", B({0x41, 0, 0, 0, 4, 0, 0, 0}), 66},
        {52, "c.chp", "GeneChip Sequence File", 69},
        {53, "c.CEL", "[cel]\n", 67},
        {54, "c.cdf", "[CDF]\n", 68},
        {55, "book.xlsx", "PK" + B({3, 4}) + "zip", 73},
        {55, "book.XLSM", "PK" + B({3, 4}) + "zip", 73},
        {55, "book.ods", "PK" + B({3, 4}) + "zip", 81},
        {55, "book.sxc", "PK" + B({3, 4}) + "zip", 81},
        {55, "book.zip", "PK" + B({3, 4}) + "zip", 70},
        {55, "book.xls", "PK" + B({3, 4}) + "zip", 70},
        {56, "f.gz", B({0x1F, 0x8B, 0x08}), 71},
        {56, "f.Z", B({0x1F, 0x9E, 0x08}), 71},
        {56, "f.dat", B({0x1F, 0x1E}), 71},
        {56, "f.dat", B({0x1F, 0xA0}), 71},
        {57, "s.SYS", B({0x02, 0, 0, 0, 0, 0, 0, 0}), 59},
        {58, "s.xml", "<?xml version=\"1.0\"?>\n<!--doctype SSS PUBLIC -->", 89},
        {59, "d.dat", B({0x03, 0x7A, 0x05, 0x11}), 11},
        {59, "d.dat", B({0x02, 0x01, 0x01, 0x05, 0x11, 0x65}), 11},
        {60, "m.MIF", "Version 300\n", 46},
        {61, "s.dat", B({1, 0, 0, 0, 9, 9, 9, 9, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}), 85},
        {62, "d.dcf", "[Dictionary]\n", 91},
        {63, "index.txt", "\"QuarNel QTL data space index - do not edit\"\n", 90},
        {64, "o.dct", B({0x00, 0x41, 0x42, 0x43}), 63},
        {65, "s.wav", "RIFF" + B({4, 0, 0, 0}) + "WAVE", 49},
        {66, "p.BMP", "BM" + B({0x36, 0, 0, 0}), 43},
        {67, "d.dbf", kText, 11},
        {68, "p.db", kText, 15},
        {68, "a.db", kText, 15},
        {68, ".db", kText, 15},
        {69, "s.sdd", kText, 20},
        {70, "e.rec", kText, 23},
        {71, "t.csv", kText, 38},
        {71, "t.TAB", kText, 38},
        {72, "w.arff", kText, 55},
        {73, "data.jpeg", kText, 74},
        {73, "data.JPG", kText, 74},
        {74, "p.gif", kText, 76},
        {75, "p.tif", kText, 75},
        {75, "report.TIFF", kText, 75},
        {76, "p.png", kText, 77},
        {77, "p.emf", kText, 79},
        {77, "p.wmf", kText, 79},
        {78, "p.psd", kText, 78},
        {79, "p.ico", kText, 80},
        {79, "p.pcx", kText, 80},
        {79, "p.tla", kText, 80},
        {79, "p.wbmp", kText, 80},
        {80, "m.loc", kText, 87},
        {81, "m.qda", kText, 88},
        {81, "m.QUA", kText, 88},
        {82, "p.exe", "MZ" + B({0x90, 0x00, 0x03}), 44},
        {82, "p.DLL", "MZ" + B({0x90, 0x00, 0x03}), 44},
        {83, "a.x", kText, 41},
        {83, "t.txt",
         "H\xC3\xB6he;Gr\xC3\xB6\xC3\x9F"
         "e\n",
         41},
        {83, "bom.txt", "\xEF\xBB\xBFname\n", 41},
        {83, "short.txt", B({7}), 41},
        {84, "u16.txt", B({0xFF, 0xFE, 'a', 0, 'b', 0}), 41, true},
        {84, "p.bin", "MZ" + B({0x00, 0x00}), 41, true}, // a program needs its MZ and a program name
        {84, "a.wav", B({0x01, 0x02, 0x03}), 41, true},
    };
    return cases;
}

class FileKindDetection : public testing::Test
{
protected:
    testsupport::TemporaryFolder m_folder;
    testsupport::RecordingModalHost m_host;
};

TEST_F(FileKindDetection, EveryRuleInItsOrder)
{
    const std::string before = CurrentFolder();
    std::vector<bool> seen(85, false);
    for (const KindCase& c : RuleCases())
    {
        const std::string caseFolder =
            m_folder.File("rule" + std::to_string(c.rule) + "_" + std::to_string(&c - RuleCases().data()));
        ASSERT_EQ(::mkdir(caseFolder.c_str(), 0700), 0);
        WriteFile(caseFolder + "/" + c.name, c.bytes);
        m_host.Clear();
        EXPECT_EQ(DetectFileKind(caseFolder.c_str(), c.name.c_str()), c.kind)
            << "rule " << c.rule << ", " << c.name;
        EXPECT_EQ(DetectFileKindByPath((caseFolder + "/" + c.name).c_str()), c.kind)
            << "rule " << c.rule << ", " << c.name;
        const std::vector<std::string> warnings =
            c.warns ? std::vector<std::string>(2, c.name + kNotText) : std::vector<std::string>{};
        EXPECT_EQ(m_host.BoxTexts(), warnings) << "rule " << c.rule << ", " << c.name;
        EXPECT_EQ(CurrentFolder(), before);
        seen[c.rule] = true;
    }
    for (int rule = 1; rule <= 84; ++rule)
        EXPECT_TRUE(seen[rule]) << "rule " << rule << " has no case";
}

TEST_F(FileKindDetection, TheWarningIsAWarningBoxWithTheNameCutTo80Bytes)
{
    const std::string name =
        std::string(78, 'n') + "\xC3\xA9\xC3\xA9.txt"; // the cut falls inside a character
    WriteFile(m_folder.File(name), B({0x01, 0x02}));
    EXPECT_EQ(DetectFileKind(m_folder.Path().c_str(), name.c_str()), 41);
    ASSERT_EQ(m_host.Boxes().size(), 1u);
    EXPECT_EQ(m_host.BoxTexts()[0], std::string(78, 'n') + "\xC3\xA9" + kNotText);
    EXPECT_EQ(m_host.Boxes()[0].title, "Mirelta - Warning");
}

TEST_F(FileKindDetection, EmptyMissingAndUnreadableFilesLeaveTheCurrentFolderAlone)
{
    const std::string before = CurrentFolder();
    WriteFile(m_folder.File("data.csv"), "");
    EXPECT_EQ(DetectFileKind(m_folder.Path().c_str(), "data.csv"), 41) << "empty: text, not CSV";
    EXPECT_EQ(m_host.BoxTexts(),
              std::vector<std::string>{"data.csv is empty, but will be opened as a text file by default."});
    EXPECT_EQ(CurrentFolder(), before);

    m_host.Clear();
    ::mkdir(m_folder.File("folder.csv").c_str(), 0700);
    EXPECT_EQ(DetectFileKind(m_folder.Path().c_str(), "folder.csv"), 92) << "a folder cannot be read";
    EXPECT_EQ(DetectFileKind(m_folder.Path().c_str(), "missing.csv"), 92);
    EXPECT_EQ(DetectFileKindByPath(m_folder.File("gone/missing.csv").c_str()), 92);
    EXPECT_EQ(DetectFileKind(m_folder.Path().c_str(), ""), 92);
    EXPECT_EQ(DetectFileKind(m_folder.Path().c_str(), nullptr), 92);
    EXPECT_EQ(DetectFileKindByPath(""), 92);
    EXPECT_EQ(DetectFileKindByPath(nullptr), 92);
    EXPECT_TRUE(m_host.BoxTexts().empty());
    EXPECT_EQ(CurrentFolder(), before);

    // Without a folder the name is a path of its own, read from the current folder.
    WriteFile(m_folder.File("here.png"), kText);
    ASSERT_EQ(::chdir(m_folder.Path().c_str()), 0);
    EXPECT_EQ(DetectFileKind(nullptr, "here.png"), 77);
    EXPECT_EQ(DetectFileKindByPath("here.png"), 77);
    EXPECT_EQ(CurrentFolder(), m_folder.Path());
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

// The path of a program on PATH, or "" when there is none.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty())
    {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// Runs a program with its arguments (no shell); its exit code, or -1 when it cannot be started.
int RunPeer(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class PeerFiles : public FileKindDetection
{
protected:
    // The program's path; a failure naming the package when it is missing.
    std::string Peer(const std::string& program, const std::string& package)
    {
        const std::string path = program.front() == '/'
                                     ? (::access(program.c_str(), X_OK) == 0 ? program : "")
                                     : FindProgram(program);
        if (path.empty())
            ADD_FAILURE() << program << " is missing: install " << package << " (bash scripts/setup.sh)";
        return path;
    }
    void ExpectKind(const std::string& name, int32_t kind)
    {
        struct stat status;
        ASSERT_EQ(::stat(m_folder.File(name).c_str(), &status), 0) << name << " was not written";
        EXPECT_EQ(DetectFileKindByPath(m_folder.File(name).c_str()), kind) << name;
        EXPECT_TRUE(m_host.BoxTexts().empty()) << name;
    }
};

TEST_F(PeerFiles, RDataFilesOfEachForm)
{
    const std::string rscript = Peer("Rscript", "r-base-core");
    ASSERT_FALSE(rscript.empty());
    const std::string folder = m_folder.Path() + "/";
    const std::string script = "x <- data.frame(a = 1:3, b = c('u', 'v', 'w')); f <- commandArgs(TRUE)[1];"
                               "save(x, file = paste0(f, 'xdr.RData'), version = 2, compress = FALSE);"
                               "save(x, file = paste0(f, 'ascii.RData'), version = 2, ascii = TRUE);"
                               "save(x, file = paste0(f, 'default.RData'))";
    ASSERT_EQ(RunPeer(rscript, {"--vanilla", "-e", script, folder}), 0);
    ExpectKind("xdr.RData", 57);
    ExpectKind("ascii.RData", 58);
    ExpectKind("default.RData", 71);
}

TEST_F(PeerFiles, SpssAndStataFilesWrittenByHaven)
{
    const std::string rscript = Peer("Rscript", "r-base-core");
    ASSERT_FALSE(rscript.empty());
    const std::string script =
        "if (!requireNamespace('haven', quietly = TRUE)) quit(status = 3);"
        "x <- data.frame(height = c(1.5, 2, 2.5), plot = 1:3); f <- commandArgs(TRUE)[1];"
        "haven::write_sav(x, paste0(f, 'h.sav'));"
        "haven::write_dta(x, paste0(f, 'h8.dta'), version = 8);"
        "haven::write_dta(x, paste0(f, 'h10.dta'), version = 10)";
    const int code = RunPeer(rscript, {"--vanilla", "-e", script, m_folder.Path() + "/"});
    ASSERT_NE(code, 3) << "the R package haven is missing: install r-cran-haven (bash scripts/setup.sh)";
    ASSERT_EQ(code, 0);
    ExpectKind("h.sav", 28);
    ExpectKind("h8.dta", 29);
    ExpectKind("h10.dta", 29);
}

TEST_F(PeerFiles, WorkbooksWrittenByLibreOffice)
{
    const std::string soffice = Peer("soffice", "libreoffice-calc-nogui");
    ASSERT_FALSE(soffice.empty());
    WriteFile(m_folder.File("lo.csv"), "a,b\n1,2\n3,4\n");
    const std::string profile = "-env:UserInstallation=file://" + m_folder.File("profile");
    for (const char* format : {"xls", "xlsx", "ods"})
        ASSERT_EQ(RunPeer(soffice, {profile, "--headless", "--convert-to", format, "--outdir",
                                    m_folder.Path(), m_folder.File("lo.csv")}),
                  0)
            << format;
    ExpectKind("lo.xls", 12);
    ExpectKind("lo.xlsx", 73);
    ExpectKind("lo.ods", 81);
}

TEST_F(PeerFiles, WorkbooksWrittenByGnumeric)
{
    const std::string ssconvert = Peer("ssconvert", "gnumeric");
    ASSERT_FALSE(ssconvert.empty());
    WriteFile(m_folder.File("g.csv"), "a,b\n1,2\n3,4\n");
    for (const char* name : {"g.xls", "g.xlsx", "g.ods"})
        ASSERT_EQ(RunPeer(ssconvert, {m_folder.File("g.csv"), m_folder.File(name)}), 0) << name;
    ExpectKind("g.xls", 12);
    ExpectKind("g.xlsx", 73);
    ExpectKind("g.ods", 81);
}

TEST_F(PeerFiles, ZipAndGzipFilesWrittenByPython)
{
    const std::string python = Peer("/usr/bin/python3", "python3");
    ASSERT_FALSE(python.empty());
    const std::string script = "import gzip, sys, zipfile\n"
                               "f = sys.argv[1]\n"
                               "with zipfile.ZipFile(f + '/p.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    z.writestr('data.csv', 'a,b\\n1,2\\n')\n"
                               "with gzip.open(f + '/p.csv.gz', 'wb') as g:\n"
                               "    g.write(b'a,b\\n1,2\\n')\n";
    ASSERT_EQ(RunPeer(python, {"-c", script, m_folder.Path()}), 0);
    ExpectKind("p.zip", 70);
    ExpectKind("p.csv.gz", 71);
}

TEST_F(PeerFiles, PicturesWrittenByQt)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    ASSERT_TRUE(image.save(QString::fromStdString(m_folder.File("q.png")), "PNG"));
    ASSERT_TRUE(image.save(QString::fromStdString(m_folder.File("q.jpg")), "JPG"));
    ExpectKind("q.png", 77);
    ExpectKind("q.jpg", 74);
}

} // namespace
