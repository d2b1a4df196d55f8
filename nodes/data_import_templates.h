/*
 * Holds script text with placeholders such as <FileName> and #if lines, which must be resolved
 * before a script can run. Texts that begin with #language R are R; the others are engine
 * statements. The engine scripts leave their results in named engine structures, and later scripts
 * rely on those names, as the missing-traits check does on isave. The R readers set the working
 * folder first, so relative file names resolve there, then read the CSV file and save the data.
 */
#pragma once

// The script templates of the data import node: engine imports of a sheet, of a sheet with
// unit numbers and of a backing store, and the R readers that make the project's data store.

#include <string_view>

// The raw string keeps the backslash before the line break, so the IMPORT statement runs on into
// whichever #if branch is kept. That branch supplies the statement's last parameter.
inline constexpr std::string_view kSheetImportTemplate = R"(DELETE [REDEFINE=yes] _tcolnames
TEXT IDENTIFIER=_tcolnames; VALUES=!T(<ColumnNames>)
IMPORT [PRINT=*; IMETHOD=read; KEEPEMPTY=columns] FILE='<FileName>'; SHEETNAME=<SheetName>; \
#if <HasDefaultName>
    COLUMNS=_tcolnames
#else
    COLSELECTION=_tcolnames
#endif
)";

// isave holds the imported columns, so it can be counted only after IMPORT. With 24 values in the
// first column, _nunits is 24 and _unitnumber holds 1 to 24.
inline constexpr std::string_view kUnitSheetImportTemplate =
    R"(TEXT IDENTIFIER=_tcolnames; VALUES=!T(<ColumnNames>)
IMPORT [PRINT=*; IMETHOD=read; FORDER=unsorted; KEEPEMPTY=columns] FILE='<FileName>'; SHEETNAME=<SheetName>; ISAVE=isave; COLSELECTION=_tcolnames
DELETE [REDEFINE=yes] _unitnumber
CALCULATE _nunits=NVALUES(isave[1])
CALCULATE _unitnumber=!(1...#_nunits)
)";

inline constexpr std::string_view kBackingStoreImportTemplate = R"(SCALAR IDENTIFIER=_ch_
OPEN NAME='<FileName>'; CHANNEL=_ch_; FILETYPE=backingstore
RETRIEVE [CHANNEL=_ch_; LIST=all; FILETYPE=backingstore]
CLOSE CHANNEL=_ch_; FILETYPE=backingstore
)";

inline constexpr std::string_view kLoadDataRTemplate = R"(#language R
mydat=load("<Filename>")
)";

// An empty c() is NULL in R, so the filter runs only when mega-environments are given: traits
// Yield and ME with megaEnv ME leave Yield. Renaming reads the columns as text, so 007 keeps its
// zeros. The column count is tested first because names are assigned by position, and the copy is
// deleted only in the branch that wrote it.
inline constexpr std::string_view kGxEImportRTemplate = R"(#language R
library(ZIRAD)
dname <- "<WorkingFolder>"
setwd(dname)
traits <- c(<Traits>)
megaEnv <- c(<MegaEnvs>)
if (!is.null(megaEnv))
  traits <- traits[!(traits%in%megaEnv)]
# read the data
#if <RenameFileColumns>
# The file's columns, in the file's order, under the names the program lists
tdat=read.csv("<Filename>", check.names=F, colClasses="character", na.strings=character(0))
if (ncol(tdat) != <FileColumnCount>) stop("The data file does not hold the columns the program read from it")
names(tdat)=c(<FileColumnNames>)
write.csv(tdat, file="<ReadFile>", row.names=F)
#endif
Y1 <- GE.read.csv("<ReadFile>", env="<Envs>", genotype="<Genotypes>", trait=traits, megaEnv=megaEnv)
#if <RenameFileColumns>
unlink("<ReadFile>")
#endif
object <- vector("list", 1)
names(object) <- "data"
object$data <- Y1
attr(object$data, "env")="<Envs>"
save(object, file="<DataStoreName>")
)";

// <ItemTrial> follows <SelectColumns> without a comma, so its value must bring one. The
// environment names come from mydat$env, so they are written after the columns are standardised.
inline constexpr std::string_view kSheetImportRTemplate = R"(#language R
library(ZIRAD)
# check other required packages and/or create folders
dname = "<WorkingFolder>"
setwd(dname)
# read the data
#if <RenameFileColumns>
# The file's columns, in the file's order, under the names the program lists
tdat=read.csv("<Filename>", check.names=F, colClasses="character", na.strings=character(0))
if (ncol(tdat) != <FileColumnCount>) stop("The data file does not hold the columns the program read from it")
names(tdat)=c(<FileColumnNames>)
write.csv(tdat, file="<ReadFile>", row.names=F)
#endif
mydat=ST.read.csv("<ReadFile>", factor.names=c(<FactorNames>), numeric.names=unique(c(<NumericNames>)), env="<Environments>", colSelect=unique(c(<SelectColumns><ItemTrial>)), file.missing.traits="<MissingTraitFile>")
#if <RenameFileColumns>
unlink("<ReadFile>")
#endif
# Renames the columns based on design
mydat=ST.colnames.standardise(mydat, env=<Env>, trial=<Trial>, genotype=<Genotypes>, line=<Lines>, tester=<Testers>, rep=<Reps>, subblock=<Subblocks>, row=<Rows>, col=<Columns>, rowcoordinates=<RowPos>, colcoordinates=<ColPos>)
# Saves the data
datname="<DataStoreName>"
ST.save.data(X=mydat, checks=NULL, datname=datname, numeric.names=c(<NumericNames>), covariate.names=c(<CovariateNames>))
#if !<EnvEmpty>
write.table(levels(mydat$env), file="tenvnames.csv", col.names=F, row.names=F, qmethod="double")
#endif
)";

// The template puts no comma around <EnvironmentName>: a filled <EntryItem> must end with one, and
// a filled <ItemTrial> or <ItemEntry> must start with one.
inline constexpr std::string_view kUnitSheetImportRTemplate = R"(#language R
library(ZIRAD)
# check other required packages and/or create folders
dname = "<WorkingFolder>"
setwd(dname)
# read the data
factor.names = c(<FactorNames>,<EntryItem><EnvironmentName><ItemTrial>)
numeric.names<-unique(c(<NumericNames>))
mydat <- ST.read.TVX.csv("<Filename>", factor.names=factor.names, env=<EnvironmentName>, numeric.names=numeric.names, plotno=<PlotNo>, colSelect=c(unique(c(<SelectColumns>)),<EnvironmentName><ItemTrial><ItemEntry>), file.missing.traits="<MissingTraitFile>")
# Renames the columns based on design
mydat=ST.colnames.standardise(mydat, env=<EnvironmentName>, trial=<Trial>, genotype=<Genotypes>, line=<Lines>, tester=<Testers>, entryno=<EntryNo>, rep=<Reps>, subblock=<Subblocks>, row=<Rows>, col=<Columns>, rowcoordinates=<RowPos>, colcoordinates=<ColPos>, plotno=<PlotNo>)
# Saves the data
datname="<DataStoreName>"
ST.save.data(X=mydat, checks=NULL, datname=datname, numeric.names=c(<NumericNames>), covariate.names=c(<CovariateNames>))
)";
