# Calls that the real ZIRAD package would refuse, each written as a node script would write it
# but with one thing wrong, run against the stand-in in a work folder that holds what the
# earlier steps of a run leave behind. Each call must stop with an R error whose message says
# what is wrong; a call that goes through, or stops for another reason, fails the test.
# Exits with status 1 when any row fails.

suppressWarnings(if (!require(ZIRAD, quietly = TRUE)) {
  cat("the ZIRAD stand-in cannot be loaded: R_LIBS must name the folder it is installed in\n")
  quit(status = 1)
})

work <- tempfile("zirad-refusals-")
dir.create(work)
setwd(work)

# What the import, the quality control and the analysis of one trait leave behind.
writeLines(c("Env,Geno,Rep,Yield,Cov", "E1,G1,1,5.1,1", "E1,G2,1,4.8,2", "E1,G1,2,5.3,1",
             "E1,G2,2,4.9,3"), "trial.csv")
mydat <- ST.read.csv("trial.csv", factor.names=c("Env","Geno","Rep"), numeric.names=unique(c("Yield","Cov")), env="Env", colSelect=unique(c("Env","Geno","Rep","Yield","Cov")), file.missing.traits="")
mydat <- ST.colnames.standardise(mydat, env="Env", genotype="Geno", line=NA, tester=NA, rep="Rep", subblock=NA, row=NA, col=NA, rowcoordinates=NA, colcoordinates=NA)
ST.save.data(X=mydat, checks=NULL, datname="store.RData", numeric.names=c("Yield","Cov"), covariate.names=c("Cov"))
ST.run.model(datname="store.RData", trait="Yield", covariate=c("Cov"), env="E1", design="rcbd", engine="lme4", fname='ST_model_results1.RData', p1name='ResidualPlot1.png', linextester=FALSE)
# Two trials of the site Ede, 16 units each, stored once without and once with the trial role.
trials <- c("Site,Trial,Geno,Rep,Yield")
for (trial in c("T1", "T2")) for (geno in 1:8) for (rep in 1:2)
  trials <- c(trials, sprintf("Ede,%s,G%d,%d,%d", trial, geno, rep, geno + rep))
writeLines(trials, "trials.csv")
trialdat <- ST.read.csv("trials.csv", factor.names=c("Site","Trial","Geno","Rep"), numeric.names=unique(c("Yield")), env="Site", colSelect=unique(c("Site","Trial","Geno","Rep","Yield")), file.missing.traits="")
ST.save.data(X=ST.colnames.standardise(trialdat, env="Site", genotype="Geno", rep="Rep"), checks=NULL, datname="pooled.RData", numeric.names=c("Yield"), covariate.names=c())
ST.save.data(X=ST.colnames.standardise(trialdat, env="Site", trial="Trial", genotype="Geno", rep="Rep"), checks=NULL, datname="trials.RData", numeric.names=c("Yield"), covariate.names=c())
# What the GxE import leaves behind; no mega-environments were formed, so object$megadata is NULL.
object <- list(data = GE.read.csv("trial.csv", env="Env", genotype="Geno", trait=c("Yield"), megaEnv=NULL))
save(object, file = "gxe.RData")
scaling <- 0.5
# The export files of the environment labelled "X/Y - A", in its folder "X_Y - A_" of the run
# 20240101_120000: only a path names them; the label names no folder.
dir.create(file.path("X_Y - A_", "20240101_120000"), recursive = TRUE)
for (name in c("Results_X_Y_-_A_trait_means.csv", "X_Y_-_A_trait_means_for_qtl_analysis.csv")) {
  writeLines(c("Geno,Yield", "G1,5.1"), file.path("X_Y - A_", "20240101_120000", name))
}
dir.create(file.path("Combined", "20240101_120000"), recursive = TRUE)

report_options <- 'options=list(pred.BLUEs=T, predSE.BLUEs=F, SED=T, LSD = F, LSD.signif = 5/100, pred.BLUPs=F, predSE.BLUPs=F, sortMeans=T, sortOrder="descending", N.genotypes.display=20)'

# kind, the call, a part of the message it must stop with.
refusals <- list(
  # Required arguments left out
  list("missing argument", 'ST.export.results(predname="E1.csv", summaryname="summary.csv", save.summary.trt=T)',
       "ST.export.results: the argument 'fname' is required"),
  list("missing argument", 'ST.run.model(datname="store.RData", covariate=c("Cov"), env="E1", design="rcbd", engine="lme4", fname="ST_model_results2.RData", p1name="ResidualPlot2.png", linextester=FALSE)',
       "ST.run.model: the argument 'trait' is required"),
  list("missing argument", 'GE.AMMI(object$data, genotype="Geno", env="Env", outtxt="GE_ammi_Yield.txt", outputOptions=c("aovTable", character(0)), AMMI2plot=T, pngname.AMMI2="Yield_ammi2_biplot1.png", scale.AMMI2=scaling, AMMI1plot=F, pngname.AMMI1="Yield_ammi1_biplot1.png", scale.AMMI1=1, nPC=2, center=T, scale=F)',
       "GE.AMMI: the argument 'trait' is required"),
  list("missing argument", 'ST.summary.trait(datname="store.RData", traitnames="Yield", envname="E1", Boxplot=T)',
       "ST.summary.trait: the argument 'BoxplotFile' is required"),
  # Output files under a wrong name
  list("wrong output file name", 'ST.run.model(datname="store.RData", trait="Yield", covariate=c("Cov"), env="E1", design="rcbd", engine="lme4", fname="ST_model_results1.csv", p1name="ResidualPlot1.png", linextester=FALSE)',
       "the output file 'ST_model_results1.csv' named by 'fname' must end in '.RData'"),
  list("wrong output file name", 'GE.GGE(object$data, trait="Yield", genotype="Geno", env="Env", nPC=2, center=T, scale=F, pngname=paste0("Yield","_GGEbiplot1.jpg"), scale.biplot=scaling)',
       "the output file 'Yield_GGEbiplot1.jpg' named by 'pngname' must end in '.png'"),
  list("wrong output file name", 'ST.export.results.qtl(fname="ST_model_results1.RData", bname="no/such/folder/qtl.csv")',
       "the folder 'no/such/folder' of the output file named by 'bname' does not exist"),
  list("wrong output file name", 'GE.GxESummary(object$data, env="Env", genotype="Geno", trait=c("Yield"), outfile="GxE_Means.xls", JAVA_HOME=NA)',
       "the output file 'GxE_Means.xls' named by 'outfile' must end in '.xlsx'"),
  # Design codes
  list("wrong design code", 'ST.run.model(datname="store.RData", trait="Yield", covariate=c("Cov"), env="E1", design="rcb", engine="lme4", fname="ST_model_results1.RData", p1name="ResidualPlot1.png", linextester=FALSE)',
       "ST.run.model: unknown value 'rcb' of 'design' (known: 'rcbd', 'ibd', 'res.ibd', 'rowcol', 'res.rowcol', 'p-rep')"),
  list("wrong design code", 'ST.run.model(datname="store.RData", trait="Yield", covariate=c("Cov"), env="E1", design="", engine="lme4", fname="ST_model_results1.RData", p1name="ResidualPlot1.png", linextester=FALSE)',
       "ST.run.model: the argument 'design' is required"),
  # Columns that are not in the data
  list("column not in the data", 'ST.run.model(datname="store.RData", trait="Yeild", covariate=c("Cov"), env="E1", design="rcbd", engine="lme4", fname="ST_model_results1.RData", p1name="ResidualPlot1.png", linextester=FALSE)',
       "the column 'Yeild' named by 'trait' is not in the data"),
  list("column not in the data", 'ST.run.model(datname="store.RData", trait="Yield", covariate=c("Moisture"), env="E1", design="rcbd", engine="lme4", fname="ST_model_results1.RData", p1name="ResidualPlot1.png", linextester=FALSE)',
       "the column 'Moisture' named by 'covariate' is not in the data"),
  list("column not in the data", 'ST.read.csv("trial.csv", factor.names=c("Env","Geno","Block"), numeric.names=unique(c("Yield")), env="Env", colSelect=unique(c("Env","Geno","Block","Yield")), file.missing.traits="")',
       "ST.read.csv: the column 'Block' named by 'colSelect' is not in the data"),
  list("column not in the data", 'ST.colnames.standardise(mydat, env="Env", genotype="Geno", line=NA, tester=NA, rep="Replicate", subblock=NA, row=NA, col=NA, rowcoordinates=NA, colcoordinates=NA)',
       "the column 'Replicate' named by 'rep' is not in the data"),
  list("column not in the data", 'GE.FW(Y=object$data, trait="Yield", genotype="Variety", env="Env", outtxt="GE_FW_Yield.txt", outputOptions=c("model", character(0)), sortBYsens="ascending", maxcycle=15, tol=0.001)',
       "GE.FW: the column 'Variety' named by 'genotype' is not in the data"),
  # Data stores and input files that do not exist
  list("data store missing", 'ST.check.alltrtmissing(datname="Datastore.RData", traitnames="Yield", envname="E1")',
       "ST.check.alltrtmissing: the file 'Datastore.RData' named by 'datname' does not exist"),
  list("data store missing", 'GE.read.csv("gxe.csv", env="Env", genotype="Geno", trait=c("Yield"), megaEnv=NULL)',
       "GE.read.csv: the file 'gxe.csv' named by 'file' does not exist"),
  list("data store missing", 'ST.outlier(datname="trial.csv", trait="Yield", envname="E1")',
       "the data store 'trial.csv' named by 'datname' holds no data frame 'data'"),
  # Reports and exports that read results no earlier step wrote
  list("results not written", paste0('ST.generate.report(fname = "ST_model_results2.RData", ', report_options, ', BLUPs.options = list(sortTreat=NULL), p1name="ResidualPlot2.png", hname="FieldTrial_Report.html", reportmode=0, sequential=F)'),
       "ST.generate.report: the file 'ST_model_results2.RData' named by 'fname' does not exist: no earlier step wrote it"),
  list("results not written", 'ST.export.results(fname="store.RData", predname="E1.csv", summaryname="summary.csv", save.summary.trt=T)',
       "the file 'store.RData' named by 'fname' holds no model results of the field trial analysis"),
  list("results not written", 'ST.csv2xlsx(filein=c("trait_means.csv","summxlsx.csv","rawstats.csv"), fileout="trait_means.xlsx", sheetName=c("BLUPs","Summary","Raw Summary Stats"))',
       "ST.csv2xlsx: the file 'trait_means.csv' named by 'filein' does not exist"),
  list("results not written", 'GE.generate.report(trait=c("Yield"), reportFile="GxE_report.html", GxErdaFile="gxe.RData", meanFile="GxE_Means.xlsx", BLUPsFile="GxE_BLUPs.xlsx", summaryTraitFile=NULL, boxplotFile=NULL, FWscatterplotFile=NULL, GGEbiplotFile=NULL, projectname="Trial", sortOrder="ascending", ammi=FALSE, gge=FALSE, fw=FALSE, varcov=FALSE, sortBy=c("Yield")[1], JAVA_HOME=NA)',
       "GE.generate.report: the file 'GxE_Means.xlsx' named by 'meanFile' does not exist"),
  # Option keys and option values
  list("unknown option key", 'ST.generate.report(fname = "ST_model_results1.RData", options=list(pred.BLUEs=T, sortmeans=T), BLUPs.options = list(sortTreat=NULL), p1name="ResidualPlot1.png", hname="FieldTrial_Report.html", reportmode=0, sequential=F)',
       "ST.generate.report: unknown option key 'sortmeans' in 'options'"),
  list("unknown option key", paste0('ST.generate.report(fname = "ST_model_results1.RData", ', report_options, ', BLUPs.options = list(sortTrait="Yield"), p1name="ResidualPlot1.png", hname="FieldTrial_Report.html", reportmode=0, sequential=F)'),
       "unknown option key 'sortTrait' in 'BLUPs.options' (known: 'sortTreat')"),
  list("unknown option key", 'GE.AMMI(object$data, trait="Yield", genotype="Geno", env="Env", outtxt="GE_ammi_Yield.txt", outputOptions=c("aovtable", character(0)), AMMI2plot=T, pngname.AMMI2="Yield_ammi2_biplot1.png", scale.AMMI2=scaling, AMMI1plot=F, pngname.AMMI1="Yield_ammi1_biplot1.png", scale.AMMI1=1, nPC=2, center=T, scale=F)',
       "GE.AMMI: unknown value 'aovtable' of 'outputOptions'"),
  list("unknown option key", 'GE.stability(Y=object$data, trait="Yield", genotype="Geno", env="Env", method=c("superiority", "static", "wricke")[c(T, F, T)], superiority.bestmethod="maximum", sorted="ascending")',
       "GE.stability: unknown value 'maximum' of 'superiority.bestmethod' (known: 'max', 'min')"),
  # No data
  list("data is NULL", 'GE.summary.trait(data=object$megadata, trait="Yield", env="MegaEnvironments_", genotype="Geno", NVals=T)',
       "GE.summary.trait: the data 'data' is NULL: there is no data to work on"),
  list("data is NULL", 'GE.VarComp(object$megadata, trait="Yield", genotype="Geno", env="MegaEnvironments_", engine = "pellix", maxiter = 200, criterion = "AIC")',
       "GE.VarComp: the data 'Y' is NULL"),
  list("data is NULL", 'GE.GxETable(trait="Yield", genotype="Geno", env="Env", year=NULL, megaenv="MegaEnvironments_", data=NULL)',
       "GE.GxETable: the data 'data' is NULL"),
  # Environments that are not in the data, and traits that are not one column
  list("environment not in the data", 'ST.run.model(datname="store.RData", trait="Yield", covariate=c("Cov"), env="E2", design="rcbd", engine="lme4", fname="ST_model_results1.RData", p1name="ResidualPlot1.png", linextester=FALSE)',
       "ST.run.model: the environment 'E2' named by 'env' is not in the data (its environments: 'E1')"),
  list("environment not in the data", 'ST.summary.trait(datname="store.RData", traitnames="Yield", envname="e1", NVals=T)',
       "ST.summary.trait: the environment 'e1' named by 'envname' is not in the data"),
  list("environment not in the data", 'ST.check.alltrtmissing(datname="store.RData", traitnames="Yield", envname="North")',
       "ST.check.alltrtmissing: the environment 'North' named by 'envname' is not in the data"),
  list("environment not in the data", 'ST.outlier(datname="store.RData", trait="Yield", envname="")',
       "ST.outlier: the argument 'envname' is required"),
  list("several traits in one text", 'ST.run.model(datname="store.RData", trait="Yield,Cov", covariate=NULL, env="E1", design="rcbd", engine="lme4", fname="ST_model_results1.RData", p1name="ResidualPlot1.png", linextester=FALSE)',
       "ST.run.model: the argument 'trait' names one trait, not several: 'Yield,Cov'"),
  list("several traits in one text", 'ST.summary.trait(datname="store.RData", traitnames=c("Yield","Cov,Yield"), envname="E1", NVals=T)',
       "ST.summary.trait: the argument 'traitnames' names one trait, not several: 'Cov,Yield'"),
  list("several traits in one text", 'GE.AMMI(object$data, trait=c("Yield","Yield"), genotype="Geno", env="Env", outtxt="GE_ammi_Yield.txt", outputOptions=c("aovTable", character(0)), AMMI2plot=T, pngname.AMMI2="Yield_ammi2_biplot1.png", scale.AMMI2=scaling, AMMI1plot=F, pngname.AMMI1="Yield_ammi1_biplot1.png", scale.AMMI1=1, nPC=2, center=T, scale=F)',
       "GE.AMMI: the argument 'trait' must be one text"),
  list("several traits in one text", 'GE.FW(Y=object$data, trait="Yield;Cov", genotype="Geno", env="Env", outtxt="GE_FW_Yield.txt", outputOptions=c("model", character(0)), sortBYsens="ascending", maxcycle=15, tol=0.001)',
       "GE.FW: the argument 'trait' names one trait, not several"),
  list("several traits in one text", 'ST.combine(traits=c("Yield,Cov"), envs=c("E1"), htmlname="FieldTrial_Report.html", bipname="biplot.png")',
       "ST.combine: each entry of 'traits' names one trait, not several: 'Yield,Cov'"),
  # Option values of the wrong type
  list("wrong option type", 'ST.generate.report(fname = "ST_model_results1.RData", options=list(pred.BLUEs="T", sortMeans=T), BLUPs.options = list(sortTreat=NULL), p1name="ResidualPlot1.png", hname="FieldTrial_Report.html", reportmode=0, sequential=F)',
       "ST.generate.report: the option 'pred.BLUEs' of 'options' must be TRUE or FALSE"),
  list("wrong option type", 'ST.generate.report(fname = "ST_model_results1.RData", options=list(LSD.signif="5%", sortMeans=T), BLUPs.options = list(sortTreat=NULL), p1name="ResidualPlot1.png", hname="FieldTrial_Report.html", reportmode=0, sequential=F)',
       "ST.generate.report: the option 'LSD.signif' of 'options' must be one number"),
  list("wrong option type", 'ST.generate.report(fname = "ST_model_results1.RData", options=list(N.genotypes.display=c(10,20)), BLUPs.options = list(sortTreat=NULL), p1name="ResidualPlot1.png", hname="FieldTrial_Report.html", reportmode=0, sequential=F)',
       "the option 'N.genotypes.display' of 'options' must be one number"),
  list("wrong option type", paste0('ST.generate.report(fname = "ST_model_results1.RData", ', report_options, ', BLUPs.options = list(sortTreat=1), p1name="ResidualPlot1.png", hname="FieldTrial_Report.html", reportmode=0, sequential=F)'),
       "the option 'sortTreat' of 'BLUPs.options' must be one text"),
  # Renaming to columns that are not there
  list("renaming to a missing column", 'ST.export.results.tvx(fname="ST_model_results1.RData", summaryname="ST_model_results1.RData", datname="store.RData", TVXname="tvx.csv", TVXsummaryname="tvxsummary.csv", TVXoutliername="tvxoutliers.csv", file.missing.traits="missing.txt", renaming=c(env="Env", entryno="", genotype="Variety", plotno=""))',
       "ST.export.results.tvx: the column 'Variety' named by 'renaming$genotype' is not in the data"),
  # Two trials of one site: a trial named where the scripts named no trial column, a site named
  # where it holds two trials, a trial that is not in the data
  list("trial without a trial column", 'ST.run.model(datname="pooled.RData", trait="Yield", covariate=NULL, env="Ede - T1", design="rcbd", engine="lme4", fname="ST_model_results2.RData", p1name="ResidualPlot2.png", linextester=FALSE)',
       "ST.run.model: the environment 'Ede - T1' named by 'env' names the trial 'T1', but the data have no trial column"),
  list("trial without a trial column", 'ST.summary.trait(datname="pooled.RData", traitnames="Yield", envname="Ede - T2", NVals=T)',
       "ST.summary.trait: the environment 'Ede - T2' named by 'envname' names the trial 'T2', but the data have no trial column"),
  list("site of two trials", 'ST.check.alltrtmissing(datname="trials.RData", traitnames="Yield", envname="Ede")',
       "ST.check.alltrtmissing: the environment 'Ede' named by 'envname' holds more than one trial ('T1', 'T2')"),
  list("site of two trials", 'ST.outlier(datname="trials.RData", trait="Yield", envname="Ede")',
       "ST.outlier: the environment 'Ede' named by 'envname' holds more than one trial"),
  list("trial not in the data", 'ST.run.model(datname="trials.RData", trait="Yield", covariate=NULL, env="Ede - T3", design="rcbd", engine="lme4", fname="ST_model_results2.RData", p1name="ResidualPlot2.png", linextester=FALSE)',
       "the environment 'Ede - T3' named by 'env' is not in the data (its environments: 'Ede - T1', 'Ede - T2')"),
  list("column not in the data", 'ST.colnames.standardise(trialdat, env="Site", trial="Year", genotype="Geno")',
       "the column 'Year' named by 'trial' is not in the data"),
  # An environment's files named without their folder, where the label is no folder's name
  list("result files not found", 'ST.combine2(envs=c("X/Y - A"), timestamp="20240101_120000", projectname="Trial", predname=c("Results_X_Y_-_A_trait_means.csv"), bname=c("X_Y_-_A_trait_means_for_qtl_analysis.csv"), summaryname="summary.csv", BLUPsForXLSXFile="trait_means.csv", fname="FieldTrial_Report.html")',
       "ST.combine2: the file 'X/Y - A/20240101_120000/Results_X_Y_-_A_trait_means.csv' named by 'predname' does not exist"),
  # A misspelt argument name, as R itself refuses it
  list("unknown argument", 'ST.outlier(datname="store.RData", triat="Yield", envname="E1")',
       "unused argument (triat = \"Yield\")")
)

failures <- 0L
for (row in refusals) {
  kind <- row[[1]]
  call <- row[[2]]
  expected <- row[[3]]
  outcome <- tryCatch({
    eval(parse(text = call), envir = globalenv())
    NULL
  }, error = function(e) conditionMessage(e))
  if (is.null(outcome)) {
    failures <- failures + 1L
    cat("ACCEPTED (", kind, "): ", call, "\n", sep = "")
  } else if (!grepl(expected, outcome, fixed = TRUE)) {
    failures <- failures + 1L
    cat("WRONG MESSAGE (", kind, "): ", call, "\n  expected: ", expected, "\n  got:      ", outcome,
        "\n", sep = "")
  }
}
setwd(tempdir())
unlink(work, recursive = TRUE)
cat(length(refusals) - failures, " passed, ", failures, " failed\n", sep = "")
quit(status = if (failures == 0L) 0L else 1L)
