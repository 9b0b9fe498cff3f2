# Writes the R data sets that bench/python/tables.py checks brelvik's
# defaults on, each with write.csv as an R user hands a table on (row names
# as a first column headed ""), into the folder given. A data set whose
# package is not installed is left out (scripts/install-deps bench-tables
# installs them all).
#   Rscript bench/python/r_tables.R FOLDER
folder <- commandArgs(trailingOnly = TRUE)[1]
tables <- list(
  c("datasets", "airquality"), c("datasets", "mtcars"), c("MASS", "Boston"),
  c("ggplot2", "mpg"), c("ggplot2", "diamonds"), c("carData", "Chile"), c("carData", "Rossi"),
  c("carData", "MplsStops"), c("carData", "Salaries"), c("AER", "DoctorVisits"), c("AER", "NMES1988"),
  c("AER", "CPS1988"), c("MASS", "nlschools"))
for (table in tables) {
  if (!requireNamespace(table[1], quietly = TRUE)) next
  data <- new.env()
  utils::data(list = table[2], package = table[1], envir = data)
  write.csv(get(table[2], envir = data), file.path(folder, paste0(table[2], ".csv")))
}
