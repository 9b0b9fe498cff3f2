"""Cells as brelvik-trainer reads them: a DataFrame of any dtype gives the
model that the trainer makes of the same frame written by to_csv, bit for
bit; what pandas holds that a CSV file cannot say (a categorical dtype) is
kept; sparse input, rows without a target and columns left out at predict."""

import io
import os
import pathlib
import subprocess
import tempfile
import unittest
import warnings

import numpy as np
import pandas as pd
import scipy.sparse
from sklearn.compose import make_column_transformer
from sklearn.datasets import load_wine
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import OneHotEncoder

import brelvik

TRAINER = os.environ["BRELVIK_TRAINER"]


def small_frame(rows=120):
    """Numbers with gaps, a text column and classes that follow the numbers."""
    rng = np.random.default_rng(3)
    a = rng.normal(50.0, 10.0, rows).round(2)
    b = rng.integers(0, 40, rows).astype(float)
    a[::9] = np.nan
    b[::7] = np.nan
    shop = rng.choice(["north", "south", "harbour"], rows)
    y = np.where(np.nan_to_num(a, nan=50.0) + np.nan_to_num(b, nan=20.0) > 70, "high", "low")
    return pd.DataFrame({"a": a, "b": b, "shop": shop}), pd.Series(y, name="band")


class AsTheTrainerReadsThem(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def trainer_fingerprint(self, X, y, told="--classes"):
        table = self.path / "t.csv"
        X.assign(**{y.name: y}).to_csv(table, index=False)
        said = subprocess.run([TRAINER, "fit", table, told, "--save", self.path / "t.model", "--fingerprint"],
                              check=True, capture_output=True, text=True).stdout
        return said.splitlines()[-1]

    def assert_as_trainer(self, X, y, estimator=None):
        ours = (estimator or brelvik.BrelvikClassifier()).fit(X, y)
        told = "--classes" if isinstance(ours, brelvik.BrelvikClassifier) else "--numeric"
        self.assertEqual(self.trainer_fingerprint(X, y, told), "fingerprint %016x" % ours.fingerprint())
        return ours

    def test_every_dtype_gives_the_trainers_model_of_its_csv(self):
        X, y = small_frame()
        gaps = X["b"].isna()
        cases = {
            "float64": X,
            "Int64 and Float64": X.astype({"a": "Float64", "b": "Int64"}),
            "string (numbers as text)": X.astype(str).mask(X.isna()).astype("string"),
            "object (numbers as text and floats)": X.astype(object).assign(a=X["a"].map(repr).mask(X["a"].isna())),
            "read with dtype=str": pd.read_csv(io.StringIO(X.to_csv(index=False)), dtype=str),
            "boolean": X.assign(b=(X["b"] > 20).astype("boolean").mask(gaps)),
            "numpy bool": X.assign(b=X["b"].fillna(0) > 20),
            "interval (pd.cut)": X.assign(b=pd.cut(X["b"], [0, 10, 20, 30, 40], include_lowest=True)),
            "timedelta": X.assign(b=pd.to_timedelta(X["b"], unit="h")),
            "period": X.assign(b=pd.Series(pd.period_range("2020-01", periods=len(X), freq="M")).mask(gaps)),
            "bytes": X.assign(shop=X["shop"].str.encode("ascii")),
            "datetime": X.assign(b=pd.Timestamp("2021-03-01") + pd.to_timedelta(X["b"], unit="D")),
            "sparse": X.astype({"b": pd.SparseDtype(float, np.nan)}),
        }
        plain = brelvik.BrelvikClassifier().fit(X, y).model_.text()
        for name, frame in cases.items():
            with self.subTest(name):
                ours = self.assert_as_trainer(frame, y)
                if "numbers" in name or "str" in name or "Int64" in name or name == "sparse":
                    self.assertEqual(plain, ours.model_.text())  # the same numbers, the same model

    def test_numbers_held_as_text_predict_as_the_numbers(self):
        X, y = load_wine(return_X_y=True, as_frame=True)
        text = pd.read_csv(io.StringIO(X.to_csv(index=False)), dtype=str)
        ours = brelvik.BrelvikClassifier().fit(text, y)
        self.assertEqual(["number"] * 13, [kind for _, kind, _ in ours.model_.columns[:13]])
        np.testing.assert_array_equal(ours.predict_proba(X), ours.predict_proba(text))
        row = X.iloc[[5]].astype(object)
        row.iloc[0, -1] = "1065.5"  # proline, written as text
        self.assertEqual(ours.predict(row)[0], ours.predict(X.iloc[[5]].assign(proline=1065.5))[0])

    def test_a_target_with_missing_cells_leaves_those_rows_out_as_the_trainer_does(self):
        X, y = small_frame()
        classes = pd.Series(np.where(y == "high", 2, 1), name="band", dtype="Int64")
        classes[::5] = pd.NA
        model = self.assert_as_trainer(X, classes)
        np.testing.assert_array_equal([1, 2], model.classes_)
        numbers = pd.Series(X["a"].fillna(3.0) * 2, name="double", dtype="Float64").mask(np.arange(len(X)) % 4 == 0)
        self.assert_as_trainer(X, numbers, brelvik.BrelvikRegressor())

    def test_a_categorical_dtype_stays_a_category_even_of_whole_numbers(self):
        X, y = small_frame()
        level = pd.Series(np.arange(len(X)) % 4 + 1)
        as_numbers = brelvik.BrelvikClassifier(epochs=5).fit(X.assign(level=level), y)
        as_categories = brelvik.BrelvikClassifier(epochs=5).fit(X.assign(level=level.astype("category")), y)
        kinds = {name: kind for name, kind, _ in as_categories.model_.columns}
        self.assertEqual("number", dict((n, k) for n, k, _ in as_numbers.model_.columns)["level"])
        self.assertEqual("category", kinds["level"])
        self.assertEqual(as_numbers.model_.input_count + 3, as_categories.model_.input_count)
        # At predict the same values held as plain numbers are the same categories.
        np.testing.assert_array_equal(as_categories.predict_proba(X.assign(level=level.astype("category"))),
                                      as_categories.predict_proba(X.assign(level=level)))

    def test_cells_that_are_no_cell_are_errors_naming_the_column(self):
        X, y = small_frame()
        for cell, error in [({"a": 1}, TypeError), (1 + 2j, TypeError), (np.inf, ValueError),
                            ("1e999", brelvik.DataError)]:
            with self.subTest(cell=cell):
                cells = X["shop"].to_numpy(dtype=object)
                cells[3] = cell
                with self.assertRaises(error) as caught:
                    brelvik.BrelvikClassifier().fit(X.assign(shop=cells), y)
                self.assertIn("shop", str(caught.exception))

    def test_columns_left_out_need_not_be_given_at_predict(self):
        X, y = small_frame()
        named = X.assign(id=np.arange(1, len(X) + 1), name=["grower %d" % k for k in range(len(X))])
        model = brelvik.BrelvikClassifier(epochs=5).fit(named, y)
        kinds = {name: kind for name, kind, _ in model.model_.columns}
        self.assertEqual(("ignored", "ignored"), (kinds["id"], kinds["name"]))
        np.testing.assert_array_equal(model.predict_proba(named), model.predict_proba(X))
        with self.assertRaises(ValueError):  # a column the model uses is still needed
            model.predict(named.drop(columns=["a"]))

    def test_sparse_matrices_and_a_one_hot_pipeline(self):
        X, y = small_frame()
        numbers = X[["a", "b"]].fillna(0).to_numpy()
        dense = brelvik.BrelvikClassifier(epochs=5).fit(numbers, y)
        for made in (scipy.sparse.csr_matrix, scipy.sparse.csc_matrix, scipy.sparse.coo_matrix):
            with self.subTest(made.__name__):
                sparse = brelvik.BrelvikClassifier(epochs=5).fit(made(numbers), y)
                np.testing.assert_array_equal(dense.predict_proba(numbers), sparse.predict_proba(made(numbers)))
        # Few ones among many columns: ColumnTransformer's default output is sparse.
        X = X.assign(level=np.arange(len(X)) % 10)
        pipeline = make_pipeline(make_column_transformer((OneHotEncoder(), ["shop", "level"]), remainder="drop"),
                                 brelvik.BrelvikClassifier(epochs=5))
        self.assertTrue(scipy.sparse.issparse(pipeline[0].fit_transform(X)))
        self.assertEqual((len(X), 2), pipeline.fit(X, y).predict_proba(X).shape)

    def test_text_in_number_columns_at_predict_is_counted_as_the_trainer_counts_it(self):
        X, y = small_frame()
        model = brelvik.BrelvikClassifier(epochs=5).fit(X, y)
        new = X.iloc[:4].astype({"a": object, "b": object})
        new.iloc[0, 0] = "about 50"
        new.iloc[2, 1] = "n/k"
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            model.predict(new)
        self.assertEqual(["2 cells hold text in columns the model takes as numbers; they entered as missing"],
                         [str(w.message) for w in caught])


if __name__ == "__main__":
    unittest.main()
