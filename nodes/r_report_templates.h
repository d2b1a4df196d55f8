#pragma once

// The templates of the R report scripts of a single-environment run: the report of one
// environment (a summary of all traits and the trait-means workbook, and in a TVX session with
// one environment the export of the TVX result files) and the combined report of all
// environments. Both are R ("#language R"), so the template processor does not lay them out.

#include <string_view>

inline constexpr std::string_view kFieldTrialReportRTemplate = R"(#language R
#if <MultipleTraits>
# summarise all traits of the environment and write the trait-means workbook
#endif
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
#if <MultipleTraits>
# Summary of all traits
ST.combine(traits=c(<TraitList>), envs="<EnvName>", htmlname='FieldTrial_Report.html',bipname="traits_blues_biplot.png",scale=T)
# Trait-means workbook
#if <RunningFromTVX> && <TVXJavaHome>==1
ST.csv2xlsx(filein=c("trait_means.csv","summxlsx.csv","rawstats.csv"), fileout="trait_means.xlsx", sheetName=c("BLUPs","Summary","Raw Summary Stats"), JAVA_HOME=<JavaHome>)
#else
ST.csv2xlsx(filein=c("trait_means.csv","summxlsx.csv","rawstats.csv"), fileout="trait_means.xlsx", sheetName=c("BLUPs","Summary","Raw Summary Stats"))
#endif
#if <RunningFromTVX> && <NumberActiveEnvs> == 1
# Result files for TVX
ST.export.results.tvx(fname='<Filename>', datname="<DataStoreName>", TVXname="<TVXOutputFilename>", summaryname='summary.csv', TVXsummaryname="<TVXSummaryFilename>", TVXoutliername="<TVXOutlierFilename>", file.missing.traits="<MissingTraitsFile>", renaming=c(env="<Environments>", entryno="<EntryNo>", genotype="<Genotypes>", plotno="<PlotNo>"))
#endif
#endif
)";

// The combined page has the same name as the page of one environment, "FieldTrial_Report.html",
// which is the name the display looks for.
inline constexpr std::string_view kCombinedReportRTemplate = R"(#language R
# combine the results for all environments and produce a combined report
library(ZIRAD)
dname = "<WorkingFolder>"
setwd(dname)
# Combine environment results
ST.combine2(envs=c(<EnvNames>), timestamp="<TimeStamp>", projectname="<ProjectName>", predname=c(<Prednames>), bname=c(<QTLnames>), summaryname="summary.csv", BLUPsForXLSXFile="trait_means.csv", fname="FieldTrial_Report.html"
#if <RunningFromTVX> && <TVXJavaHome>==1
, JAVA_HOME=<JavaHome>
#endif
)
#if <RunningFromTVX>
ST.export.results.tvx(fname="<Filename>", summaryname="<SummaryFilename>", datname="<Rdata>", TVXname="<TVXOutputFilename>", TVXsummaryname="<TVXSummaryFilename>", TVXoutliername="<TVXOutlierFilename>", file.missing.traits="<MissingTraitsFile>", renaming=c(env="<Environments>", entryno="<EntryNo>",genotype="<Genotypes>", plotno="<PlotNo>"))
#endif
)";
