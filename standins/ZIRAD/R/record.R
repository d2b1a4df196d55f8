# The call log: every exported function appends one line to "ZIRAD_calls.log" in the work
# folder before it does anything else, so that tests can see which calls a script made and
# with which values. The line format is described in README.md.

.zirad_log_file <- "ZIRAD_calls.log"

# One argument value as it appears in the log. Data frames would fill pages, so they are
# summarised by their size; everything else is deparsed onto one line.
.zirad_format_value <- function(value) {
  if (is.data.frame(value)) {
    return(sprintf("<data.frame %dx%d>", nrow(value), ncol(value)))
  }
  text <- deparse(value, width.cutoff = 500L)
  paste(trimws(text), collapse = " ")
}

# Appends the call to the log. `call` is the caller's match.call(), so every supplied argument
# is named; `frame` is the caller's environment, where the values are looked up (which also
# evaluates them, as the real functions would). The log goes to `folder`, the work folder.
.zirad_record <- function(name, call, frame, folder = getwd()) {
  supplied <- names(as.list(call))[-1]
  parts <- vapply(supplied, function(argument) {
    paste0(argument, "=", .zirad_format_value(get(argument, envir = frame)))
  }, character(1), USE.NAMES = FALSE)
  line <- paste0(name, "(", paste(parts, collapse = ", "), ")")
  cat(line, "\n", sep = "", file = file.path(folder, .zirad_log_file), append = TRUE)
  .zirad_exit_if_told(name, folder)
  invisible(line)
}

# The exit control: when the work folder, or the folder above it, holds "ZIRAD_exit_codes.txt",
# each of its lines names a function and an exit code ("ST.summary.trait 1"), and a call of that
# function ends the R process with that code once it is logged, as a failing analysis would.
# Tests use it to make a chosen job of a run fail; the folder above is the output folder, whose
# time-stamped result folders a run makes only as it starts.
.zirad_exit_file <- "ZIRAD_exit_codes.txt"

.zirad_exit_if_told <- function(name, folder) {
  paths <- file.path(c(folder, dirname(normalizePath(folder, mustWork = FALSE))), .zirad_exit_file)
  paths <- paths[file.exists(paths)]
  if (length(paths) == 0L) return(invisible(NULL))
  path <- paths[1]
  for (entry in strsplit(trimws(readLines(path, warn = FALSE)), "[[:space:]]+")) {
    if (length(entry) == 2L && identical(entry[1], name)) {
      quit(save = "no", status = as.integer(entry[2]))
    }
  }
  invisible(NULL)
}
