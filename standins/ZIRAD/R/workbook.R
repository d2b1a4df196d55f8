# Workbooks written from tables: an xlsx package (zip) with one worksheet per table, its cells
# numbers where the text reads as a number and inline texts otherwise. R alone has no zip writer,
# but its gzip connections run zlib: a gzip stream with a bare header is the raw deflate data of a
# zip entry followed by the CRC-32 and the size, so every part is deflated through gzfile() and
# its bytes are cut apart. Nothing outside base R and its default packages is needed.

.zirad_xml_escape <- function(text) {
  text <- gsub("&", "&amp;", text, fixed = TRUE)
  text <- gsub("<", "&lt;", text, fixed = TRUE)
  text <- gsub(">", "&gt;", text, fixed = TRUE)
  gsub("\"", "&quot;", text, fixed = TRUE)
}

# The column letters of column n (1-based): A..Z, AA..
.zirad_column_name <- function(n) {
  name <- ""
  while (n > 0) {
    n <- n - 1
    name <- paste0(LETTERS[n %% 26 + 1], name)
    n <- n %/% 26
  }
  name
}

.zirad_cell_xml <- function(reference, text) {
  if (is.na(text) || !nzchar(text)) return("")
  number <- suppressWarnings(as.numeric(text))
  if (!is.na(number) && is.finite(number)) {
    return(paste0("<c r=\"", reference, "\"><v>", format(number, digits = 15), "</v></c>"))
  }
  paste0("<c r=\"", reference, "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">",
         .zirad_xml_escape(text), "</t></is></c>")
}

# A worksheet of the table: the header row, then the rows, all cells as read (texts).
.zirad_sheet_xml <- function(table) {
  rows <- c(list(names(table)), lapply(seq_len(nrow(table)), function(i) as.character(unlist(table[i, ]))))
  body <- vapply(seq_along(rows), function(r) {
    cells <- vapply(seq_along(rows[[r]]), function(col) {
      .zirad_cell_xml(paste0(.zirad_column_name(col), r), rows[[r]][col])
    }, character(1))
    paste0("<row r=\"", r, "\">", paste(cells, collapse = ""), "</row>")
  }, character(1))
  paste0("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
         paste(body, collapse = ""), "</sheetData></worksheet>")
}

# The parts of a workbook with the named sheets, as a named list of texts.
.zirad_workbook_parts <- function(sheetNames, sheetXml) {
  header <- "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
  main <- "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
  rels <- "http://schemas.openxmlformats.org/package/2006/relationships"
  officeRels <- "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
  n <- seq_along(sheetNames)
  sheetType <- "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"
  parts <- list()
  parts[["[Content_Types].xml"]] <- paste0(
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">",
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>",
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>",
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>",
    paste0("<Override PartName=\"/xl/worksheets/sheet", n, ".xml\" ContentType=\"", sheetType, "\"/>",
           collapse = ""),
    "</Types>")
  parts[["_rels/.rels"]] <- paste0(
    "<Relationships xmlns=\"", rels, "\"><Relationship Id=\"rId1\" Type=\"", officeRels,
    "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
  parts[["xl/workbook.xml"]] <- paste0(
    "<workbook xmlns=\"", main, "\" xmlns:r=\"", officeRels, "\"><sheets>",
    paste0("<sheet name=\"", .zirad_xml_escape(sheetNames), "\" sheetId=\"", n, "\" r:id=\"rId", n, "\"/>",
           collapse = ""),
    "</sheets></workbook>")
  parts[["xl/_rels/workbook.xml.rels"]] <- paste0(
    "<Relationships xmlns=\"", rels, "\">",
    paste0("<Relationship Id=\"rId", n, "\" Type=\"", officeRels, "/worksheet\" Target=\"worksheets/sheet", n,
           ".xml\"/>", collapse = ""),
    "</Relationships>")
  for (i in n) parts[[paste0("xl/worksheets/sheet", i, ".xml")]] <- sheetXml[[i]]
  lapply(parts, function(text) paste0(header, text))
}

# The bytes of a little-endian integer of `size` bytes.
.zirad_le <- function(value, size) {
  bytes <- raw(size)
  for (i in seq_len(size)) {
    bytes[i] <- as.raw(value %% 256)
    value <- value %/% 256
  }
  bytes
}

# Deflates the bytes with zlib through a gzip stream: list(data=, crc=) with the raw deflate
# data and the CRC-32 bytes as zlib wrote them.
.zirad_deflate <- function(bytes) {
  path <- tempfile(fileext = ".gz")
  on.exit(unlink(path))
  connection <- gzfile(path, "wb")
  writeBin(bytes, connection)
  close(connection)
  stream <- readBin(path, "raw", file.size(path))
  n <- length(stream)
  # A bare gzip header: magic, method deflate, no flags, so the deflate data start at byte 11.
  if (n < 18L || !identical(stream[1:4], as.raw(c(0x1f, 0x8b, 0x08, 0x00)))) {
    stop("the gzip stream of the workbook part has an unexpected header")
  }
  list(data = stream[11:(n - 8L)], crc = stream[(n - 7L):(n - 4L)])
}

# Writes the parts (a named list of texts) as a zip package at `path`, each part deflated.
.zirad_write_zip <- function(path, parts) {
  local <- list()
  central <- list()
  offset <- 0
  for (name in names(parts)) {
    content <- charToRaw(enc2utf8(parts[[name]]))
    packed <- .zirad_deflate(content)
    nameBytes <- charToRaw(enc2utf8(name))
    # Version 2.0, no flags, deflate, 1980-01-01 00:00, CRC, sizes, name length, no extra field.
    common <- c(.zirad_le(20, 2), .zirad_le(0, 2), .zirad_le(8, 2), .zirad_le(0, 2), .zirad_le(33, 2),
                packed$crc, .zirad_le(length(packed$data), 4), .zirad_le(length(content), 4),
                .zirad_le(length(nameBytes), 2), .zirad_le(0, 2))
    header <- c(as.raw(c(0x50, 0x4b, 0x03, 0x04)), common, nameBytes)
    local[[length(local) + 1L]] <- c(header, packed$data)
    central[[length(central) + 1L]] <- c(as.raw(c(0x50, 0x4b, 0x01, 0x02)), .zirad_le(20, 2), common,
                                         .zirad_le(0, 2), .zirad_le(0, 2), .zirad_le(0, 2), .zirad_le(0, 4),
                                         .zirad_le(offset, 4), nameBytes)
    offset <- offset + length(header) + length(packed$data)
  }
  directory <- do.call(c, central)
  end <- c(as.raw(c(0x50, 0x4b, 0x05, 0x06)), .zirad_le(0, 2), .zirad_le(0, 2),
           .zirad_le(length(parts), 2), .zirad_le(length(parts), 2), .zirad_le(length(directory), 4),
           .zirad_le(offset, 4), .zirad_le(0, 2))
  writeBin(c(do.call(c, local), directory, end), path)
}

# A workbook at `path` with one sheet per CSV file of `files`, named by `sheetNames`.
.zirad_write_workbook <- function(path, files, sheetNames) {
  tables <- lapply(files, function(file) {
    utils::read.csv(file, colClasses = "character", check.names = FALSE, na.strings = character(0))
  })
  .zirad_write_zip(path, .zirad_workbook_parts(as.character(sheetNames), lapply(tables, .zirad_sheet_xml)))
}
