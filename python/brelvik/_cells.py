"""The cells of X and the names of y as the fitting library takes them.

The estimators hand every column to the library cell by cell, as a CSV
file's cells reach it, so that it decides what becomes of each column as
``brelvik-trainer fit`` does; this module makes those cells of NumPy and
pandas values.
"""

import datetime
import numbers

import numpy as np


def cell(value):
    """One cell of a column of objects as the fitting library takes it: None
    (missing), a float or a str, as a CSV file written from it would hold it."""
    if value is None or type(value).__name__ in ("NAType", "NaTType"):
        return None
    if isinstance(value, str):
        return value
    if isinstance(value, (bool, np.bool_)):
        return str(value)
    if isinstance(value, numbers.Real):
        number = float(value)
        if np.isinf(number):
            raise ValueError("Input contains infinity: %r" % (value,))
        return None if np.isnan(number) else number
    if isinstance(value, datetime.datetime):
        return value.date().isoformat() if value.time() == datetime.time() else value.isoformat(sep=" ")
    if isinstance(value, (datetime.date, np.datetime64)):
        return None if isinstance(value, np.datetime64) and np.isnat(value) else str(value)
    return float(value)  # raises TypeError naming the cell's type, as NumPy's conversion does


def column_cells(column):
    """A DataFrame's column as the fitting library takes it: a float64 vector
    (NaN missing) for numbers, else a list of cells (cell), dates as the ISO
    8601 text that DataFrame.to_csv writes."""
    dtype = column.dtype
    if isinstance(dtype, np.dtype) and dtype.kind in "iuf":
        values = column.to_numpy(dtype=np.float64)
        if np.isinf(values).any():
            raise ValueError("Input contains infinity in column %r" % (column.name,))
        return values
    if dtype.kind == "M":
        present = column.dropna()
        whole_days = bool((present.dt.normalize() == present).all())
        texts = column.dt.strftime("%Y-%m-%d" if whole_days else "%Y-%m-%d %H:%M:%S")
        return [None if text != text or text is None else text for text in texts.to_numpy(dtype=object)]
    return [cell(value) for value in column.to_numpy(dtype=object)]


def names_of(y):
    """The target names a pandas y carries (a Series' name, a DataFrame's
    columns), which the model file gives the target columns; else None."""
    if hasattr(y, "iloc"):
        names = list(y.columns) if hasattr(y, "columns") else [getattr(y, "name", None)]
        if all(isinstance(name, str) for name in names):
            return names
    return None


def holds_text(X):
    try:
        cells = np.asarray(X, dtype=object)
    except (ValueError, TypeError):
        return False
    return cells.ndim == 2 and any(isinstance(cell, str) for cell in cells.flat)
