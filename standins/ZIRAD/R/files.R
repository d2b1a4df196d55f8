# Small valid files of each kind, written under the names that the functions' arguments give.
# An argument that is NULL, NA, empty or FALSE-flagged names no file, and nothing is written.

# Whether a value is one non-empty text: a file name, or a column name.
.zirad_is_text <- function(value) {
  is.character(value) && length(value) == 1L && !is.na(value) && nzchar(value)
}

# A 1 x 1 white RGB image: signature, IHDR, IDAT and IEND chunks with their CRCs.
.zirad_png_bytes <- as.raw(c(
  0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
  0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90,
  0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
  0xff, 0xff, 0x3f, 0x00, 0x05, 0xfe, 0x02, 0xfe, 0x0d, 0xef, 0x46, 0xb8, 0x00, 0x00, 0x00,
  0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82))

.zirad_write_png <- function(path) {
  if (.zirad_is_text(path)) writeBin(.zirad_png_bytes, path)
}

# A plot file is written only when its flag asks for it.
.zirad_write_plot <- function(flag, path) {
  if (isTRUE(flag)) .zirad_write_png(path)
}

.zirad_html_escape <- function(text) {
  text <- gsub("&", "&amp;", text, fixed = TRUE)
  text <- gsub("<", "&lt;", text, fixed = TRUE)
  text <- gsub(">", "&gt;", text, fixed = TRUE)
  gsub("\"", "&quot;", text, fixed = TRUE)
}

.zirad_write_html <- function(path, caller) {
  if (!.zirad_is_text(path)) return(invisible())
  title <- .zirad_html_escape(paste("ZIRAD stand-in:", caller))
  writeLines(c("<!DOCTYPE html>",
               "<html>",
               paste0("<head><meta charset=\"utf-8\"><title>", title, "</title></head>"),
               paste0("<body><h1>", title, "</h1><p>This page was written by the stand-in package.</p></body>"),
               "</html>"),
             path)
}

# A table with a header row and one row that names the function that wrote it.
.zirad_write_csv <- function(path, caller) {
  if (!.zirad_is_text(path)) return(invisible())
  utils::write.csv(data.frame(Source = "ZIRAD stand-in", Function = caller), path, row.names = FALSE)
}

.zirad_write_text <- function(path, caller) {
  if (.zirad_is_text(path)) writeLines(paste("Written by the ZIRAD stand-in:", caller), path)
}

# Workbooks that stand for results the stand-in does not compute are copies of one fixed small
# workbook; ST.csv2xlsx writes its tables into a workbook of their own (workbook.R).
.zirad_write_xlsx <- function(path) {
  if (!.zirad_is_text(path)) return(invisible())
  workbook <- system.file("extdata", "standin.xlsx", package = "ZIRAD", mustWork = TRUE)
  if (!file.copy(workbook, path, overwrite = TRUE)) stop("cannot write ", path)
}

# The paths as given when absolute, else inside the folders (one folder, or one per path).
.zirad_in_folder <- function(folders, paths) {
  absolute <- grepl("^(/|[A-Za-z]:[/\\\\])", paths)
  ifelse(absolute, paths, file.path(folders, paths))
}

# The observed values of a trait, in one environment when the data has an `env` column.
.zirad_environment_values <- function(caller, name, data, trait, env) {
  values <- data[[trait]][.zirad_need_environment(caller, name, env, data)]
  values[!is.na(values)]
}

.zirad_format_number <- function(value) {
  if (length(value) == 0L || is.na(value)) "*" else format(signif(value, 6))
}

# The few figures the stand-in can honestly give: counts, mean, extremes, of the values it read.
.zirad_value_lines <- function(values) {
  c(sprintf("  Number of values:  %d", length(values)),
    sprintf("  Mean:              %s", .zirad_format_number(if (length(values)) mean(values) else NA)),
    sprintf("  Minimum:           %s", .zirad_format_number(if (length(values)) min(values) else NA)),
    sprintf("  Maximum:           %s", .zirad_format_number(if (length(values)) max(values) else NA)))
}

# The summary statistics of a trait, as text for the Output window.
.zirad_write_summary_statistics <- function(path, trait, values, where) {
  writeLines(c(sprintf("Summary statistics for %s (%s)", trait, where), "",
               .zirad_value_lines(values), "",
               "Written by the ZIRAD stand-in, which does no statistics beyond these counts."),
             path)
}

# The summary of a fitted model, genotypes random or fixed, as text for the Output window.
.zirad_write_model_summary <- function(path, kind, trait, env, design, values) {
  writeLines(c(sprintf("Mixed model analysis of %s in %s, genotypes %s", trait, env, kind),
               sprintf("  Design: %s", design), "", .zirad_value_lines(values), "",
               "Written by the ZIRAD stand-in, which fits no model."),
             path)
}
