"""X and y checked and made into the columns the fitting library takes, for
both estimators: what scikit-learn checks of a matrix of numbers (sparse
too), a DataFrame's columns of any dtype as their cells (_cells.py), the
columns a model left out added back at predict, and the rows without a
target marked, which the library leaves out as the trainer does.
"""

import numpy as np
import scipy.sparse
from sklearn.utils.validation import _check_y, check_consistent_length

from ._cells import column_cells, missing_targets, plain_targets, sparse_columns
from ._sklearn_compat import validate_data


class DataChecks:
    """The estimators' input checks (a mixin of _Brelvik)."""

    def _columns(self, X, reset=True):
        """X's columns as the fitting library takes them (_cells.py), setting
        or checking n_features_in_ and feature_names_in_. A matrix of numbers
        (sparse too) is checked as scikit-learn checks a float64 matrix (NaN
        allowed: a missing cell); a matrix of objects or text and a
        DataFrame's columns of other dtypes go as their cells."""
        frame = hasattr(X, "iloc") and hasattr(X, "dtypes")
        if scipy.sparse.issparse(X):
            matrix = validate_data(self, X, reset=reset, accept_sparse=True, dtype=np.float64,
                                   ensure_all_finite="allow-nan")
            return sparse_columns(matrix)
        if frame:
            if not reset:
                X = self._with_ignored(X)
            numeric = all(isinstance(t, np.dtype) and t.kind in "iuf" for t in X.dtypes)
        else:
            numeric = getattr(X, "dtype", None) is not None and X.dtype.kind not in "OUS" or \
                not hasattr(X, "dtype") and np.asarray(X).dtype.kind not in "OUS"
        if numeric:
            matrix = validate_data(self, X, reset=reset, dtype=np.float64, ensure_all_finite="allow-nan")
            return [np.ascontiguousarray(matrix[:, k]) for k in range(matrix.shape[1])]
        if not frame:
            X = np.asarray(X, dtype=object)
            if X.ndim != 2:
                raise ValueError("Expected 2D array, got %dD array instead. Reshape your data either using "
                                 "array.reshape(-1, 1) if your data has a single feature or array.reshape(1, -1) "
                                 "if it contains a single sample." % X.ndim)
        validate_data(self, X, reset=reset, skip_check_array=True)
        if X.shape[0] < 1:
            raise ValueError("Found array with 0 sample(s) (shape=%r) while a minimum of 1 is required." % (X.shape,))
        if frame:
            return [column_cells(X.iloc[:, k]) for k in range(X.shape[1])]
        return [np.ascontiguousarray(X[:, k]) for k in range(X.shape[1])]

    def _with_ignored(self, X):
        """A DataFrame to predict for, with the columns that the model left
        out (an id, a name) added as missing cells where X lacks them: they
        need not be given again."""
        names = getattr(self, "feature_names_in_", None)
        if names is None or list(X.columns) == list(names) or len(set(names)) != len(names):
            return X
        given = set(X.columns)
        kinds = [kind for _, kind, _ in self.model_.columns[:len(names)]]
        lacking = [name for name, kind in zip(names, kinds) if name not in given]
        if list(X.columns) == [name for name in names if name in given] and \
                all(kinds[list(names).index(name)] == "ignored" for name in lacking):
            return X.reindex(columns=names)
        return X

    def _columns_and_targets(self, X, y, reset=True):
        """X as _columns gives it, y's rows that have a target checked (a y of
        None is an error), and which rows have none: the fitting library
        leaves them out, as the trainer leaves out rows without a target."""
        if y is None:
            raise ValueError("%s requires y to be passed, but the target y is None." % type(self).__name__)
        columns = self._columns(X, reset=reset)
        missing = missing_targets(y)
        check_consistent_length(columns[0], missing)
        if missing.all():
            raise ValueError("Input y contains NaN: every row's target is missing")
        if missing.any():
            y = y.iloc[np.flatnonzero(~missing)] if hasattr(y, "iloc") else np.asarray(y)[~missing]
        return columns, _check_y(plain_targets(y), estimator=self, **self._y_checks()), missing

    @staticmethod
    def _with_missing(targets, missing):
        """The target columns of the rows that have targets, put back among all
        the rows: a missing cell where a row has none."""
        if not missing.any():
            return targets
        full = []
        for target in targets:
            target = np.asarray(target, dtype=object if isinstance(target, list) else np.float64)
            column = np.full(len(missing), None if target.dtype == object else np.nan, dtype=target.dtype)
            column[~missing] = target
            full.append(column)
        return full
