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
  invisible(line)
}
