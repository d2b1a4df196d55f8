# Reading the data files and the data stores, as far as the scripts need real data: the import
# scripts use the returned data frame (its columns, the levels of `env`), and the GxE scripts
# aggregate the stored data themselves.

# Reads a comma-separated file with a header, keeps the selected columns and gives the factor
# and numeric columns their types. Blank cells, "NA" and "*" are missing values.
.zirad_read_table <- function(file, factor.names, numeric.names, colSelect) {
  data <- utils::read.csv(file, check.names = FALSE, stringsAsFactors = FALSE,
                          na.strings = c("", "NA", "*"))
  selected <- intersect(colSelect, names(data))
  if (length(selected) > 0L) data <- data[, selected, drop = FALSE]
  for (name in intersect(factor.names, names(data))) data[[name]] <- factor(data[[name]])
  for (name in setdiff(intersect(numeric.names, names(data)), factor.names)) {
    data[[name]] <- suppressWarnings(as.numeric(data[[name]]))
  }
  data
}

# Lists, one per line in double quotes, the numeric columns that hold no value at all. Without a
# file name the list goes to "missingtraits.txt" in the work folder, where the program looks
# for it when the project has no file yet.
.zirad_write_missing_traits <- function(data, numeric.names, path) {
  if (!.zirad_is_text(path)) path <- "missingtraits.txt"
  present <- intersect(numeric.names, names(data))
  missing <- Filter(function(name) all(is.na(data[[name]])), present)
  writeLines(sprintf("\"%s\"", missing), path)
}

# The single-environment data store holds one data frame named `data` (see ST.save.data).
.zirad_load_data <- function(datname) {
  if (!.zirad_is_text(datname) || !file.exists(datname)) return(NULL)
  store <- new.env()
  load(datname, envir = store)
  data <- get0("data", envir = store, inherits = FALSE)
  if (is.data.frame(data)) data else NULL
}
