# Reading the data files and the data stores, as far as the scripts need real data: the import
# scripts use the returned data frame (its columns, the levels of `env`), and the GxE scripts
# aggregate the stored data themselves.

# Reads a comma-separated file with a header and gives the factor and numeric columns their
# types. Blank cells, "NA" and "*" are missing values. Every column that the lists name must be
# in the file; only the selected columns are kept.
.zirad_read_table <- function(caller, file, factor.names, numeric.names, colSelect,
                              factorArg = "factor.names", numericArg = "numeric.names",
                              selectArg = "colSelect") {
  .zirad_need_file(caller, "file", file)
  data <- utils::read.csv(file, check.names = FALSE, stringsAsFactors = FALSE,
                          na.strings = c("", "NA", "*"))
  .zirad_need_columns(caller, selectArg, colSelect, data)
  .zirad_need_columns(caller, factorArg, factor.names, data)
  .zirad_need_columns(caller, numericArg, numeric.names, data)
  if (!.zirad_absent(colSelect)) data <- data[, unique(as.character(colSelect)), drop = FALSE]
  for (name in intersect(factor.names, names(data))) data[[name]] <- factor(data[[name]])
  for (name in setdiff(intersect(numeric.names, names(data)), factor.names)) {
    data[[name]] <- suppressWarnings(as.numeric(data[[name]]))
  }
  data
}

# Lists, one per line in double quotes, the numeric columns that hold no value at all. Without a
# file name the list goes to "missingtraits.txt" in the work folder, where the program looks
# for it when the project has no file yet.
.zirad_write_missing_traits <- function(caller, data, numeric.names, path) {
  if (.zirad_absent(path)) {
    path <- "missingtraits.txt"
  } else {
    .zirad_need_output(caller, "file.missing.traits", path, ".txt")
  }
  present <- intersect(numeric.names, names(data))
  missing <- Filter(function(name) all(is.na(data[[name]])), present)
  writeLines(sprintf("\"%s\"", missing), path)
}
