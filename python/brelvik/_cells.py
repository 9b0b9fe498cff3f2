"""The cells of X and y as the fitting library takes them.

The estimators hand every column to the library, which reads its cells as
a CSV file's cells (table_binding.cpp) and decides what becomes of the
column as ``brelvik-trainer fit`` does. A column of numbers goes as a
float64 vector; any other as an object array whose str cells the library's
own cell reader reads ("52000.5" is a number, "NA" missing), so that a
frame read with dtype=str is the same table as the file it was read from.
What pandas holds otherwise (nullable numbers, categories, dates,
intervals, periods, durations, bytes) is made here of the cells that
DataFrame.to_csv would write, once per distinct value where pandas can
give the values apart from their codes.
"""

import datetime
import decimal
import numbers

import numpy as np
import pandas as pd
import scipy.sparse


def convert(value):
    """A cell of an object that the library does not read itself (it reads
    None, float, int, bool, str and pandas' NA and NaT): None (missing), a
    float or a str, as a CSV file written from it would hold it."""
    if isinstance(value, np.bool_):
        return str(bool(value))
    if isinstance(value, (numbers.Real, decimal.Decimal)) and not isinstance(value, (np.datetime64, np.timedelta64)):
        number = float(value)
        return None if np.isnan(number) else number
    if isinstance(value, datetime.datetime):
        return value.date().isoformat() if value.time() == datetime.time() else value.isoformat(sep=" ")
    if isinstance(value, (datetime.date, np.datetime64, np.timedelta64)):
        return None if isinstance(value, (np.datetime64, np.timedelta64)) and np.isnat(value) else str(value)
    if isinstance(value, (pd.Interval, pd.Period, datetime.timedelta, bytes)):
        return str(value)  # as to_csv writes them: "(0.5, 1.0]", "2023-01", "0 days 01:00:00", "b'ab'"
    return float(value)  # raises TypeError naming the cell's type, as NumPy's conversion does


# What the library needs beside the cells: the objects that stand for a
# missing cell, and the function for every other object.
RULES = ((pd.NA, pd.NaT), convert)


def _factorized(column):
    """The column's cells made once per distinct value (convert): its codes
    taken from the cells of its values (a missing cell None)."""
    codes, values = pd.factorize(column)
    return np.array([convert(value) for value in values] + [None], dtype=object)[codes]


def _dates(column):
    """A column of dates as the ISO 8601 text that DataFrame.to_csv writes."""
    codes, values = pd.factorize(column)
    values = pd.Series(values)
    whole_days = bool((values.dt.normalize() == values).all())
    texts = values.dt.strftime("%Y-%m-%d" if whole_days else "%Y-%m-%d %H:%M:%S").to_numpy(dtype=object)
    return np.append(texts, None)[codes]


def column_cells(column):
    """A DataFrame's column (a Series) as the fitting library takes it: a
    float64 vector (NaN missing) for numbers, else an object array of cells."""
    dtype = column.dtype
    if isinstance(dtype, np.dtype):
        if dtype.kind in "iuf":
            return column.to_numpy(dtype=np.float64)
        if dtype.kind == "M":
            return _dates(column)
        if dtype.kind in "bO":
            return column.to_numpy(dtype=object)
        return _factorized(column)  # timedelta64, bytes
    if isinstance(dtype, pd.SparseDtype):
        return column_cells(column.sparse.to_dense())
    if isinstance(dtype, pd.CategoricalDtype):
        cells = column_cells(pd.Series(dtype.categories))
        return np.append(np.asarray(cells, dtype=object), None)[column.cat.codes.to_numpy()]
    if pd.api.types.is_bool_dtype(dtype) or isinstance(dtype, pd.StringDtype):
        return column.to_numpy(dtype=object)  # pandas.NA stays: the library takes it as missing, without a copy
    if pd.api.types.is_numeric_dtype(dtype):  # Int64, Float64 and the other nullable numbers
        return column.to_numpy(dtype=np.float64, na_value=np.nan)
    if getattr(dtype, "kind", None) == "M":  # dates with a time zone
        return _dates(column)
    return _factorized(column)  # periods, intervals, and any other pandas dtype


def categories_of(X):
    """The names of a DataFrame's columns of categorical dtype, which the
    library is told are categories whatever their values (1, 2, 3 too)."""
    if not hasattr(X, "dtypes"):
        return []
    return [k for k, dtype in enumerate(X.dtypes) if isinstance(dtype, pd.CategoricalDtype)]


def sparse_columns(X):
    """The columns of a scipy.sparse matrix (of float64) as float64 vectors."""
    X = scipy.sparse.csc_matrix(X)
    X.sum_duplicates()
    columns = []
    for k in range(X.shape[1]):
        column = np.zeros(X.shape[0])
        start, end = X.indptr[k], X.indptr[k + 1]
        column[X.indices[start:end]] = X.data[start:end]
        columns.append(column)
    return columns


def missing_targets(y):
    """Which rows of y have no target (NaN, None, pandas' NA): the trainer
    leaves such rows out of a fit. For several targets, a row missing any."""
    missing = np.asarray(pd.isna(y) if hasattr(y, "iloc") else pd.isna(np.asarray(y, dtype=object)), dtype=bool)
    return missing.any(axis=1) if missing.ndim == 2 else missing


def plain_targets(y):
    """y as NumPy holds it: pandas' nullable dtypes as their NumPy dtype."""
    if hasattr(y, "iloc"):
        frame = y if hasattr(y, "columns") else y.to_frame()
        dtypes = [getattr(t, "numpy_dtype", None) for t in frame.dtypes]
        if all(t is not None for t in dtypes) and not all(isinstance(t, np.dtype) for t in frame.dtypes):
            values = np.column_stack([frame.iloc[:, k].to_numpy(dtype=dtypes[k]) for k in range(frame.shape[1])])
            return values if hasattr(y, "columns") else values[:, 0]
        if any(isinstance(t, pd.StringDtype) for t in frame.dtypes):
            return np.asarray(y.astype(object))
    return y


def names_of(y):
    """The target names a pandas y carries (a Series' name, a DataFrame's
    columns), which the model file gives the target columns; else None."""
    if hasattr(y, "iloc"):
        names = list(y.columns) if hasattr(y, "columns") else [getattr(y, "name", None)]
        if all(isinstance(name, str) for name in names):
            return names
    return None
