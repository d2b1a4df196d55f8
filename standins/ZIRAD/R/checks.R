# What the functions refuse before they do anything, as the real package would: a required
# argument left out, an input file that no earlier step wrote, a column that is not in the data,
# an option key or a choice the package does not know, no data at all, and an output file whose
# name or folder is wrong. Each check stops with an R error that names the function and the
# argument, so that a script's output says which call went wrong.

.zirad_fail <- function(caller, ...) {
  stop(caller, ": ", ..., call. = FALSE)
}

.zirad_quote <- function(values) {
  paste0("'", values, "'", collapse = ", ")
}

# Whether an argument was left out: NULL, NA, empty, or only empty texts.
.zirad_absent <- function(value) {
  is.null(value) || length(value) == 0L || all(is.na(value)) ||
    (is.character(value) && !any(nzchar(value)))
}

.zirad_need <- function(caller, name, value) {
  if (.zirad_absent(value)) .zirad_fail(caller, "the argument '", name, "' is required")
  invisible(value)
}

.zirad_need_text <- function(caller, name, value) {
  .zirad_need(caller, name, value)
  if (!.zirad_is_text(value)) .zirad_fail(caller, "the argument '", name, "' must be one text")
  invisible(value)
}

.zirad_need_flag <- function(caller, name, value) {
  if (!is.logical(value) || length(value) != 1L || is.na(value)) {
    .zirad_fail(caller, "the argument '", name, "' must be TRUE or FALSE")
  }
  invisible(value)
}

.zirad_need_number <- function(caller, name, value) {
  if (!is.numeric(value) || length(value) != 1L || is.na(value)) {
    .zirad_fail(caller, "the argument '", name, "' must be one number")
  }
  invisible(value)
}

# A data argument must be a data frame; NULL (an element that no earlier step stored, such as
# object$megadata before the mega-environments were formed) is refused by name.
.zirad_need_data <- function(caller, name, value) {
  if (is.null(value)) .zirad_fail(caller, "the data '", name, "' is NULL: there is no data to work on")
  if (!is.data.frame(value)) .zirad_fail(caller, "the data '", name, "' is not a data frame")
  invisible(value)
}

.zirad_need_file <- function(caller, name, path) {
  .zirad_need_text(caller, name, path)
  if (!file.exists(path)) {
    .zirad_fail(caller, "the file '", path, "' named by '", name,
                "' does not exist: no earlier step wrote it")
  }
  invisible(path)
}

# Every name in `columns` (NA and empty entries aside) is a column of `data`.
.zirad_need_columns <- function(caller, name, columns, data) {
  wanted <- as.character(columns)
  wanted <- wanted[!is.na(wanted)]
  missing <- setdiff(wanted, names(data))
  if (length(missing) > 0L) {
    .zirad_fail(caller, "the column ", .zirad_quote(missing), " named by '", name,
                "' is not in the data (its columns: ", .zirad_quote(names(data)), ")")
  }
  invisible(columns)
}

.zirad_need_choice <- function(caller, name, value, known) {
  .zirad_need(caller, name, value)
  unknown <- setdiff(as.character(value), as.character(known))
  if (length(unknown) > 0L) {
    .zirad_fail(caller, "unknown value ", .zirad_quote(unknown), " of '", name,
                "' (known: ", .zirad_quote(known), ")")
  }
  invisible(value)
}

# The keys of an option list must all be known; keys left out take the package's defaults.
.zirad_need_keys <- function(caller, name, value, known) {
  if (!is.list(value)) .zirad_fail(caller, "the argument '", name, "' must be a list")
  keys <- names(value)
  if (length(value) > 0L && (is.null(keys) || any(!nzchar(keys)))) {
    .zirad_fail(caller, "every entry of '", name, "' must be named")
  }
  unknown <- setdiff(keys, known)
  if (length(unknown) > 0L) {
    .zirad_fail(caller, "unknown option key ", .zirad_quote(unknown), " in '", name,
                "' (known: ", .zirad_quote(known), ")")
  }
  invisible(value)
}

# An output file: one text ending in the file kind's extension, in a folder that exists.
.zirad_need_output <- function(caller, name, path, extension) {
  .zirad_need_text(caller, name, path)
  if (!endsWith(tolower(path), tolower(extension))) {
    .zirad_fail(caller, "the output file '", path, "' named by '", name, "' must end in '",
                extension, "'")
  }
  folder <- dirname(path)
  if (!dir.exists(folder)) {
    .zirad_fail(caller, "the folder '", folder, "' of the output file named by '", name,
                "' does not exist")
  }
  invisible(path)
}

# A plot asked for by its flag needs its PNG file name; a plot not asked for needs nothing.
.zirad_need_plot <- function(caller, flagName, flag, fileName, path) {
  if (is.null(flag)) return(invisible())
  .zirad_need_flag(caller, flagName, flag)
  if (flag) .zirad_need_output(caller, fileName, path, ".png")
  invisible()
}

# The single-environment data store: an R data file holding the data frame `data`.
.zirad_need_store <- function(caller, name, datname) {
  .zirad_need_file(caller, name, datname)
  store <- new.env()
  loaded <- tryCatch(suppressWarnings(load(datname, envir = store)), error = function(e) character(0))
  data <- get0("data", envir = store, inherits = FALSE)
  if (!("data" %in% loaded) || !is.data.frame(data)) {
    .zirad_fail(caller, "the data store '", datname, "' named by '", name,
                "' holds no data frame 'data'")
  }
  data
}

# The model results of the field trial analysis, read by the report and export functions.
.zirad_need_results <- function(caller, name, fname) {
  .zirad_need_file(caller, name, fname)
  store <- new.env()
  loaded <- tryCatch(suppressWarnings(load(fname, envir = store)), error = function(e) character(0))
  if (!("results" %in% loaded)) {
    .zirad_fail(caller, "the file '", fname, "' named by '", name,
                "' holds no model results of the field trial analysis")
  }
  get("results", envir = store)
}

# A trait argument of an analysis names one column: a text that is one of the data's columns. A
# list of traits joined into one text ("yield,height") is refused as such, so that the message
# says why the column is not found.
.zirad_need_trait <- function(caller, name, trait, data) {
  .zirad_need_text(caller, name, trait)
  if (!(trait %in% names(data)) && grepl("[,;]", trait)) {
    .zirad_fail(caller, "the argument '", name, "' names one trait, not several: '", trait, "'")
  }
  .zirad_need_columns(caller, name, trait, data)
}

# Every text of a list of traits names one column.
.zirad_need_traits <- function(caller, name, traits, data) {
  .zirad_need(caller, name, traits)
  for (trait in as.character(traits)) .zirad_need_trait(caller, name, trait, data)
  invisible(traits)
}

# The rows of the data that an environment argument names. The argument is a value of the data's
# `env` column, or the label "<environment> - <trial>" by which the program names an environment
# of a trial: a value of `env` and a value of the `trial` column that ST.colnames.standardise
# makes from the trial role. A label of a trial in data without a trial column, and an
# environment that holds more than one trial where the argument names no trial, are refused:
# the analysis would pool the trials. NULL when the argument names no rows (the caller refuses
# it as not in the data); all rows in data without an `env` column.
.zirad_environment_rows <- function(caller, name, value, data) {
  if (!("env" %in% names(data))) return(rep(TRUE, nrow(data)))
  environments <- as.character(data[["env"]])
  trials <- if ("trial" %in% names(data)) as.character(data[["trial"]]) else NULL
  if (value %in% environments) {
    rows <- environments == value
    held <- unique(trials[rows])
    if (!is.null(trials) && length(held) > 1L) {
      .zirad_fail(caller, "the environment '", value, "' named by '", name, "' holds more than one trial (",
                  .zirad_quote(held), "): name the environment of one trial as '<environment> - <trial>'")
    }
    return(rows)
  }
  # The environment part is the longest text before a " - " that is a value of `env`, so that
  # names and trials may themselves hold " - ".
  cuts <- rev(as.integer(gregexpr(" - ", value, fixed = TRUE)[[1]]))
  cuts <- cuts[cuts > 0L & substring(value, 1L, cuts - 1L) %in% environments]
  if (length(cuts) == 0L) return(NULL)
  environment <- substr(value, 1L, cuts[[1]] - 1L)
  trial <- substr(value, cuts[[1]] + 3L, nchar(value))
  if (is.null(trials)) {
    .zirad_fail(caller, "the environment '", value, "' named by '", name, "' names the trial '", trial,
                "', but the data have no trial column (ST.colnames.standardise was given no 'trial')")
  }
  rows <- environments == environment & trials == trial
  rows[is.na(rows)] <- FALSE
  if (!any(rows)) return(NULL)
  rows
}

# An environment argument of the single-environment functions names rows of the data (see
# .zirad_environment_rows): an environment that is not in the data has no observations to work
# on. Returns the rows.
.zirad_need_environment <- function(caller, name, value, data) {
  .zirad_need_text(caller, name, value)
  rows <- .zirad_environment_rows(caller, name, value, data)
  if (is.null(rows)) {
    present <- unique(as.character(data[["env"]]))
    if ("trial" %in% names(data)) {
      present <- unique(paste(as.character(data[["env"]]), as.character(data[["trial"]]), sep = " - "))
    }
    .zirad_fail(caller, "the environment '", value, "' named by '", name,
                "' is not in the data (its environments: ", .zirad_quote(present), ")")
  }
  invisible(rows)
}

# The entries of an option list have the types the package takes: `flags` TRUE or FALSE,
# `numbers` one number, `texts` one text, `textsOrNull` one text or NULL. A value of another
# type is refused by its key; keys left out take the package's defaults.
.zirad_need_option_types <- function(caller, name, value, flags = character(0),
                                     numbers = character(0), texts = character(0),
                                     textsOrNull = character(0)) {
  for (key in intersect(flags, names(value))) {
    entry <- value[[key]]
    if (!is.logical(entry) || length(entry) != 1L || is.na(entry)) {
      .zirad_fail(caller, "the option '", key, "' of '", name, "' must be TRUE or FALSE")
    }
  }
  for (key in intersect(numbers, names(value))) {
    entry <- value[[key]]
    if (!is.numeric(entry) || length(entry) != 1L || is.na(entry)) {
      .zirad_fail(caller, "the option '", key, "' of '", name, "' must be one number")
    }
  }
  for (key in intersect(c(texts, textsOrNull), names(value))) {
    entry <- value[[key]]
    if (is.null(entry) && key %in% textsOrNull) next
    if (!.zirad_is_text(entry)) {
      .zirad_fail(caller, "the option '", key, "' of '", name, "' must be one text")
    }
  }
  invisible(value)
}
