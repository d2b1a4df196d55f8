# The ST. functions that the single-environment scripts call. Each one records its call and
# writes the files its arguments name; none does any statistics.

ST.init <- function(dname = NULL) {
  # Scripts call this before setwd(dname), so the log goes to the folder it is given.
  folder <- if (.zirad_is_text(dname) && dir.exists(dname)) dname else getwd()
  .zirad_record("ST.init", match.call(), environment(), folder)
  engine <- if (requireNamespace("pellix", quietly = TRUE)) "pellix" else "lme4"
  list(engine = engine)
}

ST.run.model <- function(datname = NULL, trait = NULL, covariate = NULL, env = NULL, design = NULL,
                         engine = NULL, fname = NULL, p1name = NULL, maxiter = NULL,
                         tryspatial = NULL, linextester = NULL) {
  .zirad_record("ST.run.model", match.call(), environment())
  if (.zirad_is_text(fname)) {
    results <- list(trait = trait, env = env, design = design, engine = engine,
                    covariate = covariate)
    save(results, file = fname)
  }
  .zirad_write_png(p1name)
  invisible(NULL)
}

ST.generate.report <- function(fname = NULL, options = NULL, BLUPs.options = NULL, p1name = NULL,
                               hname = NULL, reportmode = NULL, sequential = NULL) {
  .zirad_record("ST.generate.report", match.call(), environment())
  .zirad_write_html(hname, "ST.generate.report")
  invisible(NULL)
}

# Returns the traits among `traitnames` that have no value in the environment `envname`.
ST.check.alltrtmissing <- function(datname = NULL, traitnames = NULL, envname = NULL) {
  .zirad_record("ST.check.alltrtmissing", match.call(), environment())
  data <- .zirad_load_data(datname)
  if (is.null(data)) return(character(0))
  if ("env" %in% names(data) && .zirad_is_text(envname) && envname %in% data$env) {
    data <- data[data$env == envname, , drop = FALSE]
  }
  traits <- as.character(traitnames)
  traits[vapply(traits, function(trait) trait %in% names(data) && all(is.na(data[[trait]])),
                logical(1))]
}

ST.HTML.report.missingTrait <- function(trait = NULL, env = NULL) {
  .zirad_record("ST.HTML.report.missingTrait", match.call(), environment())
  invisible(NULL)
}

ST.set.missing.trait.values <- function(datname = NULL, missing.unitnumbers = NULL,
                                        missing.traitnames = NULL) {
  .zirad_record("ST.set.missing.trait.values", match.call(), environment())
  invisible(NULL)
}

ST.summary.trait <- function(datname = NULL, traitnames = NULL, envname = NULL,
                             NVals = NULL, NObs = NULL, NMiss = NULL, Mean = NULL, Median = NULL,
                             Min = NULL, Max = NULL, Range = NULL, LowerQ = NULL, UpperQ = NULL,
                             SD = NULL, SEMean = NULL, Var = NULL, SEVar = NULL, CV = NULL,
                             Sum = NULL, SumSq = NULL, UncorSumSq = NULL, Skew = NULL,
                             SESkew = NULL, Kurt = NULL, SEKurt = NULL,
                             Boxplot = NULL, BoxplotFile = NULL, Histogram = NULL,
                             HistogramFile = NULL, QQplot = NULL, QQplotFile = NULL) {
  .zirad_record("ST.summary.trait", match.call(), environment())
  .zirad_write_plot(Boxplot, BoxplotFile)
  .zirad_write_plot(Histogram, HistogramFile)
  .zirad_write_plot(QQplot, QQplotFile)
  invisible(NULL)
}

ST.outlier <- function(datname = NULL, trait = NULL, envname = NULL) {
  .zirad_record("ST.outlier", match.call(), environment())
  invisible(NULL)
}

ST.read.csv <- function(file = NULL, factor.names = NULL, numeric.names = NULL, env = NULL,
                        colSelect = NULL, file.missing.traits = NULL) {
  .zirad_record("ST.read.csv", match.call(), environment())
  data <- .zirad_read_table(file, factor.names, numeric.names, colSelect)
  .zirad_write_missing_traits(data, numeric.names, file.missing.traits)
  data
}

ST.read.TVX.csv <- function(file = NULL, factor.names = NULL, env = NULL, numeric.names = NULL,
                            plotno = NULL, colSelect = NULL, file.missing.traits = NULL) {
  .zirad_record("ST.read.TVX.csv", match.call(), environment())
  data <- .zirad_read_table(file, factor.names, numeric.names, colSelect)
  .zirad_write_missing_traits(data, numeric.names, file.missing.traits)
  data
}

# Adds, for each design role whose argument names a column, a copy of that column under the
# role's name ("env", "genotype", ...), so that later calls find the columns by role. The
# original columns stay, since two roles may name one column.
ST.colnames.standardise <- function(X = NULL, env = NULL, genotype = NULL, line = NULL,
                                    tester = NULL, entryno = NULL, rep = NULL, subblock = NULL,
                                    row = NULL, col = NULL, rowcoordinates = NULL,
                                    colcoordinates = NULL, plotno = NULL) {
  .zirad_record("ST.colnames.standardise", match.call(), environment())
  roles <- list(env = env, genotype = genotype, line = line, tester = tester, entryno = entryno,
                rep = rep, subblock = subblock, row = row, col = col,
                rowcoordinates = rowcoordinates, colcoordinates = colcoordinates, plotno = plotno)
  for (role in names(roles)) {
    column <- roles[[role]]
    if (.zirad_is_text(column) && column %in% names(X)) X[[role]] <- X[[column]]
  }
  X
}

ST.save.data <- function(X = NULL, checks = NULL, datname = NULL, numeric.names = NULL,
                         covariate.names = NULL) {
  .zirad_record("ST.save.data", match.call(), environment())
  if (.zirad_is_text(datname)) {
    data <- X
    save(data, file = datname)
  }
  invisible(NULL)
}

ST.export.results <- function(fname = NULL, predname = NULL, summaryname = NULL,
                              save.summary.trt = NULL) {
  .zirad_record("ST.export.results", match.call(), environment())
  .zirad_write_csv(predname, "ST.export.results")
  if (isTRUE(save.summary.trt)) .zirad_write_csv(summaryname, "ST.export.results")
  invisible(NULL)
}

ST.export.results.qtl <- function(fname = NULL, bname = NULL) {
  .zirad_record("ST.export.results.qtl", match.call(), environment())
  .zirad_write_csv(bname, "ST.export.results.qtl")
  invisible(NULL)
}

ST.export.results.tvx <- function(fname = NULL, summaryname = NULL, datname = NULL, TVXname = NULL,
                                  TVXsummaryname = NULL, TVXoutliername = NULL,
                                  file.missing.traits = NULL, renaming = NULL) {
  .zirad_record("ST.export.results.tvx", match.call(), environment())
  .zirad_write_csv(TVXname, "ST.export.results.tvx")
  .zirad_write_csv(TVXsummaryname, "ST.export.results.tvx")
  .zirad_write_csv(TVXoutliername, "ST.export.results.tvx")
  invisible(NULL)
}

ST.combine <- function(traits = NULL, envs = NULL, htmlname = NULL, bipname = NULL, scale = NULL) {
  .zirad_record("ST.combine", match.call(), environment())
  .zirad_write_html(htmlname, "ST.combine")
  .zirad_write_png(bipname)
  invisible(NULL)
}

ST.combine2 <- function(envs = NULL, timestamp = NULL, projectname = NULL, predname = NULL,
                        bname = NULL, summaryname = NULL, BLUPsForXLSXFile = NULL, fname = NULL,
                        JAVA_HOME = NULL) {
  .zirad_record("ST.combine2", match.call(), environment())
  .zirad_write_csv(summaryname, "ST.combine2")
  .zirad_write_csv(BLUPsForXLSXFile, "ST.combine2")
  .zirad_write_html(fname, "ST.combine2")
  invisible(NULL)
}

ST.csv2xlsx <- function(filein = NULL, fileout = NULL, sheetName = NULL, JAVA_HOME = NULL) {
  .zirad_record("ST.csv2xlsx", match.call(), environment())
  .zirad_write_xlsx(fileout)
  invisible(NULL)
}
