# The GE. functions that the genotype-by-environment scripts call. Each one records its call
# and writes the files its arguments name; the results they return are placeholders of the
# shape the scripts store.

GE.read.csv <- function(file = NULL, env = NULL, genotype = NULL, trait = NULL, megaEnv = NULL) {
  .zirad_record("GE.read.csv", match.call(), environment())
  factors <- c(env, genotype, megaEnv)
  .zirad_read_table(file, factors, trait, c(genotype, env, trait, megaEnv))
}

# Puts every environment in a mega-environment of its own, in the column `megaenv`.
GE.megaenvironment <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, megaenv = NULL) {
  .zirad_record("GE.megaenvironment", match.call(), environment())
  if (.zirad_is_text(megaenv) && is.data.frame(Y)) {
    Y[[megaenv]] <- if (.zirad_is_text(env) && env %in% names(Y)) factor(Y[[env]]) else
      factor(rep("1", nrow(Y)))
  }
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
  .zirad_record("GE.summary.trait", match.call(), environment())
  .zirad_write_plot(Boxplot, BoxplotFile)
  .zirad_write_plot(Histogram, HistogramFile)
  .zirad_write_plot(Corplot, CorplotFile)
  .zirad_write_plot(Scatterplot, ScatterplotFile)
  if (isTRUE(CorMat)) .zirad_write_text(CorMattxt, "GE.summary.trait")
  invisible(NULL)
}

# Besides its own files, writes the trait's genotype-by-environment means to
# "AmmiFittedValues.csv" (merged into the file when it exists): the GxE report script reads
# that file after the AMMI runs of all traits.
GE.AMMI <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, outtxt = NULL,
                    outputOptions = NULL, AMMI2plot = NULL, pngname.AMMI2 = NULL,
                    scale.AMMI2 = NULL, AMMI1plot = NULL, pngname.AMMI1 = NULL,
                    scale.AMMI1 = NULL, nPC = NULL, center = NULL, scale = NULL) {
  .zirad_record("GE.AMMI", match.call(), environment())
  .zirad_write_text(outtxt, "GE.AMMI")
  .zirad_write_plot(AMMI2plot, pngname.AMMI2)
  .zirad_write_plot(AMMI1plot, pngname.AMMI1)
  .zirad_write_fitted_values(Y, trait, genotype, env, "AmmiFittedValues.csv")
  list(trait = trait, nPC = nPC)
}

.zirad_write_fitted_values <- function(Y, trait, genotype, env, path) {
  columns <- c(trait, genotype, env)
  if (!is.data.frame(Y) || length(columns) != 3L || !all(columns %in% names(Y))) return(invisible())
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
  .zirad_record("GE.GGE", match.call(), environment())
  .zirad_write_png(pngname)
  invisible(NULL)
}

GE.FW <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, outtxt = NULL, Nbest = NULL,
                  outputOptions = NULL, sortBYsens = NULL, scatterplot = NULL,
                  scatterplotFile = NULL, lineplot = NULL, lineplotFile = NULL,
                  trellisplot = NULL, trellisplotFile = NULL, maxcycle = NULL, tol = NULL) {
  .zirad_record("GE.FW", match.call(), environment())
  .zirad_write_text(outtxt, "GE.FW")
  .zirad_write_plot(scatterplot, scatterplotFile)
  .zirad_write_plot(lineplot, lineplotFile)
  .zirad_write_plot(trellisplot, trellisplotFile)
  list(trait = trait)
}

GE.stability <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, method = NULL,
                         superiority.bestmethod = NULL, plot = NULL, pngname = NULL, Nbest = NULL,
                         sorted = NULL) {
  .zirad_record("GE.stability", match.call(), environment())
  .zirad_write_plot(plot, pngname)
  list(trait = trait, method = method)
}

GE.VarComp <- function(Y = NULL, trait = NULL, genotype = NULL, env = NULL, engine = NULL,
                       maxiter = NULL, criterion = NULL) {
  .zirad_record("GE.VarComp", match.call(), environment())
  list(trait = trait, criterion = criterion)
}

GE.GxETable <- function(trait = NULL, genotype = NULL, env = NULL, year = NULL, megaenv = NULL,
                        data = NULL, maxiter = NULL) {
  .zirad_record("GE.GxETable", match.call(), environment())
  list(predicted.value = data.frame(genotype = character(0), megaenv = character(0),
                                    predicted.value = numeric(0)))
}

GE.GxESummary <- function(Y = NULL, env = NULL, genotype = NULL, trait = NULL, outfile = NULL,
                          JAVA_HOME = NULL) {
  .zirad_record("GE.GxESummary", match.call(), environment())
  .zirad_write_xlsx(outfile)
  invisible(NULL)
}

GE.generate.report <- function(trait = NULL, reportFile = NULL, GxErdaFile = NULL, meanFile = NULL,
                               BLUPsFile = NULL, summaryTraitFile = NULL, boxplotFile = NULL,
                               FWscatterplotFile = NULL, GGEbiplotFile = NULL, projectname = NULL,
                               sortOrder = NULL, ammi = NULL, gge = NULL, fw = NULL, varcov = NULL,
                               NoGenoToDisplay = NULL, sortBy = NULL, JAVA_HOME = NULL) {
  .zirad_record("GE.generate.report", match.call(), environment())
  .zirad_write_html(reportFile, "GE.generate.report")
  invisible(NULL)
}
