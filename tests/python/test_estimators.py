"""BrelvikClassifier and BrelvikRegressor as a scikit-learn user meets them."""

import contextlib
import io
import os
import pickle
import tempfile
import unittest

import numpy as np
from sklearn.base import clone
from sklearn.datasets import load_iris, load_wine, make_classification, make_regression
from sklearn.metrics import log_loss
from sklearn.model_selection import GridSearchCV, cross_val_score, train_test_split
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import StandardScaler

import brelvik


class Classifier(unittest.TestCase):
    def setUp(self):
        X, y = load_wine(return_X_y=True)
        names = np.array(["barolo", "grignolino", "barbera"])[y]
        self.split = train_test_split(X, names, test_size=0.25, stratify=names, random_state=0)

    def test_learns_wine_at_its_own_scales_with_text_labels(self):
        X_train, X_test, y_train, y_test = self.split
        model = brelvik.BrelvikClassifier().fit(X_train, y_train)
        np.testing.assert_array_equal(["barbera", "barolo", "grignolino"], model.classes_)
        self.assertGreaterEqual(model.score(X_test, y_test), 0.95)
        proba = model.predict_proba(X_test)
        np.testing.assert_allclose(1.0, proba.sum(axis=1))
        np.testing.assert_array_equal(model.predict(X_test), model.classes_[np.argmax(proba, axis=1)])

    def test_the_same_fit_twice_gives_the_same_bits_and_the_seed_changes_them(self):
        X_train, _, y_train, _ = self.split
        first = brelvik.BrelvikClassifier().fit(X_train, y_train).fingerprint()
        self.assertEqual(first, brelvik.BrelvikClassifier(random_state=1).fit(X_train, y_train).fingerprint())
        self.assertNotEqual(first, brelvik.BrelvikClassifier(random_state=2).fit(X_train, y_train).fingerprint())
        drawn = [brelvik.BrelvikClassifier(random_state=np.random.RandomState(5)).fit(X_train, y_train).fingerprint()
                 for _ in range(2)]
        self.assertEqual(drawn[0], drawn[1])

    def test_pickled_and_cloned(self):
        X_train, X_test, y_train, _ = self.split
        model = brelvik.BrelvikClassifier(hidden_units=12, learning_rate=0.2).fit(X_train, y_train)
        back = pickle.loads(pickle.dumps(model))
        np.testing.assert_array_equal(model.predict_proba(X_test), back.predict_proba(X_test))
        self.assertEqual(model.fingerprint(), back.fingerprint())
        copy = clone(model)
        self.assertEqual(model.get_params(), copy.get_params())
        self.assertFalse(hasattr(copy, "model_"))

    def test_pipeline_grid_search_and_cross_validation(self):
        X, y = load_iris(return_X_y=True)
        scores = cross_val_score(make_pipeline(StandardScaler(), brelvik.BrelvikClassifier()), X, y, cv=5)
        self.assertGreaterEqual(scores.mean(), 0.9)
        search = GridSearchCV(brelvik.BrelvikClassifier(), {"hidden_units": [4, 8]}, cv=3).fit(X, y)
        self.assertIn(search.best_params_["hidden_units"], (4, 8))

    def test_partial_fit_epochs_equal_one_fit_of_as_many_epochs_without_held_out_rows(self):
        X_train, _, y_train, _ = self.split
        stepwise = brelvik.BrelvikClassifier()
        for _ in range(5):
            stepwise.partial_fit(X_train, y_train, classes=np.unique(y_train))
        whole = brelvik.BrelvikClassifier(epochs=5, validation_fraction=0.0).fit(X_train, y_train)
        self.assertEqual(whole.fingerprint(), stepwise.fingerprint())
        self.assertEqual(5, stepwise.n_iter_)

    def test_partial_fit_refuses_a_first_batch_without_every_class_and_unknown_classes(self):
        X_train, _, y_train, _ = self.split
        keep = y_train != "barbera"
        with self.assertRaisesRegex(ValueError, "every class"):
            brelvik.BrelvikClassifier().partial_fit(X_train[keep], y_train[keep], classes=np.unique(y_train))
        model = brelvik.BrelvikClassifier().partial_fit(X_train[keep], y_train[keep])
        with self.assertRaisesRegex(ValueError, "barbera"):
            model.partial_fit(X_train, y_train)

    def test_patience_stops_that_many_epochs_after_the_kept_one(self):
        X_train, _, y_train, _ = self.split
        for patience in (3, 40):
            with self.subTest(patience=patience):
                # Without a tolerance every lower held-out error is progress.
                model = brelvik.BrelvikClassifier(patience=patience, tolerance=0, epochs=5000).fit(X_train, y_train)
                self.assertEqual(patience, model.n_iter_ - model.model_.trained)
                self.assertEqual(patience, model.model_.patience)

    def test_bad_parameters_and_data_are_value_errors(self):
        X_train, _, y_train, _ = self.split
        cases = [({"hidden_units": 0}, "hidden_units"), ({"learning_rate": -1.0}, "learning_rate"),
                 ({"epochs": 0}, "epochs"), ({"validation_fraction": 0.7}, "validation_fraction"),
                 ({"patience": 0}, "patience"), ({"tolerance": 1.0}, "tolerance"), ({"variant": "single"}, "variant"),
                 ({"random_state": -1}, "random_state")]
        for params, word in cases:
            with self.subTest(params=params):
                with self.assertRaisesRegex(ValueError, word):
                    brelvik.BrelvikClassifier(**params).fit(X_train, y_train)
        with self.assertRaises(brelvik.DataError) as caught:
            brelvik.BrelvikClassifier().fit(X_train, np.full(len(y_train), "barolo"))
        self.assertIn("only one class ('barolo')", str(caught.exception))
        # A data error is one of brelvik's errors and a ValueError; it has no German message.
        self.assertIsInstance(caught.exception, brelvik.Error)
        self.assertIsInstance(caught.exception, ValueError)
        self.assertIsNone(caught.exception.german)
        self.assertEqual(str(caught.exception), caught.exception.detail)

    def test_verbose_says_what_it_made_of_the_data(self):
        X_train, _, y_train, _ = self.split
        said = io.StringIO()
        with contextlib.redirect_stderr(said):
            model = brelvik.BrelvikClassifier(verbose=True).fit(X_train, y_train)
        lines = said.getvalue().splitlines()
        self.assertEqual("fit: 133 rows, 13 columns (named 1 .. 13), 3 classes", lines[0])
        self.assertTrue(lines[-1].startswith("model 13-26-3, double, rate 0.5, trained %d epochs, kept epoch %d"
                                             % (model.n_iter_, model.model_.trained)), lines[-1])

    def test_dataframes_give_feature_names_and_cells_of_every_kind(self):
        import pandas as pd
        X, y = load_iris(return_X_y=True, as_frame=True)
        model = brelvik.BrelvikClassifier().fit(X, y)
        np.testing.assert_array_equal(X.columns, model.feature_names_in_)
        self.assertEqual(list(X.columns), model.model_.input_names)
        # A text column is a category; NaN in a number column a missing cell;
        # a matrix of objects holding text goes cell by cell as a DataFrame does.
        X = X.assign(colour=np.where(y == 2, "red", "blue"))
        X.iloc[::7, 0] = np.nan
        coloured = brelvik.BrelvikClassifier().fit(X, y)
        kinds = {name: kind for name, kind, _ in coloured.model_.columns}
        self.assertEqual("category", kinds["colour"])
        self.assertEqual(X.shape[1] + 1 + 1, coloured.model_.input_count)  # two colours, one missing-cell input
        plain = brelvik.BrelvikClassifier().fit(X.to_numpy(dtype=object), y)
        self.assertEqual(coloured.fingerprint(), plain.fingerprint())
        np.testing.assert_array_equal(coloured.predict(X), plain.predict(X.to_numpy(dtype=object)))
        for cell, error in [({"a": 1}, TypeError), (np.inf, ValueError), (1 + 2j, TypeError)]:
            with self.subTest(cell=cell):
                cells = X["colour"].to_numpy(dtype=object)
                cells[3] = cell
                bad = X.assign(colour=cells)
                with self.assertRaises(error):
                    brelvik.BrelvikClassifier().fit(bad, y)


class Probabilities(unittest.TestCase):
    def test_calibrated_on_the_held_out_rows_with_the_classes_order_kept(self):
        X, y = make_classification(n_samples=1500, n_features=12, n_informative=6, n_classes=4, flip_y=0.3,
                                   random_state=0)
        X_train, X_test, y_train, y_test = train_test_split(X, y, stratify=y, random_state=0)
        model = brelvik.BrelvikClassifier().fit(X_train, y_train)
        self.assertGreater(model.model_.temperature, 1.0)
        outputs = model._outputs_of(X_test)
        proba = model.predict_proba(X_test)
        np.testing.assert_allclose(1.0, proba.sum(axis=1))
        np.testing.assert_array_equal(model.classes_[np.argmax(outputs, axis=1)], model.predict(X_test))
        np.testing.assert_array_equal(model.predict(X_test), model.classes_[np.argmax(proba, axis=1)])
        plain = outputs / outputs.sum(axis=1, keepdims=True)
        self.assertLess(log_loss(y_test, proba), log_loss(y_test, plain))
        self.assertGreater(np.quantile(proba[np.arange(len(y_test)), y_test], 0.05), 1e-3)
        # A model file older than the temperature gives the outputs divided by their sum.
        text = model.model_.text()
        older = "brelvik-model 2\n" + "".join(line for line in text[16:text.rindex("digest ")].splitlines(True)
                                             if not line.startswith("temperature "))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "old.model")
            with open(path, "w") as out:
                out.write(older)
            with self.assertWarns(UserWarning):
                old = brelvik.load_model(path)
        np.testing.assert_allclose(plain, old.predict_proba(X_test), rtol=1e-15)


class Regressor(unittest.TestCase):
    def test_targets_come_back_in_their_own_units_one_or_several(self):
        X, y = make_regression(n_samples=400, n_features=5, noise=1.0, random_state=0)
        Y = np.column_stack([y * 1000.0 + 5e4, -y / 100.0])
        X_train, X_test, Y_train, Y_test = train_test_split(X, Y, random_state=0)
        both = brelvik.BrelvikRegressor().fit(X_train, Y_train)
        self.assertEqual((len(X_test), 2), both.predict(X_test).shape)
        self.assertGreaterEqual(both.score(X_test, Y_test), 0.95)
        one = brelvik.BrelvikRegressor().fit(X_train, Y_train[:, 0])
        self.assertEqual((len(X_test),), one.predict(X_test).shape)
        self.assertGreaterEqual(one.score(X_test, Y_test[:, 0]), 0.95)
        back = pickle.loads(pickle.dumps(one))
        np.testing.assert_array_equal(one.predict(X_test), back.predict(X_test))


if __name__ == "__main__":
    unittest.main()
