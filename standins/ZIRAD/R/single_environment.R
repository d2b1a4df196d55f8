# The ST. functions that the single-environment scripts call. Each one records its call, refuses
# what the real package would refuse (see checks.R), and writes the files its arguments name;
# none does any statistics.

# The R design codes of the design types.
.zirad_design_codes <- c("rcbd", "ibd", "res.ibd", "rowcol", "res.rowcol", "p-rep")

# The keys of the report's option lists.
.zirad_report_options <- c("pred.BLUEs", "predSE.BLUEs", "SED", "LSD", "LSD.signif", "pred.BLUPs",
                           "predSE.BLUPs", "sortMeans", "sortOrder", "N.genotypes.display")
.zirad_blups_options <- c("sortTreat")

.zirad_sort_orders <- c("ascending", "descending")

# The summary statistics' flags, each TRUE or FALSE when given.
.zirad_need_statistic_flags <- function(caller, frame, names) {
  for (name in names) {
    value <- get(name, envir = frame)
    if (!is.null(value)) .zirad_need_flag(caller, name, value)
  }
}

ST.init <- function(dname = NULL) {
  # Scripts call this before setwd(dname), so the log goes to the folder it is given.
  folder <- if (.zirad_is_text(dname) && dir.exists(dname)) dname else getwd()
  .zirad_record("ST.init", match.call(), environment(), folder)
  .zirad_need_text("ST.init", "dname", dname)
  if (!dir.exists(dname)) .zirad_fail("ST.init", "the work folder '", dname, "' does not exist")
  engine <- if (requireNamespace("pellix", quietly = TRUE)) "pellix" else "lme4"
  list(engine = engine)
}

ST.run.model <- function(datname = NULL, trait = NULL, covariate = NULL, env = NULL, design = NULL,
                         engine = NULL, fname = NULL, p1name = NULL, maxiter = NULL,
                         tryspatial = NULL, linextester = NULL) {
  caller <- "ST.run.model"
  .zirad_record(caller, match.call(), environment())
  data <- .zirad_need_store(caller, "datname", datname)
  .zirad_need_trait(caller, "trait", trait, data)
  .zirad_need_columns(caller, "covariate", covariate, data)
  .zirad_need_environment(caller, "env", env, data)
  .zirad_need_choice(caller, "design", design, .zirad_design_codes)
  .zirad_need_choice(caller, "engine", engine, c("pellix", "lme4"))
  if (engine == "pellix" && !requireNamespace("pellix", quietly = TRUE)) {
    .zirad_fail(caller, "the engine 'pellix' is asked for but the pellix package cannot be loaded")
  }
  if (!is.null(maxiter)) .zirad_need_number(caller, "maxiter", maxiter)
  if (!is.null(tryspatial) && !is.na(tryspatial)) .zirad_need_choice(caller, "tryspatial", tryspatial, "always")
  .zirad_need_flag(caller, "linextester", linextester)
  .zirad_need_output(caller, "fname", fname, ".RData")
  .zirad_need_output(caller, "p1name", p1name, ".png")
  results <- list(trait = trait, env = env, design = design, engine = engine, covariate = covariate)
  save(results, file = fname)
  .zirad_write_png(p1name)
  # The model summaries that the program shows in its Output window after the analysis.
  observed <- .zirad_environment_values(caller, "env", data, trait, env)
  for (kind in c("random", "fixed")) {
    # A "/" or "\\" of the environment's name becomes "_", as in the program's own file names.
    .zirad_write_model_summary(sprintf("summary_model_%s_%s_%s.txt", kind, trait, gsub("[/\\\\]", "_", env)), kind,
                               trait, env, design, observed)
  }
  invisible(NULL)
}

ST.generate.report <- function(fname = NULL, options = NULL, BLUPs.options = NULL, p1name = NULL,
                               hname = NULL, reportmode = NULL, sequential = NULL) {
  caller <- "ST.generate.report"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_results(caller, "fname", fname)
  .zirad_need_keys(caller, "options", options, .zirad_report_options)
  .zirad_need_option_types(caller, "options", options,
                           flags = c("pred.BLUEs", "predSE.BLUEs", "SED", "LSD", "pred.BLUPs",
                                     "predSE.BLUPs", "sortMeans"),
                           numbers = c("LSD.signif", "N.genotypes.display"), texts = "sortOrder")
  if (!is.null(options$sortOrder)) {
    .zirad_need_choice(caller, "options$sortOrder", options$sortOrder, .zirad_sort_orders)
  }
  .zirad_need_keys(caller, "BLUPs.options", BLUPs.options, .zirad_blups_options)
  .zirad_need_option_types(caller, "BLUPs.options", BLUPs.options, textsOrNull = "sortTreat")
  .zirad_need_file(caller, "p1name", p1name)
  .zirad_need_choice(caller, "reportmode", reportmode, c(0, 2))
  .zirad_need_flag(caller, "sequential", sequential)
  # A page of its own (mode 0) needs its name; the pages of several traits (mode 2) are
  # combined later by ST.combine.
  if (reportmode == 0) .zirad_need_output(caller, "hname", hname, ".html")
  .zirad_write_html(hname, caller)
  invisible(NULL)
}

# Returns the traits among `traitnames` that have no value in the environment `envname`.
ST.check.alltrtmissing <- function(datname = NULL, traitnames = NULL, envname = NULL) {
  caller <- "ST.check.alltrtmissing"
  .zirad_record(caller, match.call(), environment())
  data <- .zirad_need_store(caller, "datname", datname)
  .zirad_need_traits(caller, "traitnames", traitnames, data)
  data <- data[.zirad_need_environment(caller, "envname", envname, data), , drop = FALSE]
  traits <- as.character(traitnames)
  traits[vapply(traits, function(trait) all(is.na(data[[trait]])), logical(1))]
}

ST.HTML.report.missingTrait <- function(trait = NULL, env = NULL) {
  caller <- "ST.HTML.report.missingTrait"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_text(caller, "trait", trait)
  .zirad_need_text(caller, "env", env)
  invisible(NULL)
}

ST.set.missing.trait.values <- function(datname = NULL, missing.unitnumbers = NULL,
                                        missing.traitnames = NULL) {
  caller <- "ST.set.missing.trait.values"
  .zirad_record(caller, match.call(), environment())
  data <- .zirad_need_store(caller, "datname", datname)
  if (!is.null(missing.unitnumbers) || !is.null(missing.traitnames)) {
    if (!is.numeric(missing.unitnumbers)) {
      .zirad_fail(caller, "the argument 'missing.unitnumbers' must hold unit numbers")
    }
    if (length(missing.traitnames) != length(missing.unitnumbers)) {
      .zirad_fail(caller, "'missing.traitnames' must name one trait for each unit number")
    }
    .zirad_need_columns(caller, "missing.traitnames", missing.traitnames, data)
  }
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
  caller <- "ST.summary.trait"
  .zirad_record(caller, match.call(), environment())
  data <- .zirad_need_store(caller, "datname", datname)
  .zirad_need_traits(caller, "traitnames", traitnames, data)
  .zirad_need_environment(caller, "envname", envname, data)
  .zirad_need_statistic_flags(caller, environment(), c(
    "NVals", "NObs", "NMiss", "Mean", "Median", "Min", "Max", "Range", "LowerQ", "UpperQ", "SD",
    "SEMean", "Var", "SEVar", "CV", "Sum", "SumSq", "UncorSumSq", "Skew", "SESkew", "Kurt", "SEKurt"))
  .zirad_need_plot(caller, "Boxplot", Boxplot, "BoxplotFile", BoxplotFile)
  .zirad_need_plot(caller, "Histogram", Histogram, "HistogramFile", HistogramFile)
  .zirad_need_plot(caller, "QQplot", QQplot, "QQplotFile", QQplotFile)
  .zirad_write_plot(Boxplot, BoxplotFile)
  .zirad_write_plot(Histogram, HistogramFile)
  .zirad_write_plot(QQplot, QQplotFile)
  # The summary that the program shows in its Output window after the quality control.
  for (trait in as.character(traitnames)) {
    .zirad_write_summary_statistics(sprintf("summary_statistics_%s.txt", trait), trait,
                                    .zirad_environment_values(caller, "envname", data, trait, envname), envname)
  }
  invisible(NULL)
}

ST.outlier <- function(datname = NULL, trait = NULL, envname = NULL) {
  caller <- "ST.outlier"
  .zirad_record(caller, match.call(), environment())
  data <- .zirad_need_store(caller, "datname", datname)
  .zirad_need_trait(caller, "trait", trait, data)
  .zirad_need_environment(caller, "envname", envname, data)
  invisible(NULL)
}

# `env` names the environment column; data without one have the environment's name there
# instead, which the reader puts into a column `env` of its own.
.zirad_add_environment <- function(data, env) {
  if (!(env %in% names(data))) data[["env"]] <- factor(rep(env, nrow(data)))
  data
}

ST.read.csv <- function(file = NULL, factor.names = NULL, numeric.names = NULL, env = NULL,
                        colSelect = NULL, file.missing.traits = NULL) {
  caller <- "ST.read.csv"
  .zirad_record(caller, match.call(), environment())
  .zirad_need(caller, "colSelect", colSelect)
  .zirad_need_text(caller, "env", env)
  data <- .zirad_read_table(caller, file, factor.names, numeric.names, colSelect)
  .zirad_write_missing_traits(caller, data, numeric.names, file.missing.traits)
  .zirad_add_environment(data, env)
}

ST.read.TVX.csv <- function(file = NULL, factor.names = NULL, env = NULL, numeric.names = NULL,
                            plotno = NULL, colSelect = NULL, file.missing.traits = NULL) {
  caller <- "ST.read.TVX.csv"
  .zirad_record(caller, match.call(), environment())
  .zirad_need(caller, "colSelect", colSelect)
  .zirad_need_text(caller, "env", env)
  data <- .zirad_read_table(caller, file, factor.names, numeric.names, colSelect)
  # TVX files always carry their environment column.
  .zirad_need_columns(caller, "env", env, data)
  if (!.zirad_absent(plotno)) .zirad_need_columns(caller, "plotno", plotno, data)
  .zirad_write_missing_traits(caller, data, numeric.names, file.missing.traits)
  data
}

# Adds, for each design role whose argument names a column, a copy of that column under the
# role's name ("env", "trial", "genotype", ...), so that later calls find the columns by role.
# The original columns stay, since two roles may name one column. NA names no column.
ST.colnames.standardise <- function(X = NULL, env = NULL, trial = NULL, genotype = NULL, line = NULL,
                                    tester = NULL, entryno = NULL, rep = NULL, subblock = NULL,
                                    row = NULL, col = NULL, rowcoordinates = NULL,
                                    colcoordinates = NULL, plotno = NULL) {
  caller <- "ST.colnames.standardise"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_data(caller, "X", X)
  .zirad_need_text(caller, "env", env)
  .zirad_need_text(caller, "genotype", genotype)
  roles <- list(env = env, trial = trial, genotype = genotype, line = line, tester = tester, entryno = entryno,
                rep = rep, subblock = subblock, row = row, col = col,
                rowcoordinates = rowcoordinates, colcoordinates = colcoordinates, plotno = plotno)
  for (role in names(roles)) {
    column <- roles[[role]]
    if (.zirad_absent(column)) next
    .zirad_need_columns(caller, role, column, X)
  }
  for (role in names(roles)) {
    column <- roles[[role]]
    if (!.zirad_absent(column)) X[[role]] <- X[[column]]
  }
  X
}

ST.save.data <- function(X = NULL, checks = NULL, datname = NULL, numeric.names = NULL,
                         covariate.names = NULL) {
  caller <- "ST.save.data"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_data(caller, "X", X)
  .zirad_need_columns(caller, "numeric.names", numeric.names, X)
  .zirad_need_columns(caller, "covariate.names", covariate.names, X)
  .zirad_need_output(caller, "datname", datname, ".RData")
  data <- X
  save(data, file = datname)
  invisible(NULL)
}

ST.export.results <- function(fname = NULL, predname = NULL, summaryname = NULL,
                              save.summary.trt = NULL) {
  caller <- "ST.export.results"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_results(caller, "fname", fname)
  .zirad_need_output(caller, "predname", predname, ".csv")
  .zirad_need_flag(caller, "save.summary.trt", save.summary.trt)
  if (save.summary.trt) .zirad_need_output(caller, "summaryname", summaryname, ".csv")
  .zirad_write_csv(predname, caller)
  if (save.summary.trt) .zirad_write_csv(summaryname, caller)
  invisible(NULL)
}

ST.export.results.qtl <- function(fname = NULL, bname = NULL) {
  caller <- "ST.export.results.qtl"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_results(caller, "fname", fname)
  .zirad_need_output(caller, "bname", bname, ".csv")
  .zirad_write_csv(bname, caller)
  invisible(NULL)
}

ST.export.results.tvx <- function(fname = NULL, summaryname = NULL, datname = NULL, TVXname = NULL,
                                  TVXsummaryname = NULL, TVXoutliername = NULL,
                                  file.missing.traits = NULL, renaming = NULL) {
  caller <- "ST.export.results.tvx"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_file(caller, "fname", fname)
  .zirad_need_file(caller, "summaryname", summaryname)
  data <- .zirad_need_store(caller, "datname", datname)
  .zirad_need_output(caller, "TVXname", TVXname, ".csv")
  .zirad_need_output(caller, "TVXsummaryname", TVXsummaryname, ".csv")
  .zirad_need_output(caller, "TVXoutliername", TVXoutliername, ".csv")
  .zirad_need_keys(caller, "renaming", as.list(renaming), c("env", "entryno", "genotype", "plotno"))
  # Each role that is renamed names a column of the stored data; an empty name renames nothing.
  # The plot number is left out: without one in the design the program names it "PlotNo", a
  # column that the export makes.
  for (role in setdiff(names(renaming), "plotno")) {
    column <- as.character(renaming[[role]])
    if (!.zirad_absent(column)) .zirad_need_columns(caller, paste0("renaming$", role), column, data)
  }
  .zirad_write_csv(TVXname, caller)
  .zirad_write_csv(TVXsummaryname, caller)
  .zirad_write_csv(TVXoutliername, caller)
  invisible(NULL)
}

# Besides the page and the biplot, writes the three tables that the report script then turns
# into the trait-means workbook with ST.csv2xlsx.
ST.combine <- function(traits = NULL, envs = NULL, htmlname = NULL, bipname = NULL, scale = NULL) {
  caller <- "ST.combine"
  .zirad_record(caller, match.call(), environment())
  .zirad_need(caller, "traits", traits)
  joined <- as.character(traits)[grepl("[,;]", as.character(traits))]
  if (length(joined) > 0L) {
    .zirad_fail(caller, "each entry of 'traits' names one trait, not several: ", .zirad_quote(joined))
  }
  .zirad_need(caller, "envs", envs)
  .zirad_need_output(caller, "htmlname", htmlname, ".html")
  .zirad_need_output(caller, "bipname", bipname, ".png")
  if (!is.null(scale)) .zirad_need_flag(caller, "scale", scale)
  .zirad_write_html(htmlname, caller)
  .zirad_write_png(bipname)
  for (table in c("trait_means.csv", "summxlsx.csv", "rawstats.csv")) .zirad_write_csv(table, caller)
  invisible(NULL)
}

# Runs in the folder that holds the environments' result folders: each environment's files are
# read from the whole paths given, a bare file name from "<env>/<timestamp>/" (`envs` names the
# environments as the pages show them), and the combined files are written to "Combined/<timestamp>/",
# among them the environments' means for QTL analysis one after another, under the name that the
# TVX export of the combined results reads ("Results_trait_means_for_qtl_analysis.csv").
ST.combine2 <- function(envs = NULL, timestamp = NULL, projectname = NULL, predname = NULL,
                        bname = NULL, summaryname = NULL, BLUPsForXLSXFile = NULL, fname = NULL,
                        JAVA_HOME = NULL) {
  caller <- "ST.combine2"
  .zirad_record(caller, match.call(), environment())
  .zirad_need(caller, "envs", envs)
  .zirad_need_text(caller, "timestamp", timestamp)
  inputs <- list()
  for (argument in c("predname", "bname")) {
    files <- get(argument)
    if (length(files) != length(envs)) {
      .zirad_fail(caller, "'", argument, "' must name one file for each environment")
    }
    inputs[[argument]] <- .zirad_in_folder(file.path(envs, timestamp), files)
    for (path in inputs[[argument]]) .zirad_need_file(caller, argument, path)
  }
  combined <- file.path("Combined", timestamp)
  outputs <- list(summaryname = summaryname, BLUPsForXLSXFile = BLUPsForXLSXFile, fname = fname)
  extensions <- c(summaryname = ".csv", BLUPsForXLSXFile = ".csv", fname = ".html")
  for (argument in names(extensions)) {
    .zirad_need_text(caller, argument, outputs[[argument]])
    outputs[[argument]] <- .zirad_in_folder(combined, outputs[[argument]])
    .zirad_need_output(caller, argument, outputs[[argument]], extensions[[argument]])
  }
  .zirad_write_csv(outputs$summaryname, caller)
  .zirad_write_csv(outputs$BLUPsForXLSXFile, caller)
  .zirad_write_html(outputs$fname, caller)
  qtl <- do.call(rbind, lapply(inputs$bname, utils::read.csv, check.names = FALSE))
  utils::write.csv(qtl, file.path(combined, "Results_trait_means_for_qtl_analysis.csv"), row.names = FALSE)
  invisible(NULL)
}

ST.csv2xlsx <- function(filein = NULL, fileout = NULL, sheetName = NULL, JAVA_HOME = NULL) {
  caller <- "ST.csv2xlsx"
  .zirad_record(caller, match.call(), environment())
  .zirad_need(caller, "filein", filein)
  for (path in filein) .zirad_need_file(caller, "filein", path)
  if (length(sheetName) != length(filein)) {
    .zirad_fail(caller, "'sheetName' must name one sheet for each file of 'filein'")
  }
  .zirad_need_output(caller, "fileout", fileout, ".xlsx")
  .zirad_write_workbook(fileout, filein, sheetName)
  invisible(NULL)
}
