# The GE. functions that the genotype-by-environment scripts call. Each one records its call,
# refuses what the real package would refuse (see checks.R), and writes the files its arguments
# name; the results they return are placeholders of the shape the scripts store.

.zirad_ammi_outputs <- c("aovTable", "estimates", "AMMIstability")
.zirad_fw_outputs <- c("model", "summary", "estimates", "sensitivities")
.zirad_stability_methods <- c("superiority", "static", "wricke")

# The data and its trait, genotype and environment columns, which every analysis needs.
# The analyses of one trait (`oneTrait`) take one text naming one column; the tables and the
# mega-environments take a list of traits.
.zirad_need_gxe_data <- function(caller, dataName, data, trait, genotype, env, oneTrait = TRUE) {
  .zirad_need_data(caller, dataName, data)
  .zirad_need_text(caller, "genotype", genotype)
  .zirad_need_text(caller, "env", env)
  if (oneTrait) .zirad_need_trait(caller, "trait", trait, data) else .zirad_need_traits(caller, "trait", trait, data)
  .zirad_need_columns(caller, "genotype", genotype, data)
  .zirad_need_columns(caller, "env", env, data)
}

.zirad_need_output_options <- function(caller, outputOptions, known) {
  unknown <- setdiff(as.character(outputOptions), known)
  if (length(unknown) > 0L) {
    .zirad_fail(caller, "unknown value ", .zirad_quote(unknown), " of 'outputOptions' (known: ",
                .zirad_quote(known), ")")
  }
}

GE.read.csv <- function(file = NULL, env = NULL, genotype = NULL, trait = NULL, megaEnv = NULL) {
  caller <- "GE.read.csv"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_text(caller, "env", env)
  .zirad_need_text(caller, "genotype", genotype)
  .zirad_need(caller, "trait", trait)
  factors <- c(env, genotype, megaEnv)
  data <- .zirad_read_table(caller, file, factors, trait, NULL, factorArg = "env, genotype or megaEnv",
                            numericArg = "trait")
  data[, unique(c(genotype, env, trait, megaEnv)), drop = FALSE]
}

# Puts every environment in a mega-environment of its own, in the column `megaenv`.
GE.megaenvironment <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, megaenv = NULL) {
  caller <- "GE.megaenvironment"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "Y", Y, trait, genotype, env, oneTrait = FALSE)
  .zirad_need_text(caller, "megaenv", megaenv)
  Y[[megaenv]] <- factor(Y[[env]])
  Y
}

GE.summary.trait <- function(data = NULL, trait = NULL, env = NULL, genotype = NULL,
                             NVals = NULL, NNVals = NULL, NMiss = NULL, Mean = NULL, Median = NULL,
                             Min = NULL, Max = NULL, Range = NULL, LowerQ = NULL, UpperQ = NULL,
                             SD = NULL, SEMean = NULL, Var = NULL, SEVar = NULL, CV = NULL,
                             Sum = NULL, SumSq = NULL, UncorSumSq = NULL, Skew = NULL,
                             SESkew = NULL, Kurt = NULL, SEKurt = NULL,
                             Boxplot = NULL, BoxplotFile = NULL, Histogram = NULL,
                             HistogramFile = NULL, Corplot = NULL, CorplotFile = NULL,
                             Scatterplot = NULL, ScatterplotFile = NULL, CorMat = NULL,
                             CorMattxt = NULL) {
  caller <- "GE.summary.trait"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "data", data, trait, genotype, env)
  .zirad_need_statistic_flags(caller, environment(), c(
    "NVals", "NNVals", "NMiss", "Mean", "Median", "Min", "Max", "Range", "LowerQ", "UpperQ", "SD",
    "SEMean", "Var", "SEVar", "CV", "Sum", "SumSq", "UncorSumSq", "Skew", "SESkew", "Kurt", "SEKurt"))
  .zirad_need_plot(caller, "Boxplot", Boxplot, "BoxplotFile", BoxplotFile)
  .zirad_need_plot(caller, "Histogram", Histogram, "HistogramFile", HistogramFile)
  .zirad_need_plot(caller, "Corplot", Corplot, "CorplotFile", CorplotFile)
  .zirad_need_plot(caller, "Scatterplot", Scatterplot, "ScatterplotFile", ScatterplotFile)
  if (!is.null(CorMat)) {
    .zirad_need_flag(caller, "CorMat", CorMat)
    if (CorMat) .zirad_need_output(caller, "CorMattxt", CorMattxt, ".txt")
  }
  .zirad_write_plot(Boxplot, BoxplotFile)
  .zirad_write_plot(Histogram, HistogramFile)
  .zirad_write_plot(Corplot, CorplotFile)
  .zirad_write_plot(Scatterplot, ScatterplotFile)
  if (isTRUE(CorMat)) .zirad_write_text(CorMattxt, caller)
  # The summary that the program shows in its Output window after the quality control.
  .zirad_write_summary_statistics(sprintf("GE_summary_statistics_%s.txt", trait), trait,
                                  data[[trait]][!is.na(data[[trait]])], "all environments")
  invisible(NULL)
}

# Besides its own files, writes the trait's genotype-by-environment means to
# "AmmiFittedValues.csv" (merged into the file when it exists): the GxE report script reads
# that file after the AMMI runs of all traits.
GE.AMMI <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, outtxt = NULL,
                    outputOptions = NULL, AMMI2plot = NULL, pngname.AMMI2 = NULL,
                    scale.AMMI2 = NULL, AMMI1plot = NULL, pngname.AMMI1 = NULL,
                    scale.AMMI1 = NULL, nPC = NULL, center = NULL, scale = NULL) {
  caller <- "GE.AMMI"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "Y", Y, trait, genotype, env)
  .zirad_need_text(caller, "trait", trait)
  .zirad_need_output(caller, "outtxt", outtxt, ".txt")
  .zirad_need_output_options(caller, outputOptions, .zirad_ammi_outputs)
  .zirad_need_plot(caller, "AMMI2plot", AMMI2plot, "pngname.AMMI2", pngname.AMMI2)
  .zirad_need_plot(caller, "AMMI1plot", AMMI1plot, "pngname.AMMI1", pngname.AMMI1)
  .zirad_need_number(caller, "scale.AMMI2", scale.AMMI2)
  .zirad_need_number(caller, "scale.AMMI1", scale.AMMI1)
  .zirad_need_number(caller, "nPC", nPC)
  .zirad_need_flag(caller, "center", center)
  .zirad_need_flag(caller, "scale", scale)
  .zirad_write_text(outtxt, caller)
  .zirad_write_plot(AMMI2plot, pngname.AMMI2)
  .zirad_write_plot(AMMI1plot, pngname.AMMI1)
  .zirad_write_fitted_values(Y, trait, genotype, env, "AmmiFittedValues.csv")
  list(trait = trait, nPC = nPC)
}

.zirad_write_fitted_values <- function(Y, trait, genotype, env, path) {
  means <- stats::aggregate(Y[[trait]], by = list(Y[[env]], Y[[genotype]]), FUN = mean)
  names(means) <- c("Environments", "Genotypes", trait)
  means[[paste0("Afv_", trait)]] <- means[[trait]]
  if (file.exists(path)) {
    earlier <- utils::read.csv(path, check.names = FALSE, stringsAsFactors = FALSE)
    earlier <- earlier[, setdiff(names(earlier), c(trait, paste0("Afv_", trait))), drop = FALSE]
    means <- merge(earlier, means, by = c("Environments", "Genotypes"), all = TRUE)
  }
  utils::write.csv(means, path, row.names = FALSE, na = "")
}

GE.GGE <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, nPC = NULL, center = NULL,
                   scale = NULL, pngname = NULL, scale.biplot = NULL) {
  caller <- "GE.GGE"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "Y", Y, trait, genotype, env)
  .zirad_need_number(caller, "nPC", nPC)
  .zirad_need_flag(caller, "center", center)
  .zirad_need_flag(caller, "scale", scale)
  .zirad_need_output(caller, "pngname", pngname, ".png")
  .zirad_need_number(caller, "scale.biplot", scale.biplot)
  .zirad_write_png(pngname)
  invisible(NULL)
}

GE.FW <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, outtxt = NULL, Nbest = NULL,
                  outputOptions = NULL, sortBYsens = NULL, scatterplot = NULL,
                  scatterplotFile = NULL, lineplot = NULL, lineplotFile = NULL,
                  trellisplot = NULL, trellisplotFile = NULL, maxcycle = NULL, tol = NULL) {
  caller <- "GE.FW"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "Y", Y, trait, genotype, env)
  .zirad_need_output(caller, "outtxt", outtxt, ".txt")
  if (!is.null(Nbest)) .zirad_need_number(caller, "Nbest", Nbest)
  .zirad_need_output_options(caller, outputOptions, .zirad_fw_outputs)
  .zirad_need_choice(caller, "sortBYsens", sortBYsens, .zirad_sort_orders)
  .zirad_need_plot(caller, "scatterplot", scatterplot, "scatterplotFile", scatterplotFile)
  .zirad_need_plot(caller, "lineplot", lineplot, "lineplotFile", lineplotFile)
  .zirad_need_plot(caller, "trellisplot", trellisplot, "trellisplotFile", trellisplotFile)
  .zirad_need_number(caller, "maxcycle", maxcycle)
  .zirad_need_number(caller, "tol", tol)
  .zirad_write_text(outtxt, caller)
  .zirad_write_plot(scatterplot, scatterplotFile)
  .zirad_write_plot(lineplot, lineplotFile)
  .zirad_write_plot(trellisplot, trellisplotFile)
  list(trait = trait)
}

GE.stability <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, method = NULL,
                         superiority.bestmethod = NULL, plot = NULL, pngname = NULL, Nbest = NULL,
                         sorted = NULL) {
  caller <- "GE.stability"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "Y", Y, trait, genotype, env)
  unknown <- setdiff(as.character(method), .zirad_stability_methods)
  if (length(unknown) > 0L) {
    .zirad_fail(caller, "unknown value ", .zirad_quote(unknown), " of 'method' (known: ",
                .zirad_quote(.zirad_stability_methods), ")")
  }
  .zirad_need_choice(caller, "superiority.bestmethod", superiority.bestmethod, c("max", "min"))
  .zirad_need_plot(caller, "plot", plot, "pngname", pngname)
  if (!is.null(Nbest)) .zirad_need_number(caller, "Nbest", Nbest)
  .zirad_need_choice(caller, "sorted", sorted, .zirad_sort_orders)
  .zirad_write_plot(plot, pngname)
  list(trait = trait, method = method)
}

GE.VarComp <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, engine = NULL,
                       maxiter = NULL, criterion = NULL) {
  caller <- "GE.VarComp"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "Y", Y, trait, genotype, env)
  .zirad_need_choice(caller, "engine", engine, "pellix")
  if (!requireNamespace("pellix", quietly = TRUE)) {
    .zirad_fail(caller, "the engine 'pellix' is asked for but the pellix package cannot be loaded")
  }
  .zirad_need_number(caller, "maxiter", maxiter)
  .zirad_need_choice(caller, "criterion", criterion, c("AIC", "BIC"))
  # The model choice that the program shows in its Output window; without it the program says
  # that pellix could not be found.
  writeLines(c(sprintf("Modelling genetic variance and covariance of %s", trait),
               sprintf("  Environments: %d, genotypes: %d, selection by %s",
                       length(unique(Y[[env]])), length(unique(Y[[genotype]])), criterion), "",
               "Written by the ZIRAD stand-in, which fits no model."),
             sprintf("GE_vcov_%s.txt", trait))
  list(trait = trait, criterion = criterion)
}

GE.GxETable <- function(trait = NULL, genotype = NULL, env = NULL, year = NULL, megaenv = NULL,
                        data = NULL, maxiter = NULL) {
  caller <- "GE.GxETable"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "data", data, trait, genotype, env)
  .zirad_need_text(caller, "megaenv", megaenv)
  .zirad_need_columns(caller, "megaenv", megaenv, data)
  if (!is.null(year)) .zirad_need_columns(caller, "year", year, data)
  if (!is.null(maxiter)) .zirad_need_number(caller, "maxiter", maxiter)
  list(predicted.value = data.frame(genotype = character(0), megaenv = character(0),
                                    predicted.value = numeric(0)))
}

GE.GxESummary <- function(Y = NULL, env = NULL, genotype = NULL, trait = NULL, outfile = NULL,
                          JAVA_HOME = NULL) {
  caller <- "GE.GxESummary"
  .zirad_record(caller, match.call(), environment())
  .zirad_need_gxe_data(caller, "Y", Y, trait, genotype, env, oneTrait = FALSE)
  .zirad_need_output(caller, "outfile", outfile, ".xlsx")
  .zirad_write_xlsx(outfile)
  invisible(NULL)
}

# Reads the data store and the means workbook that earlier steps wrote, and the stored results
# of each section it reports; writes the page and the BLUPs workbook.
GE.generate.report <- function(trait = NULL, reportFile = NULL, GxErdaFile = NULL, meanFile = NULL,
                               BLUPsFile = NULL, summaryTraitFile = NULL, boxplotFile = NULL,
                               FWscatterplotFile = NULL, GGEbiplotFile = NULL, projectname = NULL,
                               sortOrder = NULL, ammi = NULL, gge = NULL, fw = NULL, varcov = NULL,
                               NoGenoToDisplay = NULL, sortBy = NULL, JAVA_HOME = NULL) {
  caller <- "GE.generate.report"
  .zirad_record(caller, match.call(), environment())
  .zirad_need(caller, "trait", trait)
  .zirad_need_file(caller, "GxErdaFile", GxErdaFile)
  store <- new.env()
  if (!("object" %in% tryCatch(suppressWarnings(load(GxErdaFile, envir = store)),
                                error = function(e) character(0)))) {
    .zirad_fail(caller, "the data store '", GxErdaFile, "' holds no object 'object'")
  }
  object <- get("object", envir = store)
  .zirad_need_data(caller, "object$data", object$data)
  .zirad_need_columns(caller, "trait", trait, object$data)
  .zirad_need_file(caller, "meanFile", meanFile)
  for (input in c("summaryTraitFile", "boxplotFile", "FWscatterplotFile", "GGEbiplotFile")) {
    path <- get(input)
    if (!is.null(path)) .zirad_need_file(caller, input, path)
  }
  .zirad_need_choice(caller, "sortOrder", sortOrder, .zirad_sort_orders)
  for (flag in c("ammi", "gge", "fw", "varcov")) .zirad_need_flag(caller, flag, get(flag))
  # A section reports the results that its node stored for every trait.
  sections <- list(ammi = "AMMI", fw = "FW")
  for (flag in names(sections)) {
    if (!get(flag)) next
    stored <- names(object[[sections[[flag]]]])
    missing <- setdiff(trait, stored)
    if (length(missing) > 0L) {
      .zirad_fail(caller, "'", flag, "=TRUE' but the data store holds no object$",
                  sections[[flag]], " results of ", .zirad_quote(missing))
    }
  }
  if (!is.null(NoGenoToDisplay)) .zirad_need_number(caller, "NoGenoToDisplay", NoGenoToDisplay)
  .zirad_need_choice(caller, "sortBy", sortBy, trait)
  .zirad_need_output(caller, "reportFile", reportFile, ".html")
  .zirad_need_output(caller, "BLUPsFile", BLUPsFile, ".xlsx")
  .zirad_write_html(reportFile, caller)
  .zirad_write_xlsx(BLUPsFile)
  invisible(NULL)
}
