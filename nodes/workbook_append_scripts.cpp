/*
 * Writes engine scripts that copy the columns of source files into a target file. The copying
 * itself is done by the engine procedure QXAPPENDFILE, whose text QxAppendFileProcedure returns;
 * the engine must know it before a script with its calls runs. The add and append builders write
 * one call each, and the combining builder strings append calls together for up to two targets.
 * The notice builder stands apart and only tests whether files exist. Paths are written as given,
 * without added quotes or escaping, so callers pass them in the form the engine reads.
 */
#include "nodes/workbook_append_scripts.h"

#include "core/format_string.h"
#include "engine/template_defines.h"
#include "nodes/script_builder.h"

#include <string_view>

namespace
{

// Step by step: a missing source ends the procedure quietly; the column names come from the
// first row read as text; with a search text the data keep the key columns and the columns whose
// name holds it; missing values are written as empty cells.
constexpr std::string_view kQxAppendFile = R"(PROCEDURE 'QXAPPENDFILE'
OPTION NAME='METHOD','FINDSTRING','HASENTRY'; MODE=t,p,t; VALUES=!t('APPEND','OVERWRITE','ADD'),*,!t('YES','NO'); DEFAULT=!t('APPEND'),*,!t('NO'); TYPE=3('text'); LIST=3(no)
PARAMETER NAME='FILENAME','APPENDFILENAME','SHEETNAME'; SET=yes,yes,no; TYPE=3('TEXT')
ENQUIRE CHANNEL=-1; NAME=FILENAME; EXIST=Found
EXIT [CONTROLSTRUCTURE=procedure] .NOT.Found
IMPORT [PRINT=*; IMETHOD=none; ROWSELECTION=!(1); KEEPEMPTY=columns; SCOPE=local] FILENAME; ISAVE=_phead
TXCONSTRUCT [TEXT=tLabels; METHOD=append] _phead[]
IMPORT [PRINT=*; KEEPEMPTY=columns; SCOPE=local] FILENAME; ISAVE=data
ASSIGN [METHOD=preserve] 'Sheet1'; SHEETNAME
IF SET(FINDSTRING)
  IF HASENTRY.EQS.'YES'
    VARIATE _keys; VALUES=!(1,2,3)
  ELSE
    VARIATE _keys; VALUES=!(1,2)
  ENDIF
  CALCULATE pos=WHERE(GETPOSITION(tLabels; FINDSTRING; 1))
  VARIATE _cols; VALUES=!(#_keys,#pos)
  POINTER [VALUES=data[#_cols]] _pkept
  TEXT _tkept; VALUES=tLabels$[#_cols]
  POINTER [MODIFY=yes] IDENTIFIER=data; VALUES=_pkept[]
  TEXT [MODIFY=yes] IDENTIFIER=tLabels; VALUES=_tkept
ENDIF
IF METHOD.EQS.'OVERWRITE'
  EXPORT [PRINT=*; OUTFILE=APPENDFILENAME; SHEET=SHEETNAME; METHOD=overwrite; PLAINNAMES=yes; MISSING=''; CSVOPTIONS=pack,noquotes] DATA=data[]; COLUMNS=tLabels
ELSIF METHOD.EQS.'APPEND'
  EXPORT [PRINT=*; OUTFILE=APPENDFILENAME; SHEET=SHEETNAME; METHOD=append; PLAINNAMES=yes; MISSING=''; CSVOPTIONS=pack,noquotes; COLMATCH=name] DATA=data[]; COLUMNS=tLabels
ELSE
  EXPORT [PRINT=*; OUTFILE=APPENDFILENAME; SHEET=SHEETNAME; METHOD=add; PLAINNAMES=yes; MISSING=''] DATA=data[]; COLUMNS=tLabels
ENDIF
ENDPROCEDURE
)";

// Sets no FINDSTRING, so the columns are not filtered, and the method add takes the procedure's
// last EXPORT branch.
constexpr std::string_view kAddSheet =
    "QXAPPENDFILE [METHOD=add] FILENAME=<Filename>; APPENDFILENAME=<AppendFile>; SHEETNAME=<SheetName>\n";

// Find, HasEntry and SheetName may be empty. The expansion drops settings without a value, and the
// procedure then falls back on no column filter, NO and 'Sheet1'.
constexpr std::string_view kAppendFile =
    "QXAPPENDFILE [METHOD=<Method>; FINDSTRING=<Find>; HASENTRY=<HasEntry>] "
    "FILENAME=<Filename>; APPENDFILENAME=<AppendFile>; SHEETNAME=<SheetName>\n";

// The calls of one list: the first overwrites the target, the rest append; with the delete flag
// each source is deleted through a define named from the prefix and its number.
std::string CombineList(const std::vector<std::string>& sources, const std::string& target,
                        bool deleteSources, bool second)
{
    std::string text;
    long i = 0;
    for (const std::string& source : sources)
    {
        // Counting starts at 1: for two sources the script overwrites with the first, appends the
        // second, and numbers their defines 1 and 2.
        ++i;
        // The call is already expanded, so it goes in as an inserted script. An empty source path
        // is refused inside BuildAppendFileScript, and that exception ends the whole combination.
        text += InsertedScript(BuildAppendFileScript(source, target, i == 1, "", "", false));
        if (deleteSources)
        {
            // Both lists can end up in one script, so the second uses SFile1, SFile2 where the
            // first uses File1, File2. The delete follows the call that reads the file.
            const std::string name = second ? FormatString("SFile%ld", i) : FormatString("File%ld", i);
            text += MakeDefine(name, source);
            text += "FDELETE NAME=<" + name + ">\n";
        }
    }
    return text;
}

} // namespace

std::string QxAppendFileProcedure()
{
    // The procedure text holds no placeholders, so it needs no defines; the expansion just lays it
    // out like the other scripts.
    return ProcessNodeTemplate("QxAppendFileProcedure", std::string(), kQxAppendFile);
}

std::string BuildAddSheetScript(const std::string& source, const std::string& target,
                                const std::string& sheetName)
{
    // The sheet name is required here, while BuildAppendFileScript accepts an empty one.
    RequireInputs({Value("file to add", source), Value("workbook", target), Value("sheet name", sheetName)});
    std::string defines;
    defines += MakeDefine("Filename", source);
    defines += MakeDefine("SheetName", sheetName);
    defines += MakeDefine("AppendFile", target);
    return ProcessNodeTemplate("BuildAddSheetScript", defines, kAddSheet);
}

std::string BuildAppendFileScript(const std::string& source, const std::string& target, bool overwrite,
                                  const std::string& sheetName, const std::string& findText, bool hasEntry)
{
    RequireInputs({Value("file to append", source), Value("file appended to", target)});
    std::string defines;
    defines += MakeDefine("Method", overwrite ? "overwrite" : "append");
    defines += MakeDefine("Find", findText);
    defines += MakeDefine("Filename", source);
    defines += MakeDefine("SheetName", sheetName);
    defines += MakeDefine("AppendFile", target);
    // This counts only together with findText, because the procedure reads HASENTRY inside its
    // FINDSTRING branch. There it keeps the first three columns as keys where otherwise it keeps
    // two, followed by the columns whose name holds the search text.
    defines += MakeDefineChoice("HasEntry", hasEntry, "yes", "");
    return ProcessNodeTemplate("BuildAppendFileScript", defines, kAppendFile);
}

std::string BuildMissingSourceNoticeScript(const std::vector<std::string>& files, const std::string& notice)
{
    // An empty list would write no IF, and the closing ENDIF would stand alone.
    RequireItems(files, Value("list of source files"));
    RequireInputs({Value("notice", notice)});
    std::string defines;
    std::string text;
    std::string branches;
    long i = 0;
    // Three texts grow side by side: the defines, the ENQUIRE lines and the branches. They are
    // joined in that order, so all the flags are set before the first branch tests one. Two files
    // give "IF .NOT._bsource1" and "ELSIF .NOT._bsource2", each followed by the notice, which must
    // itself be script text.
    for (const std::string& file : files)
    {
        RequireInputs({Value("source file", file)});
        ++i;
        const std::string name = FormatString("Source%ld", i);
        const std::string flag = FormatString("_bsource%ld", i);
        defines += MakeDefine(name, file);
        text += "ENQUIRE CHANNEL=-1; NAME=<" + name + ">; EXIST=" + flag + "\n";
        // One branch per file, so that the notice comes once however many are missing.
        branches += (i == 1 ? "IF .NOT." : "ELSIF .NOT.") + flag + "\n" + InsertedScript(notice, "  ");
    }
    return ProcessNodeTemplate("BuildMissingSourceNoticeScript", defines, text + branches + "ENDIF\n");
}

std::string BuildCombineFilesScript(const std::vector<std::string>& firstSources,
                                    const std::string& firstTarget,
                                    const std::vector<std::string>& secondSources,
                                    const std::string& secondTarget, bool deleteSources)
{
    // One target is enough. A list whose target is empty is left out, even if it names sources.
    if (firstTarget.empty() && secondTarget.empty())
        ThrowEmptyInput(Value("combined file"));
    std::string text;
    if (!firstTarget.empty())
        text += CombineList(firstSources, firstTarget, deleteSources, false);
    if (!secondTarget.empty())
        text += CombineList(secondSources, secondTarget, deleteSources, true);
    // No defines are passed in front, since CombineList writes each define into the text just
    // before the line that uses it.
    return ProcessNodeTemplate("BuildCombineFilesScript", std::string(), text);
}
