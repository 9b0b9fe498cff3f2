# The fitting library's sources, relative to this folder: the library target,
# and the builds of the same sources under tests/ (the fuzz targets, with
# sanitizers), compile this one list.
set(BRELVIK_FITTING_SOURCES
  src/table.cpp
  src/cells.cpp
  src/records.cpp
  src/csv_reader.cpp
  src/fann_reader.cpp
  src/columns.cpp
  src/model.cpp
  src/dates.cpp
  src/encoding.cpp
  src/model_writer.cpp
  src/model_reader.cpp
  src/model_lines.cpp
  src/model_digest.cpp
  src/column_names.cpp
  src/targets.cpp
  src/column_kinds.cpp
  src/markers.cpp
  src/training_data.cpp
  src/training.cpp
  src/held_out.cpp
  src/calibration.cpp
  src/fit.cpp
  src/evaluation.cpp
  src/fit_report.cpp
  src/edit_distance.cpp
)
