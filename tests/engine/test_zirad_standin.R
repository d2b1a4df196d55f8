# Runs every call that the node scripts make of the ZIRAD stand-in, written as the scripts write
# them (argument names, order and value forms), in a temporary work folder. Checks that each
# call is accepted, that each file it names is written with valid contents, and that the call
# log holds one line per call. Exits with status 1 on the first failure.

check <- function(condition, message) {
  if (!isTRUE(condition)) stop(message, call. = FALSE)
}

png_signature <- as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a))

check_png <- function(path) {
  check(file.exists(path), paste("no PNG file", path))
  check(identical(readBin(path, "raw", 8L), png_signature), paste("not a PNG file:", path))
}

check_csv <- function(path) {
  check(file.exists(path), paste("no CSV file", path))
  table <- read.csv(path, check.names = FALSE)
  check(ncol(table) >= 1L && nrow(table) >= 1L, paste("CSV file without header and row:", path))
}

check_html <- function(path) {
  check(file.exists(path), paste("no HTML file", path))
  lines <- readLines(path)
  check(lines[1] == "<!DOCTYPE html>" && any(grepl("</html>", lines, fixed = TRUE)),
        paste("not an HTML page:", path))
}

check_text <- function(path) {
  check(file.exists(path) && length(readLines(path)) >= 1L, paste("no text file", path))
}

check_rdata <- function(path, object) {
  check(file.exists(path), paste("no R data file", path))
  store <- new.env()
  check(object %in% load(path, envir = store), paste(path, "does not hold", object))
}

check_xlsx <- function(path) {
  check(file.exists(path), paste("no workbook", path))
  check(identical(readBin(path, "raw", 4L), as.raw(c(0x50, 0x4b, 0x03, 0x04))),
        paste("not a zip package:", path))
}

check_absent <- function(path) {
  check(!file.exists(path), paste("file written although its flag is off:", path))
}

single_environment_calls <- function(dname) {
  writeLines(c("Env,Geno,Entry,Rep,Yield,Height,Empty",
               "E1,G1,1,1,5.1,80,", "E1,G2,2,1,4.7,78,", "E2,G1,1,1,6.0,,", "E2,G2,2,1,5.5,85,"),
             "field.csv")

  # Data import (kind 0)
  mydat=ST.read.csv("field.csv", factor.names=c("Env","Geno","Rep"), numeric.names=unique(c("Yield","Height","Empty")), env="Env", colSelect=unique(c("Env","Geno","Rep","Yield","Height","Empty")), file.missing.traits=paste0(dname, "/project.txt"))
  mydat=ST.colnames.standardise(mydat, env="Env", genotype="Geno", line=NA, tester=NA, rep="Rep", subblock=NA, row=NA, col=NA, rowcoordinates=NA, colcoordinates=NA)
  datname=paste0(dname, "/Datastore.rData")
  ST.save.data(X=mydat, checks=NULL, datname=datname, numeric.names=c("Yield","Height","Empty"), covariate.names=c("Height"))
  write.table(levels(mydat$env), file="tenvnames.csv", col.names=F, row.names=F, qmethod="double")
  check(identical(readLines("project.txt"), "\"Empty\""), "the trait without values is not listed")
  check(identical(readLines("tenvnames.csv"), c("\"E1\"", "\"E2\"")), "environment levels lost")
  check_rdata(datname, "data")

  # Data import (kind 1): without a missing-trait file the list goes to missingtraits.txt
  factor.names = c("Geno","Rep","Entry","Env")
  numeric.names<-unique(c("Yield","Height"))
  mydat <- ST.read.TVX.csv("field.csv", factor.names=factor.names, env="Env", numeric.names=numeric.names, plotno=NA, colSelect=c(unique(c("Geno","Rep","Yield","Height")),"Env","Entry"), file.missing.traits="")
  mydat=ST.colnames.standardise(mydat, env="Env", genotype="Geno", line=NA, tester=NA, entryno="Entry", rep="Rep", subblock=NA, row=NA, col=NA, rowcoordinates=NA, colcoordinates=NA, plotno=NA)
  check(all(c("env", "genotype", "entryno", "Entry") %in% names(mydat)), "design roles not added")
  check(file.exists("missingtraits.txt") && length(readLines("missingtraits.txt")) == 0L,
        "missingtraits.txt not written empty")
  tvxstore <- paste0(dname, "/TVXDatastore.rData")
  local({ data <- mydat; save(data, file = tvxstore) })

  # Quality control of phenotypes
  trt.miss<-ST.check.alltrtmissing(datname=datname, traitnames="Empty", envname="E1")
  check(identical(trt.miss, "Empty"), "a trait without values is not reported")
  check(length(ST.check.alltrtmissing(datname=datname, traitnames="Yield", envname="E1")) == 0L,
        "a trait with values is reported")
  ST.HTML.report.missingTrait(trait="Empty", env="E1")
  miss <- c(3,7)
  traits <- rep("Yield",times=length(miss))
  ST.set.missing.trait.values(datname=datname, missing.unitnumbers=miss, missing.traitnames=traits)
  ST.set.missing.trait.values(datname=datname)
  ST.summary.trait(datname=datname, traitnames="Yield", envname="E1", NVals=T,NObs=T,NMiss=F,Mean=T,Median=F,Min=F,Max=F,Range=F,LowerQ=F,UpperQ=F,SD=F,SEMean=F,Var=F,SEVar=F,CV=F,Sum=F,SumSq=F,UncorSumSq=F,Skew=F,SESkew=F,Kurt=F,SEKurt=F
  , Boxplot=T, BoxplotFile='Yield_boxplot1.png'
  , QQplot=T, QQplotFile='Yield_normalplot1.png'
  )
  check_png("Yield_boxplot1.png")
  check_png("Yield_normalplot1.png")
  check_absent("Yield_histogram1.png")
  summary <- readLines("summary_statistics_Yield.txt")
  check(grepl("Yield", summary[1]) && any(grepl("Number of values: +2$", summary)),
        "the summary statistics of Yield in E1 are not written")
  ST.outlier(datname=datname, trait="Yield", envname="E1")

  # Field trial analysis
  init = ST.init(dname)
  check(init$engine %in% c("pellix", "lme4"), "ST.init gives no engine")
  if (init$engine=='pellix'){
    ST.run.model(datname=datname, trait="Yield", covariate=c("Height"), env="E1", design="rcbd", engine=init$engine, fname='ST_model_results1.RData', p1name='ResidualPlot1.png', maxiter=50, tryspatial="always", linextester=F)
  }else{
    ST.run.model(datname=datname, trait="Yield", covariate=c("Height"), env="E1", design="rcbd", engine=init$engine, fname='ST_model_results1.RData', p1name='ResidualPlot1.png', linextester=F)
  }
  check_rdata("ST_model_results1.RData", "results")
  for (kind in c("random", "fixed")) {
    summary <- readLines(paste0("summary_model_", kind, "_Yield_E1.txt"))
    check(grepl(paste("genotypes", kind), summary[1]), paste("the", kind, "model summary is not written"))
  }
  check_png("ResidualPlot1.png")

  # Field trial report, one trait and several
  ST.generate.report(fname = 'ST_model_results1.RData', options=list(pred.BLUEs=T, predSE.BLUEs=F, SED=T, LSD = F, LSD.signif = 5/100, pred.BLUPs=F, predSE.BLUPs=F, sortMeans=T, sortOrder="descending", N.genotypes.display=20), BLUPs.options = list(sortTreat=NULL), p1name='ResidualPlot1.png', hname='FieldTrial_Report.html', reportmode=0, sequential=F)
  check_html("FieldTrial_Report.html")
  ST.generate.report(fname = 'ST_model_results1.RData', options=list(pred.BLUEs=T, predSE.BLUEs=F, SED=T, LSD = F, LSD.signif = 5/100, pred.BLUPs=F, predSE.BLUPs=F, sortMeans=T, sortOrder="descending", N.genotypes.display=20), BLUPs.options = list(sortTreat="Yield"), p1name='ResidualPlot1.png', reportmode=2, sequential=T)

  # Exports
  ST.export.results(fname='ST_model_results1.RData', predname='E1.csv', summaryname='summary.csv', save.summary.trt=T)
  check_csv("E1.csv")
  check_csv("summary.csv")
  ST.export.results.qtl(fname ='ST_model_results1.RData', bname='Results_for_qtl.csv')
  check_csv("Results_for_qtl.csv")

  # Reports of a single-environment run with TVX export
  ST.combine(traits=c("Yield","Height"), envs="E1", htmlname='FieldTrial_Report.html',bipname="traits_blues_biplot.png",scale=T)
  check_png("traits_blues_biplot.png")
  ST.csv2xlsx(filein=c("trait_means.csv","summxlsx.csv","rawstats.csv"), fileout="trait_means.xlsx", sheetName=c("BLUPs","Summary","Raw Summary Stats"))
  check_xlsx("trait_means.xlsx")
  ST.export.results.tvx(fname='E1.csv', datname=tvxstore, TVXname="TVXOutput_7_1.csv", summaryname='summary.csv', TVXsummaryname="TVXSummary_7_1.csv", TVXoutliername="TVXOutlier_7_1.csv", file.missing.traits=paste0(dname, "/project.txt"), renaming=c(env="Env", entryno="Entry", genotype="Geno", plotno="PlotNo"))
  for (name in c("TVXOutput_7_1.csv", "TVXSummary_7_1.csv", "TVXOutlier_7_1.csv")) check_csv(name)
  # The export files of two environments where their runs wrote them: "<env>/<timestamp>/".
  for (env in c("E1", "E2")) {
    dir.create(file.path(env, "20240101_120000"), recursive = TRUE)
    file.copy("E1.csv", file.path(env, "20240101_120000", paste0(env, ".csv")))
    file.copy("Results_for_qtl.csv", file.path(env, "20240101_120000", paste0("q", env, ".csv")))
  }
  dir.create(file.path("Combined", "20240101_120000"), recursive = TRUE)
  ST.combine2(envs=c("E1","E2"), timestamp="20240101_120000", projectname="Trial", predname=c("E1.csv","E2.csv"), bname=c("qE1.csv","qE2.csv"), summaryname="summary.csv", BLUPsForXLSXFile="trait_means.csv", fname="FieldTrial_Report.html"
  , JAVA_HOME="/opt/jre"
  )
  combined <- file.path("Combined", "20240101_120000")
  check_html(file.path(combined, "FieldTrial_Report.html"))
  for (name in c("trait_means.csv", "summary.csv", "Results_trait_means_for_qtl_analysis.csv")) {
    check_csv(file.path(combined, name))
  }
  # Environments named by labels that are no folders' names, their files by their paths.
  unlink(file.path(combined, "Results_trait_means_for_qtl_analysis.csv"))
  folders <- file.path(dname, c("E1", "E2"), "20240101_120000")
  ST.combine2(envs=c("North/South - A","E 2"), timestamp="20240101_120000", projectname="Trial", predname=file.path(folders, c("E1.csv","E2.csv")), bname=file.path(folders, c("qE1.csv","qE2.csv")), summaryname="summary.csv", BLUPsForXLSXFile="trait_means.csv", fname="FieldTrial_Report.html")
  check_csv(file.path(combined, "Results_trait_means_for_qtl_analysis.csv"))
}

gxe_calls <- function(dname) {
  writeLines(c("Site,Variety,Y1,Y2",
               "S1,V1,1,10", "S1,V2,2,11", "S2,V1,3,12", "S2,V2,4,13", "S3,V1,5,14", "S3,V2,6,15"),
             "gxe.csv")
  datname <- paste0(dname, "/Datastore.rData")

  # Data import
  traits <- c("Y1","Y2")
  megaEnv <- c(NULL)
  if (!is.null(megaEnv))
    traits <- traits[!(traits%in%megaEnv)]
  Y1 <- GE.read.csv("gxe.csv", env="Site", genotype="Variety", trait=traits, megaEnv=megaEnv)
  object <- vector("list", 1)
  names(object) <- "data"
  object$data <- Y1
  attr(object$data, "env")="Site"
  save(object, file=datname)

  # Mega-environments
  load(datname)
  object$data <- GE.megaenvironment(Y=object$data, trait='Y1', genotype="Variety", env="Site", megaenv="MegaEnvironments_")
  groupingTab <- as.matrix(table(object$data[["Site"]], object$data$MegaEnvironments_))
  tmpGrpTab <- apply(groupingTab, 1, function (x) colnames(groupingTab)[which(x>0)])
  attr(object$data, "groupingTab") <- data.frame(Group=tmpGrpTab, Environment=names(tmpGrpTab), row.names = NULL)
  object$megadata <- aggregate(cbind(Y1,Y2) ~ MegaEnvironments_ + Variety , data = object$data, mean, na.action = na.omit)
  check(nrow(object$megadata) == 6L, "mega-environment data not formed")
  unlink(datname)
  save(object, file=datname)

  # Quality control
  GE.summary.trait(data=object$megadata, trait="Y1", env="MegaEnvironments_", genotype="Variety", NVals=T,NNVals=T,NMiss=F,Mean=T,Median=F,Min=F,Max=F,Range=F,LowerQ=F,UpperQ=F,SD=F,SEMean=F,Var=F,SEVar=F,CV=F,Sum=F,SumSq=F,UncorSumSq=F,Skew=F,SESkew=F,Kurt=F,SEKurt=F
  , Boxplot=T, BoxplotFile='Y1_boxplot1.png'
  , Corplot = T, CorplotFile='Y1_heatmap1.png'
  , Scatterplot= T, ScatterplotFile='Y1_scatterplot1.png'
  , CorMat = T, CorMattxt='Y1_corrmat1.txt'
  )
  check(grepl("Y1", readLines("GE_summary_statistics_Y1.txt")[1]), "the GxE summary statistics are not written")

  check_png("Y1_heatmap1.png")
  check_text("Y1_corrmat1.txt")
  check_absent("Y1_histogram1.png")

  # AMMI and GGE biplot, for both traits
  scalingVec <- list("genotype"=0.0, "environment"=1.0, "symmetric"=0.5)
  scaling <- scalingVec$symmetric
  for (trait in c("Y1", "Y2")) {
    object$AMMI[[trait]]<- GE.AMMI(object$data, trait=trait, genotype="Variety", env="Site",
      outtxt = paste0("GE_ammi_",trait,".txt"),
      outputOptions = c(
      "aovTable",
      character(0)), AMMI2plot = T, pngname.AMMI2 = paste0(trait,"_ammi2_biplot1.png"), scale.AMMI2 = scaling,
      AMMI1plot = F, pngname.AMMI1 = paste0(trait, "_ammi1_biplot1.png"), scale.AMMI1 = 1,
      nPC = 2, center = T, scale = F)
  }
  check_text("GE_ammi_Y2.txt")
  check_png("Y2_ammi2_biplot1.png")
  check_absent("Y2_ammi1_biplot1.png")
  GE.GGE(object$data, trait="Y1", genotype="Variety", env="Site",
    nPC = 2, center = T, scale = F, 
    pngname = paste0("Y1","_GGEbiplot12.png"), scale.biplot = scaling)
  check_png("Y1_GGEbiplot12.png")

  # Finlay-Wilkinson and stability
  object$FW[["Y1"]] <- GE.FW(Y=object$data, trait="Y1", genotype="Variety", env="Site",
    outtxt = paste0("GE_FW_","Y1",".txt"),
    Nbest = 5,
    outputOptions = c(
    "model",
    "sensitivities",
    character(0)), sortBYsens="ascending",
    scatterplot = T, scatterplotFile = paste0("Y1","_sensitivities1.png"),
    trellisplot = T, trellisplotFile = paste0("Y1","_fwtrellis1.png"),
    maxcycle = 15, tol = 0.001)
  check_text("GE_FW_Y1.txt")
  check_png("Y1_fwtrellis1.png")
  object$stability[["Y1"]] <- GE.stability(Y=object$data, trait="Y1", genotype="Variety", env="Site",
    method = c("superiority", "static", "wricke")[c(T, F, T)],
    superiority.bestmethod = "max",
    plot = T, pngname = paste0("Y1","_stability_means1.png"),
    Nbest=5,
    sorted="descending")
  check_png("Y1_stability_means1.png")

  # Variance-covariance models and the GxE report. Without pellix the scripts skip GE.VarComp,
  # which refuses to run then, and call GE.GxETable without maxiter; both forms of GE.GxETable
  # are run.
  refused <- try(GE.VarComp(object$megadata, trait="Y1", genotype="Variety", env="MegaEnvironments_",
                            engine = "pellix", maxiter = 200, criterion = "AIC"), silent = TRUE)
  if (requireNamespace("pellix", quietly = TRUE)) {
    check(!inherits(refused, "try-error"), paste("GE.VarComp refused:", refused))
    check(grepl("Y1", readLines("GE_vcov_Y1.txt")[1]), "the variance-covariance summary is not written")
  } else {
    check(inherits(refused, "try-error") && grepl("pellix package cannot be loaded", refused),
          "GE.VarComp runs without pellix")
    check_absent("GE_vcov_Y1.txt")
  }
  attr(object, "HasMega") <- "HasMega"
  GxEtable <- GE.GxETable(trait="Y1", genotype="Variety", env="Site", year=NULL, megaenv="MegaEnvironments_", data=object$data, maxiter=200)
  GxEtable <- GE.GxETable(trait="Y1", genotype="Variety", env="Site", year=NULL, megaenv="MegaEnvironments_", data=object$data)
  object$GxEtable[["Y1"]] <- GxEtable$predicted.value
  unlink(datname)
  save(object, file=datname)
  GE.GxESummary(object$data, env="Site", genotype="Variety", trait=c("Y1","Y2"), outfile="GxE_Means.xlsx", JAVA_HOME=NA)
  check_xlsx("GxE_Means.xlsx")
  AMMIest <- read.csv(file="AmmiFittedValues.csv", header=T, check.names=F, na.strings="")
  check(identical(names(AMMIest), c("Environments", "Genotypes", "Y1", "Afv_Y1", "Y2", "Afv_Y2")) &&
        nrow(AMMIest) == 6L, "AMMI fitted values of both traits not in AmmiFittedValues.csv")
  unlink("AmmiFittedValues.csv")
  GE.GxESummary(AMMIest, env="Environments", genotype="Genotypes", trait=c("Y1","Y2"), outfile="GxE_AMMI.xlsx", JAVA_HOME=NA)
  GE.generate.report(trait=c("Y1","Y2"), reportFile="GxE_report.html", GxErdaFile=datname,
                     meanFile="GxE_Means.xlsx", BLUPsFile="GxE_BLUPs.xlsx",
                     summaryTraitFile=NULL, boxplotFile=NULL,
                     FWscatterplotFile=NULL, GGEbiplotFile=NULL,
                     projectname="Trial", sortOrder="ascending",
                     ammi=TRUE, gge=TRUE, fw=FALSE, varcov=FALSE,
                     NoGenoToDisplay=20,
                     sortBy=c("Y1","Y2")[1], JAVA_HOME=NA)
  check_html("GxE_report.html")
}

check_log <- function() {
  lines <- readLines("ZIRAD_calls.log")
  functions <- sub("\\(.*$", "", lines)
  expected <- c(
    "ST.read.csv", "ST.colnames.standardise", "ST.save.data", "ST.read.TVX.csv",
    "ST.colnames.standardise", "ST.check.alltrtmissing", "ST.check.alltrtmissing",
    "ST.HTML.report.missingTrait", "ST.set.missing.trait.values", "ST.set.missing.trait.values",
    "ST.summary.trait", "ST.outlier", "ST.init", "ST.run.model", "ST.generate.report",
    "ST.generate.report", "ST.export.results", "ST.export.results.qtl", "ST.combine",
    "ST.csv2xlsx", "ST.export.results.tvx", "ST.combine2", "ST.combine2",
    "GE.read.csv", "GE.megaenvironment", "GE.summary.trait", "GE.AMMI", "GE.AMMI", "GE.GGE",
    "GE.FW", "GE.stability", "GE.VarComp", "GE.GxETable", "GE.GxETable", "GE.GxESummary",
    "GE.GxESummary", "GE.generate.report")
  check(identical(functions, expected),
        paste("call log lists:", paste(functions, collapse = " ")))
  # Positional arguments get their parameter names; data frames are summarised by size.
  check(lines[2] == paste0("ST.colnames.standardise(X=<data.frame 4x6>, env=\"Env\", genotype=\"Geno\", ",
                           "line=NA, tester=NA, rep=\"Rep\", subblock=NA, row=NA, col=NA, ",
                           "rowcoordinates=NA, colcoordinates=NA)"),
        paste("unexpected log line:", lines[2]))
  check(lines[17] == paste0("ST.export.results(fname=\"ST_model_results1.RData\", predname=\"E1.csv\", ",
                            "summaryname=\"summary.csv\", save.summary.trt=TRUE)"),
        paste("unexpected log line:", lines[17]))
}

# Two trials of one site, 16 units each, with the trial role named: each environment of a trial
# is analysed on its own 16 units, never on the 32 of the site.
trial_calls <- function(dname) {
  folder <- file.path(dname, "trials")
  dir.create(folder)
  previous <- setwd(folder)
  on.exit(setwd(previous))
  rows <- c("Site,Trial,Geno,Rep,Yield")
  for (trial in c("T1", "T2")) for (geno in 1:8) for (rep in 1:2)
    rows <- c(rows, sprintf("Ede,%s,G%d,%d,%d", trial, geno, rep, if (trial == "T1") 1 else 100))
  writeLines(rows, "trials.csv")
  mydat=ST.read.csv("trials.csv", factor.names=c("Site","Trial","Geno","Rep"), numeric.names=unique(c("Yield")), env="Site", colSelect=unique(c("Site","Geno","Rep","Yield","Trial")), file.missing.traits="")
  mydat=ST.colnames.standardise(mydat, env="Site", trial="Trial", genotype="Geno", line=NA, tester=NA, rep="Rep", subblock=NA, row=NA, col=NA, rowcoordinates=NA, colcoordinates=NA)
  ST.save.data(X=mydat, checks=NULL, datname="store.RData", numeric.names=c("Yield"), covariate.names=c())
  for (trial in c("T1", "T2")) {
    label <- paste("Ede", trial, sep = " - ")
    ST.summary.trait(datname="store.RData", traitnames="Yield", envname=label, NVals=T, Mean=T)
    summary <- readLines("summary_statistics_Yield.txt")
    check(any(grepl("Number of values: +16$", summary)) &&
            any(grepl(paste0("Mean: +", if (trial == "T1") "1" else "100", "$"), summary)),
          paste("the summary of", label, "is not of its own trial:", paste(summary, collapse = " | ")))
    ST.run.model(datname="store.RData", trait="Yield", covariate=c(), env=label, design="rcbd", engine="lme4", fname="ST_model_results1.RData", p1name="ResidualPlot1.png", linextester=FALSE)
    model <- readLines(sprintf("summary_model_fixed_Yield_%s.txt", label))
    check(any(grepl("Number of values: +16$", model)), paste("the model of", label, "pools the trials"))
    check(length(ST.check.alltrtmissing(datname="store.RData", traitnames="Yield", envname=label)) == 0L,
          paste("the trait is reported missing in", label))
  }
}

main <- function() {
  check(suppressWarnings(require(ZIRAD, quietly=T)), "the ZIRAD stand-in cannot be loaded")
  work <- tempfile("zirad-standin-")
  dir.create(work)
  dname <- normalizePath(work, winslash = "/")
  previous <- setwd(dname)
  on.exit({
    setwd(previous)
    unlink(work, recursive = TRUE)
  })
  single_environment_calls(dname)
  gxe_calls(dname)
  check_log()
  trial_calls(dname)
  # A misspelt argument name fails as it would with the real package.
  check(inherits(try(ST.outlier(datname="d", triat="Yield"), silent = TRUE), "try-error"),
        "an unknown argument name is accepted")
  cat("ZIRAD stand-in: all calls accepted and their files written\n")
}

main()
