"""The attributes the estimators share with scikit-learn's MLPClassifier and
MLPRegressor (the epochs' curves, the epoch kept, coefs_ and intercepts_,
predict_log_proba), and the warnings of a fit that ran out of epochs or was
stopped with Ctrl+C.

The curves are checked against a replay of the fit written here from what
the documentation says a fit does: the held-out rows and every epoch's
order drawn from the random source (random_source.h), each row a training
step of brelvik.Network, the lowest held-out error kept."""

import contextlib
import io
import math
import os
import pickle
import signal
import subprocess
import tempfile
import threading
import unittest
import warnings

import numpy as np
from sklearn.datasets import load_wine, make_regression
from sklearn.exceptions import ConvergenceWarning
from sklearn.metrics import accuracy_score, r2_score

import brelvik


class Source:
    """The library's random source: state := state * 134775813 + 1 (mod 2**32), each draw state / 2**32."""

    def __init__(self, state):
        self.state = state

    def next(self):
        self.state = (self.state * 134775813 + 1) % 2 ** 32
        return self.state * 2.0 ** -32

    def shuffle(self, rows):
        for i in range(len(rows), 1, -1):
            j = int(self.next() * i)
            rows[i - 1], rows[j] = rows[j], rows[i - 1]


def split(labels, groups, fraction, source):
    """The held-out rows: of each class's rows (all rows, for numbers), shuffled,
    the fraction rounded, every class keeping a training row; the rest train."""
    held = set()
    for group in range(groups):
        rows = [row for row in range(len(labels)) if labels[row] == group]
        source.shuffle(rows)
        count = math.floor(len(rows) * fraction + 0.5)
        held.update(rows[:min(count, len(rows) - 1)])
    return [r for r in range(len(labels)) if r not in held], sorted(held)


def replay(model, inputs, targets, labels, fraction=0.2, seed=1):
    """The fit of `model` (fitted with these defaults) done again on Network:
    each epoch's training loss, held-out error and score, and the network
    kept (its epoch, fingerprint and arrays)."""
    source = Source(seed)
    training, validation = split(labels if labels is not None else [0] * len(inputs),
                                 targets.shape[1] if labels is not None else 1, fraction, source)
    shape = (inputs.shape[1], model.model_.hidden_units, targets.shape[1])
    net = brelvik.Network(*shape, model.model_.rate, random_state=source.state)
    for _ in range(shape[1] + shape[2] + shape[0] * shape[1] + shape[1] * shape[2]):
        source.next()
    # Progress is a fall of more than the tolerance times the training
    # targets' variance (the mean over the outputs), summed as the library sums.
    variance = 0.0
    for k in range(shape[2]):
        mean = 0.0
        for row in training:
            mean += targets[row][k]
        mean /= len(training)
        squares = 0.0
        for row in training:
            squares += (targets[row][k] - mean) * (targets[row][k] - mean)
        variance += squares / len(training)
    least = model.tolerance * (variance / shape[2])
    curves = {"loss": [], "held_out": [], "score": []}
    lowest, progress, kept = math.inf, 0, None
    for epoch in range(1, model.epochs + 1):
        order = list(training)
        source.shuffle(order)
        total = 0.0
        for row in order:
            total += net.train(inputs[row], targets[row])
        curves["loss"].append(total / (len(order) * shape[2]))
        error, outputs = 0.0, []
        for row in validation:
            outputs.append(net.propagate(inputs[row]))
            row_error = 0.0
            for k in range(shape[2]):
                row_error += (outputs[-1][k] - targets[row][k]) ** 2
            error += row_error
        outputs = np.array(outputs)
        curves["held_out"].append(error / (len(validation) * shape[2]))
        curves["score"].append(accuracy_score(labels[validation], outputs.argmax(axis=1)) if labels is not None
                               else r2_score(targets[validation], outputs))
        if curves["held_out"][-1] < lowest:
            if curves["held_out"][-1] < lowest - least:
                progress = epoch
            lowest = curves["held_out"][-1]
            kept = (epoch, net.fingerprint(), net.input_hidden_weights, net.hidden_output_weights,
                    net.hidden_thresholds, net.output_thresholds)
        if epoch - progress >= model.patience:
            break
    return curves, kept, validation


def on_line(Y, low, high):
    """Targets through the library's map of a range without far tails: the
    knots low and high at 0.1 and 0.9, and outputs 0 and 1 on the same line
    beyond, each piece's point worked out as the library works it out."""
    slope = (high - low) / (0.9 - 0.1)
    values = [low - 0.1 * slope, low, high, high + 0.1 * slope]
    outputs = [0.0, 0.1, 0.9, 1.0]
    result = np.empty_like(Y)
    for index, y in np.ndenumerate(Y):
        k = index[1]
        i = 0 if y < values[1][k] else 1 if y < values[2][k] else 2
        result[index] = outputs[i] + (y - values[i][k]) * (
            (outputs[i + 1] - outputs[i]) / (values[i + 1][k] - values[i][k]))
    return result


def wine():
    X, y = load_wine(return_X_y=True)
    return X, np.array(["barolo", "grignolino", "barbera"])[y]


class Curves(unittest.TestCase):
    def check_against_replay(self, model, X, targets, labels):
        curves, kept, validation = replay(model, model.network_inputs(X), targets, labels)
        self.assertEqual(curves["loss"], model.loss_curve_)
        self.assertEqual(curves["held_out"], model.validation_loss_curve_)
        np.testing.assert_allclose(curves["score"], model.validation_scores_, rtol=1e-12)
        self.assertEqual(len(curves["loss"]), model.n_iter_)
        self.assertEqual(kept[0], model.best_epoch_)
        self.assertEqual(kept[1], model.fingerprint())
        self.assertEqual(min(curves["held_out"]), model.best_loss_)
        self.assertEqual(model.validation_scores_[model.best_epoch_ - 1], model.best_validation_score_)
        return kept, validation

    def test_classifier_curves_and_network_are_those_of_a_replay_on_the_class(self):
        X, y = wine()
        model = brelvik.BrelvikClassifier().fit(X, y)
        units = model._units[np.searchsorted(model.classes_, y)]  # each row's output unit
        kept, validation = self.check_against_replay(model, X, np.eye(3)[units], units)
        # The score kept is the estimator's own score on the held-out rows;
        # coefs_ and intercepts_ are the kept network's, in classes_ order.
        self.assertEqual(model.score(X[validation], y[validation]), model.best_validation_score_)
        np.testing.assert_array_equal(kept[2], model.coefs_[0])
        np.testing.assert_array_equal(kept[3][:, model._units], model.coefs_[1])
        np.testing.assert_array_equal(-kept[4], model.intercepts_[0])
        np.testing.assert_array_equal(-kept[5][model._units], model.intercepts_[1])

    def test_regressor_curves_one_target_and_two(self):
        X, y = make_regression(n_samples=150, n_features=4, noise=1.0, random_state=0)
        for Y in (y.reshape(-1, 1), np.column_stack([y * 1000.0 + 5e4, -y / 100.0])):
            with self.subTest(targets=Y.shape[1]), warnings.catch_warnings():
                warnings.simplefilter("ignore", ConvergenceWarning)
                model = brelvik.BrelvikRegressor(epochs=40).fit(X, Y if Y.shape[1] > 1 else Y[:, 0])
                # Each target from its range over the training rows to [0.1, 0.9] on
                # one line (no far tails), as the library's map computes it.
                training, _ = split([0] * len(X), 1, 0.2, Source(1))
                low, high = Y[training].min(axis=0), Y[training].max(axis=0)
                scaled = on_line(Y, low, high)
                _, validation = self.check_against_replay(model, X, scaled, None)
                self.assertAlmostEqual(model.score(X[validation], Y[validation] if Y.shape[1] > 1
                                                   else Y[validation, 0]), model.best_validation_score_, places=10)

    def test_partial_fit_adds_an_epoch_to_the_curves(self):
        X, y = wine()
        stepwise = brelvik.BrelvikClassifier()
        for calls in range(1, 6):
            stepwise.partial_fit(X, y, classes=np.unique(y))
            self.assertEqual(calls, len(stepwise.loss_curve_))
        whole = brelvik.BrelvikClassifier(epochs=5, validation_fraction=0.0).fit(X, y)
        for model in (stepwise, whole):
            self.assertIsNone(model.validation_scores_)
            self.assertIsNone(model.validation_loss_curve_)
            self.assertIsNone(model.best_validation_score_)
            self.assertEqual(5, model.best_epoch_)
            self.assertEqual(min(model.loss_curve_), model.best_loss_)
            self.assertEqual(model.loss_curve_[-1], model.loss_)
        self.assertEqual(whole.loss_curve_, stepwise.loss_curve_)
        # Training goes on from the fit: the curves go on too.
        whole.partial_fit(X, y)
        self.assertEqual(6, len(whole.loss_curve_))
        self.assertEqual(6, whole.n_iter_)

    def test_pickling_keeps_them_and_a_loaded_model_has_the_network_only(self):
        X, y = wine()
        model = brelvik.BrelvikClassifier().fit(X, y)
        back = pickle.loads(pickle.dumps(model))
        for name in ("loss_curve_", "validation_loss_curve_", "validation_scores_", "best_loss_",
                     "best_validation_score_", "best_epoch_", "n_iter_"):
            self.assertEqual(getattr(model, name), getattr(back, name), name)
        for mine, theirs in zip(model.coefs_ + model.intercepts_, back.coefs_ + back.intercepts_):
            np.testing.assert_array_equal(mine, theirs)
            self.assertFalse(theirs.flags.writeable)
        with tempfile.TemporaryDirectory() as directory:
            model.save(os.path.join(directory, "wine.model"))
            loaded = brelvik.load_model(os.path.join(directory, "wine.model"))
        self.assertEqual(model.best_epoch_, loaded.best_epoch_)
        np.testing.assert_array_equal(model.coefs_[1], loaded.coefs_[1])
        self.assertFalse(hasattr(loaded, "loss_curve_"))


def logistic(z):
    return 1.0 / (1.0 + np.exp(-z))


class Weights(unittest.TestCase):
    def forward(self, model, X):
        hidden = logistic(model.network_inputs(X) @ model.coefs_[0] + model.intercepts_[0])
        return logistic(hidden @ model.coefs_[1] + model.intercepts_[1])

    def test_a_forward_pass_in_numpy_gives_predict_proba_and_predict(self):
        X, y = wine()
        labels = np.array([2.5, 10.0, 7.25])[np.searchsorted(np.unique(y), y)]
        fitted = brelvik.BrelvikClassifier(validation_fraction=0.0, epochs=30).fit(X, labels.astype(str))
        with tempfile.TemporaryDirectory() as directory:
            # The trainer orders classes that are numbers by value; a model it
            # saved has classes_ sorted as text: coefs_[1]'s columns follow classes_.
            data = os.path.join(directory, "wine.csv")
            np.savetxt(data, np.column_stack([X, labels]), delimiter=",", fmt="%.17g")
            subprocess.run([os.environ["BRELVIK_TRAINER"], "fit", data, "--classes", "--validation", "0", "--epochs",
                            "30", "--save", os.path.join(directory, "wine.model")], check=True, capture_output=True)
            loaded = brelvik.load_model(os.path.join(directory, "wine.model"))
        np.testing.assert_array_equal(["10", "2.5", "7.25"], loaded.classes_)
        self.assertEqual([2, 0, 1], list(loaded._units))
        for model in (fitted, loaded):
            outputs = self.forward(model, X)
            np.testing.assert_allclose(outputs / outputs.sum(axis=1, keepdims=True), model.predict_proba(X),
                                       rtol=1e-12)
            np.testing.assert_array_equal(model.classes_[outputs.argmax(axis=1)], model.predict(X))
            np.testing.assert_array_equal(np.log(model.predict_proba(X)), model.predict_log_proba(X))
        model = fitted
        # The inputs are each column scaled to mean 0 and standard deviation 1 over the training rows.
        np.testing.assert_allclose((X - X.mean(axis=0)) / X.std(axis=0), model.network_inputs(X), atol=1e-12)
        self.assertEqual([(13, 26), (26, 3)], [c.shape for c in model.coefs_])
        self.assertEqual([(26,), (3,)], [b.shape for b in model.intercepts_])
        self.assertEqual((3, 3, "logistic"), (model.n_layers_, model.n_outputs_, model.out_activation_))

    def test_a_forward_pass_in_numpy_gives_the_regressors_predictions(self):
        X, y = make_regression(n_samples=120, n_features=3, noise=1.0, random_state=1)
        Y = np.column_stack([y * 100.0, 3.0 - y])
        model = brelvik.BrelvikRegressor(validation_fraction=0.0, epochs=30).fit(X, Y)
        low, high = Y.min(axis=0), Y.max(axis=0)
        np.testing.assert_allclose(low + (self.forward(model, X) - 0.1) / 0.8 * (high - low), model.predict(X),
                                   rtol=1e-10)
        self.assertEqual(2, model.n_outputs_)

    def test_they_are_read_only_and_need_a_fit(self):
        X, y = wine()
        model = brelvik.BrelvikClassifier(epochs=3, validation_fraction=0.0).fit(X, y)
        for array in model.coefs_ + model.intercepts_:
            with self.assertRaises(ValueError):
                array[0] = 1.0
        with self.assertRaises(AttributeError):
            model.coefs_ = []
        self.assertFalse(hasattr(brelvik.BrelvikRegressor(), "coefs_"))


class Warnings(unittest.TestCase):
    def test_a_convergence_warning_when_the_epochs_run_out_before_early_stopping(self):
        X, y = wine()
        cases = [({"epochs": 5}, True), ({}, False), ({"epochs": 5, "validation_fraction": 0.0}, False)]
        for params, warns in cases:
            with self.subTest(params=params), warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                model = brelvik.BrelvikClassifier(**params).fit(X, y)
                said = [w for w in caught if issubclass(w.category, ConvergenceWarning)]
                self.assertEqual(warns, bool(said))
                if warns:
                    self.assertIn("all 5 epochs ran", str(said[0].message))
                    self.assertEqual(__file__, said[0].filename)
                else:
                    self.assertLess(model.model_.trained, 500)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            brelvik.BrelvikClassifier().partial_fit(X, y).partial_fit(X, y)
        self.assertEqual([], caught)


class Interrupt(unittest.TestCase):
    """Ctrl+C during fit stops after the epoch and keeps the fit so far, with a warning."""

    def interrupted_fit(self, model, fit, deliver):
        """Fits verbosely; once the fit says 'epoch 10:', `deliver` sends SIGINT."""
        class Said(io.StringIO):
            def write(self, text):
                if text.startswith("epoch 10:"):
                    deliver()
                return super().write(text)

        with contextlib.redirect_stderr(Said()), warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            fit(model)
        said = [str(w.message) for w in caught if issubclass(w.category, UserWarning)
                and not issubclass(w.category, ConvergenceWarning)]
        self.assertEqual(1, len(said), said)
        self.assertIn("interrupted (Ctrl+C) after epoch %d" % model.n_iter_, said[0])
        return model

    def test_the_fit_so_far_is_kept_and_is_the_fit_of_as_many_epochs(self):
        X, y = wine()

        def now():
            os.kill(os.getpid(), signal.SIGINT)

        def later():
            threading.Thread(target=now).start()

        # Raised in the observer's Python code, or met by the binding's check while training.
        for deliver, params in ((now, {}), (later, {"validation_fraction": 0.0, "epochs": 10 ** 9})):
            with self.subTest(deliver=deliver.__name__, params=params):
                model = self.interrupted_fit(brelvik.BrelvikClassifier(verbose=True, **params),
                                             lambda m: m.fit(X, y), deliver)
                if deliver is now:
                    self.assertEqual(10, model.n_iter_)
                self.assertGreaterEqual(model.n_iter_, 10)
                self.assertEqual(model.n_iter_, len(model.loss_curve_))
                same = brelvik.BrelvikClassifier(**dict(params, epochs=model.n_iter_))
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore", ConvergenceWarning)
                    same.fit(X, y)
                self.assertEqual(same.fingerprint(), model.fingerprint())
                self.assertEqual(same.loss_curve_, model.loss_curve_)
                self.assertEqual(same.best_epoch_, model.best_epoch_)

    def test_partial_fit_keeps_its_epoch(self):
        X, y = wine()
        model = brelvik.BrelvikClassifier(verbose=True)
        with contextlib.redirect_stderr(io.StringIO()):
            for _ in range(9):
                model.partial_fit(X, y, classes=np.unique(y))
        self.interrupted_fit(model, lambda m: m.partial_fit(X, y), lambda: os.kill(os.getpid(), signal.SIGINT))
        self.assertEqual(10, len(model.loss_curve_))
        whole = brelvik.BrelvikClassifier(epochs=10, validation_fraction=0.0).fit(X, y)
        self.assertEqual(whole.fingerprint(), model.fingerprint())


if __name__ == "__main__":
    unittest.main()
