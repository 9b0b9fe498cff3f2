"""Models shared with brelvik-trainer, both ways: the same bits and the same predictions on either side."""

import contextlib
import csv
import io
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

import numpy as np
import pandas as pd
from sklearn.base import clone
from sklearn.datasets import load_iris, load_diabetes

import brelvik

TRAINER = os.environ["BRELVIK_TRAINER"]


def write_csv(path, names, X, last):
    with open(path, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(names)
        for row, value in zip(X, last):
            writer.writerow([repr(float(v)) for v in row] + [value])


def trainer(*args):
    return subprocess.run([TRAINER, *map(str, args)], check=True, capture_output=True, text=True).stdout


class ModelExchange(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name)
        iris = load_iris(as_frame=True)
        self.X = iris.data
        self.y = np.array(iris.target_names)[iris.target]
        self.names = [str(name) for name in iris.data.columns]
        write_csv(self.path / "iris.csv", self.names + ["species"], self.X.to_numpy(), self.y)

    def tearDown(self):
        self.folder.cleanup()

    def trainer_classes(self, model):
        return trainer("predict", model, self.path / "iris.csv").splitlines()[1:]

    def test_a_model_the_trainer_fitted_predicts_in_python_as_in_the_trainer(self):
        said = trainer("fit", self.path / "iris.csv", "--save", self.path / "t.model", "--fingerprint")
        model = brelvik.load_model(self.path / "t.model")
        self.assertEqual("fingerprint %016x" % model.fingerprint(), said.splitlines()[-1])
        self.assertIsInstance(model, brelvik.BrelvikClassifier)
        np.testing.assert_array_equal(self.names, model.feature_names_in_)
        np.testing.assert_array_equal(self.trainer_classes(self.path / "t.model"), model.predict(self.X))
        # The same data and defaults fitted from Python give the trainer's model bit for bit.
        fitted = brelvik.BrelvikClassifier().fit(self.X, self.y)
        self.assertEqual("fingerprint %016x" % fitted.fingerprint(), said.splitlines()[-1])

    def test_edited_models_are_refused_and_older_ones_read_with_a_warning(self):
        brelvik.BrelvikClassifier(epochs=3).fit(self.X, self.y).save(self.path / "p.model")
        text = (self.path / "p.model").read_text()
        self.assertTrue(text.startswith("brelvik-model 3\n"))
        at = text.index("InputHiddenWeights ") + 20
        edited = text[:at] + ("2" if text[at] == "1" else "1") + text[at + 1:]
        (self.path / "edited.model").write_text(edited)
        with self.assertRaisesRegex(brelvik.DataError, "edited or damaged after it was written"):
            brelvik.load_model(self.path / "edited.model")
        (self.path / "old.model").write_text("brelvik-model 2\n" + text[16:text.rindex("digest ")])
        with self.assertWarnsRegex(UserWarning, "written before model files carried a digest"):
            old = brelvik.load_model(self.path / "old.model")
        np.testing.assert_array_equal(brelvik.load_model(self.path / "p.model").predict(self.X), old.predict(self.X))

    def test_columns_named_alike_are_told_apart_as_pandas_and_the_trainer_name_them(self):
        X = pd.DataFrame(self.X.to_numpy()[:, :2], columns=["w", "w"])
        model = brelvik.BrelvikClassifier(epochs=5).fit(X, pd.Series(self.y, name="species"))
        self.assertEqual(["w", "w.1"], model.model_.input_names)
        model.save(self.path / "w.model")
        write_csv(self.path / "w.csv", ["w", "w", "species"], X.to_numpy(), self.y)
        np.testing.assert_array_equal(trainer("predict", self.path / "w.model", self.path / "w.csv").splitlines()[1:],
                                      model.predict(X))

    def test_a_model_fitted_on_an_array_reads_a_file_with_a_header_by_position(self):
        model = brelvik.BrelvikClassifier(epochs=5).fit(self.X.to_numpy(), self.y)
        model.save(self.path / "a.model")
        np.testing.assert_array_equal(self.trainer_classes(self.path / "a.model"), model.predict(self.X.to_numpy()))

    def test_a_model_python_fitted_predicts_in_the_trainer_as_in_python(self):
        # The target column is named as y is: a file with that column can be evaluated.
        species = pd.Series(self.y, name="species")
        model = brelvik.BrelvikClassifier(hidden_units=6, learning_rate=0.2, random_state=4).fit(self.X, species)
        model.save(self.path / "p.model")
        np.testing.assert_array_equal(model.predict(self.X), self.trainer_classes(self.path / "p.model"))
        outputs = trainer("predict", self.path / "p.model", self.path / "iris.csv", "--outputs").splitlines()[1:]
        units = np.array([[float(v) for v in line.split(",")[1:]] for line in outputs])
        np.testing.assert_array_equal(model._outputs_of(self.X), units)
        self.assertIn("accuracy", trainer("evaluate", self.path / "p.model", self.path / "iris.csv"))

    def test_numeric_targets_both_ways_in_their_own_units(self):
        X, y = load_diabetes(return_X_y=True)
        names = ["x%d" % (i + 1) for i in range(X.shape[1])]
        write_csv(self.path / "diabetes.csv", names + ["progression"], X, [repr(float(v)) for v in y])
        trainer("fit", self.path / "diabetes.csv", "--targets", 1, "--save", self.path / "t.model")
        theirs = brelvik.load_model(self.path / "t.model")
        self.assertIsInstance(theirs, brelvik.BrelvikRegressor)
        printed = trainer("predict", self.path / "t.model", self.path / "diabetes.csv").splitlines()[1:]
        np.testing.assert_array_equal([float(v) for v in printed], theirs.predict(pd.DataFrame(X, columns=names)))

        ours = brelvik.BrelvikRegressor(epochs=40).fit(X, y)
        ours.save(self.path / "p.model")
        with open(self.path / "plain.csv", "w") as out:   # no header: columns named by their numbers
            csv.writer(out).writerows([[repr(float(v)) for v in row] for row in X])
        printed = trainer("predict", self.path / "p.model", self.path / "plain.csv").splitlines()[1:]
        np.testing.assert_array_equal(ours.predict(X), [float(v) for v in printed])


class SettingsAndPositions(unittest.TestCase):
    """Every setting survives the model file, and models fitted without
    column names (from an array, or a file without a header) read the other
    side's data by position."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name)
        iris = load_iris()
        self.X, self.y = iris.data, np.array(iris.target_names)[iris.target]

    def tearDown(self):
        self.folder.cleanup()

    def test_load_model_keeps_every_setting_so_that_clone_refits_alike(self):
        fitted = brelvik.BrelvikClassifier(hidden_units=7, learning_rate=0.3, epochs=300, validation_fraction=0.25,
                                           patience=5, tolerance=0.001, variant="extended", random_state=9)
        fitted.fit(self.X, self.y).save(self.path / "m.model")
        loaded = brelvik.load_model(self.path / "m.model")
        self.assertEqual(fitted.get_params(), loaded.get_params())
        refitted = clone(loaded).fit(self.X, self.y)
        self.assertEqual(fitted.fingerprint(), refitted.fingerprint())
        self.assertEqual(fitted.n_iter_, refitted.n_iter_)

    def test_an_array_model_reads_a_csv_with_a_header_and_a_headerless_trainer_model_reads_arrays(self):
        ours = brelvik.BrelvikClassifier().fit(self.X, self.y)
        fingerprint = "fingerprint %016x" % ours.fingerprint()  # before predicting, which sets the activations
        self.assertEqual(["1", "2", "3", "4"], ours.model_.input_names)
        ours.save(self.path / "array.model")
        write_csv(self.path / "named.csv", ["sl", "sw", "pl", "pw", "species"], self.X, self.y)
        printed = trainer("predict", self.path / "array.model", self.path / "named.csv", "--probabilities")
        lines = [line.split(",") for line in printed.splitlines()[1:]]
        np.testing.assert_array_equal(ours.predict(self.X), [line[0] for line in lines])
        np.testing.assert_array_equal(ours.predict_proba(self.X), [[float(v) for v in line[1:]] for line in lines])

        with open(self.path / "plain.csv", "w", newline="") as out:  # no header: the trainer names columns 1 ..
            csv.writer(out).writerows([[repr(float(v)) for v in row] + [label] for row, label in zip(self.X, self.y)])
        said = trainer("fit", self.path / "plain.csv", "--save", self.path / "plain.model", "--fingerprint")
        theirs = brelvik.load_model(self.path / "plain.model")
        self.assertEqual(said.splitlines()[-1], fingerprint)
        self.assertFalse(hasattr(theirs, "feature_names_in_"))
        printed = trainer("predict", self.path / "plain.model", self.path / "plain.csv", "--probabilities")
        lines = [line.split(",") for line in printed.splitlines()[1:]]
        np.testing.assert_array_equal(theirs.predict_proba(self.X), [[float(v) for v in line[1:]] for line in lines])
        frame = pd.DataFrame(self.X, columns=["a", "b", "c", "d"])
        np.testing.assert_array_equal(theirs.predict(self.X), theirs.predict(frame))


def messy_frame(rows=90):
    """A table as it comes: an id column, text, ISO dates, NaN, None and NaT cells."""
    rng = np.random.RandomState(7)
    island = rng.choice(["Biscoe", "Dream", "Torgersen"], rows).astype(object)
    island[::11] = None
    mass = rng.normal(4200.0, 600.0, rows).round(1)
    mass[::9] = np.nan
    day = pd.Series(pd.to_datetime("2013-01-01") + pd.to_timedelta(rng.randint(0, 700, rows), unit="D"))
    day[::13] = pd.NaT
    flipper = rng.normal(200.0, 12.0, rows).round(0)
    species = np.where(flipper + (island == "Biscoe") * 8 > 203, "Gentoo", "Adelie")
    weight = np.nan_to_num(mass, nan=4200.0) / 100.0 + flipper / 7.0
    return pd.DataFrame({"id": np.arange(1, rows + 1), "island": island, "mass": mass, "day": day,
                         "flipper": flipper}), pd.Series(species, name="species"), pd.Series(weight, name="weight")


class MessyTable(unittest.TestCase):
    """A DataFrame with text, dates, missing cells and an id column gives the
    model that brelvik-trainer fit makes of the same table written as CSV."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name)
        self.X, self.species, self.weight = messy_frame()

    def tearDown(self):
        self.folder.cleanup()

    def check(self, estimator, y, told):
        table = self.path / (y.name + ".csv")
        self.X.assign(**{y.name: y}).to_csv(table, index=False)
        said = trainer("fit", table, told, "--save", self.path / "t.model", "--fingerprint")
        ours = estimator.fit(self.X, y)
        self.assertEqual(said.splitlines()[-1], "fingerprint %016x" % ours.fingerprint())
        kinds = {name: kind for name, kind, _ in ours.model_.columns}
        self.assertEqual({"id": "ignored", "island": "category", "mass": "number", "day": "date",
                          "flipper": "number"}, {name: kinds[name] for name in self.X.columns})
        printed = trainer("predict", self.path / "t.model", table).splitlines()[1:]
        theirs = brelvik.load_model(self.path / "t.model")
        return ours, theirs, printed

    def test_classes(self):
        ours, theirs, printed = self.check(brelvik.BrelvikClassifier(), self.species, "--classes")
        np.testing.assert_array_equal(printed, ours.predict(self.X))
        np.testing.assert_array_equal(printed, theirs.predict(self.X))

    def test_numbers(self):
        ours, theirs, printed = self.check(brelvik.BrelvikRegressor(), self.weight, "--numeric")
        np.testing.assert_array_equal([float(v) for v in printed], ours.predict(self.X))
        np.testing.assert_array_equal([float(v) for v in printed], theirs.predict(self.X))
        # The Python model read by the trainer predicts the same.
        ours.save(self.path / "p.model")
        again = trainer("predict", self.path / "p.model", self.path / "weight.csv").splitlines()[1:]
        np.testing.assert_array_equal(printed, again)

    def test_a_verbose_fit_reports_what_the_trainer_reports(self):
        """The fitting library words both faces' reports: of the same fit, the model line differs only in
        how it names the variant, each column the estimator names is a row of the trainer's column table
        with that kind and reason, and an epoch's accuracies are the same."""
        table = self.path / "species.csv"
        self.X.assign(species=self.species).to_csv(table, index=False)
        printed = trainer("fit", table, "--classes", "--save", self.path / "t.model").splitlines()
        said = io.StringIO()
        with contextlib.redirect_stderr(said):
            brelvik.BrelvikClassifier(verbose=True).fit(self.X, self.species)
        lines = said.getvalue().splitlines()
        self.assertEqual("fit: 90 rows, 5 columns (named as the DataFrame's columns), 2 classes", lines[0])
        model_line = next(line for line in printed if line.startswith("model "))
        self.assertEqual(model_line.replace("TBrelvikDouble (double intermediates)", "double"), lines[-1])

        heading = next(n for n, line in enumerate(printed) if line.endswith("  kind      inputs  why"))
        width = printed[heading].index("  kind")
        rows = {}
        for row in printed[heading + 1:]:
            if row.startswith("left out: ") or row.startswith("epoch "):
                break
            rows[row[:width].rstrip()] = row[width:].split(None, 2)  # kind, inputs, why
        named = [re.fullmatch(r"column (.*): (\w+)(, and 1 where missing)?(?: \((.*)\))?", line) for line in lines]
        named = [match.groups() for match in named if match]
        self.assertEqual({"id", "island", "day", "mass"}, {name for name, _, _, _ in named})
        for name, kind, gaps, reason in named:
            self.assertEqual(kind, rows[name][0], name)
            self.assertEqual(bool(gaps), ", and 1 where missing" in rows[name][2], (rows[name], gaps))
            if reason:
                self.assertTrue(rows[name][2].endswith("(%s)" % reason), (rows[name], reason))

        def accuracies(epoch, report):
            line = next(line for line in report if re.match(r"epoch %d\b" % epoch, line))
            return re.findall(r"accuracy [0-9.]+%", line)
        self.assertEqual(accuracies(10, printed), accuracies(10, lines))
        self.assertEqual(2, len(accuracies(10, lines)))


if __name__ == "__main__":
    unittest.main()
