"""BrelvikClassifier and BrelvikRegressor: scikit-learn estimators on the fitting library."""

import numbers
import os
import sys
import warnings

import numpy as np
from sklearn.base import BaseEstimator, ClassifierMixin, RegressorMixin
from sklearn.utils import check_random_state
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_is_fitted

from . import _brelvik
from ._cells import RULES, categories_of, names_of
from ._data import DataChecks
from ._fit_record import NetworkAttributes, take_record, warn_unfinished

_PARAMETERS_DOC = """
    Parameters
    ----------
    The constructor only stores them; fit checks them.

    hidden_units : int or None, default None
        Hidden units; None chooses twice the larger of the inputs and the
        outputs, from 8 to 64, as ``brelvik-trainer fit`` does.
    learning_rate : float or None, default None
        The rate of on-line gradient descent (``--rate``); None chooses it
        from the number of network inputs, as ``brelvik-trainer fit`` does
        (0.5 up to 64 inputs, less for wider tables); model_.rate says it.
    epochs : int, default 500
        The most epochs one fit runs (``--epochs``).
    validation_fraction : float, default 0.2
        The fraction of the rows (of each class's rows, for a classifier)
        held out to stop early, from 0 to 0.5 (``--validation``); 0 holds out
        none and keeps the last epoch.
    patience : int, default 20
        The fit stops when the held-out error has not fallen by more than
        ``tolerance`` for this many epochs (``--patience``), and keeps the
        network of the lowest held-out error.
    tolerance : float, default 0.001
        The least fall of the held-out error (the mean squared error of an
        output) that counts as progress (``--tolerance``), as a fraction of
        the training targets' variance in the output units, from 0 to below 1.
    variant : {"double", "extended"}, default "double"
        TBrelvikDouble (the same bits on every processor) or TBrelvik (long
        double intermediates, ``--extended``).
    random_state : None, int or numpy.random.RandomState, default None
        The random source's state at the start of a fit (``--seed``), which
        draws the held-out rows, the weights and every epoch's shuffle. None
        is the trainer's default, 1, so that a fit repeats bit for bit, like
        ``brelvik-trainer fit``; a RandomState gives a state drawn from it.
    verbose : bool, default False
        Print, to standard error, the decisions taken about the data and a
        line every 10 epochs, as ``brelvik-trainer fit`` does.

    X may be a NumPy matrix or a pandas DataFrame as it comes: each
    column's cells go to the fitting library as a CSV file's cells do, and
    it decides from the training rows what becomes of the column, as
    ``brelvik-trainer fit`` does: numbers are scaled (NaN, a missing cell,
    takes the mean, with an input that says it is missing); text is a
    category (one input per value; None a value of its own); dates
    (datetime64 columns or ISO 8601 text) are the years since the first and
    the season; an id column (headed like an id, whole numbers rising down
    the rows) or a text with a different value in most rows is left out.
    A target that is a named Series (or a DataFrame) names the target
    column(s) of the model file.

    A fit that runs all its epochs while the held-out error had fallen by
    more than ``tolerance`` within the last ``patience`` epochs warns with
    sklearn.exceptions.ConvergenceWarning. Ctrl+C (KeyboardInterrupt) during
    fit or partial_fit ends the epoch under way and keeps what has been
    trained, with a UserWarning, as scikit-learn's MLP estimators do.
"""


_ATTRIBUTES_DOC = """
    n_features_in_ : int
    feature_names_in_ : array of str, when fit was given a DataFrame with string column names
    n_iter_ : int
        The epochs run, by fit and the partial_fit calls after it.
    best_epoch_ : int
        The epoch whose network is kept, counted from 1: the one of the
        lowest held-out error, or the last without held-out rows.
    loss_curve_ : list of float
        Each epoch's training loss: the mean squared error of an output unit
        over the training rows, each row's before its own step.
    validation_loss_curve_ : list of float, or None without held-out rows
        Each epoch's held-out error (the same mean squared error), which
        early stopping watches.
    validation_scores_ : list of float, or None without held-out rows
        Each epoch's held-out score, as score gives it: %(score)s.
    best_loss_ : float
        The held-out error of the epoch kept; without held-out rows the
        lowest training loss, as MLP's best_loss_.
    best_validation_score_ : float, or None without held-out rows
        The held-out score of the epoch kept (kept for its error, so not
        always the highest score).
    coefs_, intercepts_ : lists of two read-only arrays
        The weights, (n_inputs, n_hidden) and (n_hidden, n_outputs), and the
        biases: each unit is logistic(previous @ coefs_[i] + intercepts_[i]),
        the inputs being network_inputs(X); %(outputs)s. The biases
        are the network's thresholds negated, as it subtracts them.
    n_layers_, n_outputs_, out_activation_, loss_ : 3, the output units, "logistic", loss_curve_[-1]
    model_ : the fitted model (brelvik._brelvik.Model)

    A model read by load_model has none of the curves (the model file keeps
    none) and no best_loss_; a partial_fit after it starts them.
"""


class _Brelvik(DataChecks, NetworkAttributes, BaseEstimator):
    # Every column goes to the fitting library as its cells (numbers, text,
    # missing), which decides what becomes of it as brelvik-trainer fit does:
    # numbers, categories, dates, or left out. NaN is a missing cell.
    def __init__(self, hidden_units=None, learning_rate=None, epochs=_brelvik.DEFAULT_EPOCHS,
                 validation_fraction=_brelvik.DEFAULT_VALIDATION, patience=_brelvik.DEFAULT_PATIENCE,
                 tolerance=_brelvik.DEFAULT_TOLERANCE, variant="double",
                 random_state=None, verbose=False):
        self.hidden_units = hidden_units
        self.learning_rate = learning_rate
        self.epochs = epochs
        self.validation_fraction = validation_fraction
        self.patience = patience
        self.tolerance = tolerance
        self.variant = variant
        self.random_state = random_state
        self.verbose = verbose

    # -- what fit and partial_fit share ------------------------------------

    # The tags, for scikit-learn 1.2 to 1.5 (_more_tags) and 1.6 on
    # (__sklearn_tags__): each class that gives one gives the other.
    def _more_tags(self):
        return {"allow_nan": True}

    def __sklearn_tags__(self):
        tags = super().__sklearn_tags__()
        tags.input_tags.allow_nan = True
        tags.input_tags.sparse = True
        return tags

    def _input_names(self):
        names = getattr(self, "feature_names_in_", None)
        if names is not None:
            return [str(name) for name in names]
        # The names brelvik-trainer gives the columns of a file without a header.
        return [str(column + 1) for column in range(self.n_features_in_)]

    def _header(self):
        """Whether the columns have names of their own (a DataFrame's), as a header row gives them."""
        return getattr(self, "feature_names_in_", None) is not None

    def _target_names(self, names):
        """Target names that no input column has."""
        inputs = set(self._input_names())
        chosen = []
        for name in names:
            while name in inputs:
                name = "_" + name
            chosen.append(name)
        return chosen

    def _outputs_of(self, X):
        """The network's outputs for each row of X."""
        check_is_fitted(self)
        columns = self._columns(X, reset=False)
        outputs, (categories, missing, texts) = self.model_.outputs(columns, self._input_names(), self._header(),
                                                                    rules=RULES)
        if categories:
            self._say("predict: %d cells hold a category that training never met (all its inputs 0)" % categories)
        if missing:
            self._say("predict: %d missing cells in columns that had none in training (taken as the mean)" % missing)
        if texts:
            # As brelvik-trainer predict says it, always: the cells did not enter as what they hold.
            warnings.warn("%d %s text in %s the model takes as numbers; %s as missing"
                          % (texts, "cell holds" if texts == 1 else "cells hold", "a column" if texts == 1 else
                             "columns", "it entered" if texts == 1 else "they entered"), UserWarning, stacklevel=3)
        return outputs

    def _options(self):
        """The checked parameters as the fitting library takes them."""
        hidden = self.hidden_units
        if hidden is None:
            hidden = 0
        elif not isinstance(hidden, numbers.Integral) or isinstance(hidden, bool) or not 1 <= hidden <= 32767:
            raise ValueError("hidden_units must be None or a whole number from 1 to 32767, got %r" % (hidden,))
        epochs = self.epochs
        if not isinstance(epochs, numbers.Integral) or isinstance(epochs, bool) or epochs < 1:
            raise ValueError("epochs must be a whole number of at least 1, got %r" % (epochs,))
        patience = self.patience
        if not isinstance(patience, numbers.Integral) or isinstance(patience, bool) or patience < 1:
            raise ValueError("patience must be a whole number of at least 1, got %r" % (patience,))
        tolerance = self.tolerance
        if not isinstance(tolerance, numbers.Real) or not 0 <= tolerance < 1:
            raise ValueError("tolerance must be a number from 0 to below 1, got %r" % (tolerance,))
        rate = self.learning_rate
        if rate is None:
            rate = 0.0
        elif isinstance(rate, bool) or not isinstance(rate, numbers.Real) or not np.isfinite(rate) or not rate > 0:
            raise ValueError("learning_rate must be None or a positive finite number, got %r" % (rate,))
        validation = self.validation_fraction
        if not isinstance(validation, numbers.Real) or not 0 <= validation <= 0.5:
            raise ValueError("validation_fraction must be a number from 0 to 0.5, got %r" % (validation,))
        if self.variant not in ("double", "extended"):
            raise ValueError('variant must be "double" or "extended", got %r' % (self.variant,))
        if self.random_state is None:
            seed = _brelvik.DEFAULT_SEED
        elif isinstance(self.random_state, numbers.Integral) and not isinstance(self.random_state, bool):
            seed = int(self.random_state)
            if not 0 <= seed < 2 ** 32:
                raise ValueError("random_state must be from 0 to 2**32 - 1, got %r" % (seed,))
        else:
            seed = int(check_random_state(self.random_state).randint(0, 2 ** 32, dtype=np.int64))
        return dict(hidden=int(hidden), rate=float(rate), epochs=int(epochs), seed=seed, variant=self.variant,
                    validation=float(validation), patience=int(patience), tolerance=float(tolerance))

    def _observer(self):
        """Called after every epoch when verbose: says how it went. (The
        epochs' figures come with the fit's record.)"""
        if not self.verbose:
            return None

        def observe(epoch, training_error, training_accuracy, validation_error, validation_accuracy, best):
            if epoch % 10 == 0 or best and epoch == 1:
                print(_brelvik.epoch_line(epoch, training_error, training_accuracy, validation_error,
                                          validation_accuracy), file=sys.stderr)
            return True

        return observe

    def _say(self, line):
        if self.verbose:
            print(line, file=sys.stderr)

    def _fit(self, X, y, epochs=None, validation=None):
        given = names_of(y)
        columns, y, missing = self._columns_and_targets(X, y, reset=True)
        options = self._options()
        if epochs is not None:
            options.update(epochs=epochs, validation=validation)
        targets, target_names = self._targets(y, fitting=True)
        targets = self._with_missing(targets, missing)
        if given is not None and len(given) == len(target_names):
            target_names = self._target_names(given)
        self._say(_brelvik.fit_line(len(missing), len(columns), self._header(), self._is_classifier,
                                    self._outputs()))
        if missing.any():
            self._say("fit: %d rows without a target left out" % missing.sum())
        apart, said = _brelvik.names_apart(self._input_names() + target_names)
        if said:
            self._say("fit: " + said)
        self.model_ = _brelvik.fit(columns + targets, self._input_names() + target_names, self._header(),
                                   len(targets), self._is_classifier, observer=self._observer(), rules=RULES,
                                   categories=[apart[k] for k in categories_of(X)], **options)
        for line in self.model_.column_lines():
            self._say(line)
        self._fitted_model()
        record = self.model_.fit_record
        take_record(self, record, self._score_figure, fresh=True)
        self._say(self.model_.model_line(self.n_iter_))
        # A first partial_fit's one epoch is no fit that could have stopped early.
        warn_unfinished(self, record, None if epochs is not None else options["epochs"], options["patience"],
                        options["tolerance"])
        return self

    def _partial_fit(self, X, y):
        first = not hasattr(self, "model_")
        if first:
            # One epoch on every row given: no rows are held out, as early
            # stopping needs the epochs that partial_fit's caller takes.
            return self._fit(X, y, epochs=1, validation=0.0)
        columns, y, missing = self._columns_and_targets(X, y, reset=False)
        targets = self._with_missing(self._targets(y, fitting=False)[0], missing)
        record = self.model_.resume(columns + targets, self._input_names() + self.model_.target_names,
                                    self._header(), 1, self._observer(), rules=RULES)
        take_record(self, record, self._score_figure, fresh=False)
        warn_unfinished(self, record, None, None, None)
        return self

    def network_inputs(self, X):
        """The network's inputs for each row of X, as the model makes them of
        its columns (the rows of coefs_[0]): a number column scaled by its
        mean and standard deviation over the training rows (and, when those
        had gaps, an input that is 1 for a missing cell), a category one input
        per value, a date three inputs. Returns a matrix (rows, n_inputs)."""
        check_is_fitted(self)
        columns = self._columns(X, reset=False)
        return self.model_.inputs(columns, self._input_names(), self._header(), rules=RULES)

    def save(self, path):
        """Writes the model file that ``brelvik-trainer fit --save`` writes, which
        ``brelvik-trainer evaluate`` and ``predict`` and ``brelvik.load_model`` read.

        The input columns are named by ``feature_names_in_`` when fit was given
        a DataFrame, else by their numbers from 1 as the trainer names the
        columns of a file without a header row.
        """
        check_is_fitted(self)
        self.model_.save(os.fspath(path))

    def fingerprint(self):
        """The fingerprint of the fitted network, as ``brelvik-trainer fit --fingerprint`` shows it."""
        check_is_fitted(self)
        return self.model_.network_fingerprint()

    def __getstate__(self):
        state = super().__getstate__()
        if "model_" in state:
            state = dict(state, model_=self.model_.text())
        return state

    def __setstate__(self, state):
        if "model_" in state:
            state = dict(state, model_=_brelvik.model_from_text(state["model_"]))
        super().__setstate__(state)


class BrelvikClassifier(ClassifierMixin, _Brelvik):
    __doc__ = """A classifier: a Brelvik network trained by the fitting library.

    It trains as ``brelvik-trainer fit --classes`` does, with the same
    defaults and the same bits: each input scaled to mean 0 and standard
    deviation 1 over the training rows, one output unit per class, on-line back-propagation with
    the rows shuffled before every epoch, a held-out fraction of each class's
    rows to stop early, and the network of the lowest held-out error kept.
    A model saved with ``save`` is the trainer's model file.
""" + _PARAMETERS_DOC + """
    Attributes
    ----------
    classes_ : array, the class labels in sorted order""" + _ATTRIBUTES_DOC % {
        "score": "the accuracy",
        "outputs": "predict_proba is the output units\n        divided by their sum"} + """
    Example
    -------
    >>> from sklearn.datasets import load_iris
    >>> from sklearn.model_selection import cross_val_score
    >>> import brelvik
    >>> X, y = load_iris(return_X_y=True)
    >>> scores = cross_val_score(brelvik.BrelvikClassifier(), X, y, cv=5)
    """

    def _y_checks(self):
        return {}

    def _more_tags(self):
        return {"binary_only": False}

    def __sklearn_tags__(self):
        tags = super().__sklearn_tags__()
        tags.classifier_tags.multi_class = True
        return tags

    def _outputs(self):
        return len(self.classes_)

    _is_classifier = True
    _score_figure = "validation_accuracy"

    def _output_order(self):
        return self._units

    @staticmethod
    def _cell_of(label):
        """A class label as a cell: a number (the library orders such classes by value) or a text."""
        if isinstance(label, numbers.Real) and not isinstance(label, (bool, np.bool_)):
            return float(label)
        return str(label)

    def _class_names(self):
        """classes_ as the library names them ("1" for 1.0)."""
        names = _brelvik.cell_names([self._cell_of(c) for c in self.classes_], RULES)
        if None in names:
            raise ValueError("the class label %r reads as a missing cell, as brelvik-trainer reads it"
                             % (self.classes_[names.index(None)],))
        return names

    def _targets(self, y, fitting):
        check_classification_targets(y)
        if fitting:
            classes = np.unique(y)
            if not hasattr(self, "_partial_classes"):
                self.classes_ = classes
            names = self._class_names()
            if len(set(names)) != len(names):
                raise ValueError("two class labels have the same text: %r" % (names,))
            missing = np.setdiff1d(self.classes_, classes)
            if missing.size:
                raise ValueError("the first partial_fit needs a row of every class (the network's output units "
                                 "are made from the rows); missing %r" % (list(missing),))
        else:
            unknown = np.setdiff1d(np.unique(y), self.classes_)
            if unknown.size:
                raise ValueError("classes %r are not among classes_ %r" % (list(unknown), list(self.classes_)))
        cells = [self._cell_of(c) for c in self.classes_]
        return [[cells[k] for k in np.searchsorted(self.classes_, y)]], self._target_names(["class"])

    def _fitted_model(self):
        # The library orders its output units by class value (numbers) or
        # text; classes_ is sorted as NumPy sorts the labels.
        units = {name: k for k, name in enumerate(self.model_.classes)}
        self._units = np.array([units[name] for name in self._class_names()], dtype=np.intp)
        self._class_of_unit = np.argsort(self._units)

    def fit(self, X, y):
        """Fits a new network to X and the class labels y; returns self."""
        if hasattr(self, "_partial_classes"):
            del self._partial_classes
        return self._fit(X, y)

    def partial_fit(self, X, y, classes=None):
        """Trains one epoch on X, y: the first call fits a new network (every
        class in ``classes`` must have a row in it), later calls go on
        training it as ``brelvik-trainer fit --resume`` does. Returns self."""
        if not hasattr(self, "model_"):
            if classes is not None:
                self.classes_ = np.unique(classes)
                self._partial_classes = True
            try:
                return self._partial_fit(X, y)
            except BaseException:
                # Nothing of a first call that failed stays behind.
                for name in ("classes_", "_partial_classes"):
                    self.__dict__.pop(name, None)
                raise
        if classes is not None and not np.array_equal(np.unique(classes), self.classes_):
            raise ValueError("classes %r differ from those of the first partial_fit %r"
                             % (list(classes), list(self.classes_)))
        return self._partial_fit(X, y)

    def predict(self, X):
        """The class of the largest output unit for each row of X (the first of equals, as the trainer)."""
        outputs = self._outputs_of(X)
        return self.classes_[self._class_of_unit[np.argmax(outputs, axis=1)]]

    def predict_proba(self, X):
        """The probability of each class for each row of X, in the order of
        classes_, as ``brelvik-trainer predict --probabilities`` gives them:
        the softmax of the output units' logits divided by the temperature
        that the fit chose on its held-out rows (the least log loss there),
        so that the largest is the class predicted. A model fitted without
        held-out rows (or read from a file written before models carried a
        temperature) has none: its probabilities are the output units
        divided by their sum (equal shares where all are 0)."""
        outputs = self._outputs_of(X)
        return self.model_.probabilities(outputs)[:, self._units]

    @property
    def temperature_(self):
        """The temperature of predict_proba, chosen on the held-out rows (at
        least 1); None for a model without one (fitted without held-out rows,
        or read from a file written before models carried one)."""
        check_is_fitted(self)
        return self.model_.temperature or None

    def predict_log_proba(self, X):
        """The logarithm of predict_proba (-inf where a probability is 0)."""
        with np.errstate(divide="ignore"):
            return np.log(self.predict_proba(X))


class BrelvikRegressor(RegressorMixin, _Brelvik):
    __doc__ = """A regressor: a Brelvik network trained by the fitting library on numeric targets.

    It trains as ``brelvik-trainer fit --numeric`` (``--targets K``) does, with the same
    defaults and the same bits: each input scaled to mean 0 and standard
    deviation 1, each target from its range over the training rows to
    [0.1, 0.9] (predictions come back in the target's units), on-line
    back-propagation, a held-out fraction of the rows to stop early. y may
    hold one target or several (a matrix, one column each).
""" + _PARAMETERS_DOC + """
    Attributes
    ----------""" + _ATTRIBUTES_DOC % {
        "score": "r2, the mean over the targets of each one's",
        "outputs": "predict brings the outputs from\n        [0.1, 0.9] to each target's range over the training rows"}

    def _y_checks(self):
        return {"multi_output": True, "y_numeric": True}

    def _more_tags(self):
        return {"multioutput": True}

    def __sklearn_tags__(self):
        tags = super().__sklearn_tags__()
        tags.target_tags.multi_output = True
        return tags

    def _outputs(self):
        return self._n_targets

    _is_classifier = False
    _score_figure = "validation_r2"

    def _output_order(self):
        return slice(None)

    def _targets(self, y, fitting):
        y = np.asarray(y, dtype=np.float64)
        if fitting:
            self._one_target = y.ndim == 1
        targets = y.reshape(-1, 1) if y.ndim == 1 else y
        if fitting:
            self._n_targets = targets.shape[1]
        elif targets.shape[1] != self._n_targets:
            raise ValueError("y has %d targets, the model %d" % (targets.shape[1], self._n_targets))
        names = ["y"] if self._n_targets == 1 else ["y%d" % (k + 1) for k in range(self._n_targets)]
        return [np.ascontiguousarray(targets[:, k]) for k in range(self._n_targets)], self._target_names(names)

    def _fitted_model(self):
        pass

    def fit(self, X, y):
        """Fits a new network to X and the numeric targets y; returns self."""
        return self._fit(X, y)

    def partial_fit(self, X, y):
        """Trains one epoch on X, y: the first call fits a new network, later
        calls go on training it as ``brelvik-trainer fit --resume`` does.
        Returns self."""
        return self._partial_fit(X, y)

    def predict(self, X):
        """The targets for each row of X, in their own units (a vector when fit was given one target)."""
        outputs = self._outputs_of(X)
        values = self.model_.values(outputs)
        return values.ravel() if self._one_target else values


def load_model(path):
    """Reads a model file that ``brelvik-trainer fit`` or an estimator's ``save``
    wrote, and returns a fitted BrelvikClassifier or BrelvikRegressor that
    predicts as ``brelvik-trainer predict`` does.

    A file that holds a network alone (``brelvik-trainer --save``,
    Network.save) is a regressor whose inputs and outputs are used as they are.
    Raises DataError naming the file and the line for a file that is not a model,
    and for a model edited or damaged since it was written (its digest differs);
    warns of a model file written before model files carried a digest.
    """
    model = _brelvik.load_model(os.fspath(path))
    if model.undigested:
        warnings.warn("%s: written before model files carried a digest, so it is read without the check that it "
                      "is as written" % os.fspath(path), stacklevel=2)
    kind = BrelvikClassifier if model.is_classifier else BrelvikRegressor
    estimator = kind(hidden_units=model.hidden, learning_rate=model.rate, epochs=model.epochs,
                     validation_fraction=model.validation, patience=model.patience, tolerance=model.tolerance,
                     variant=model.variant, random_state=model.seed)
    names = model.input_names
    estimator.n_features_in_ = len(names)
    if model.named and names != [str(column + 1) for column in range(len(names))]:
        estimator.feature_names_in_ = np.array(names, dtype=object)
    estimator.model_ = model
    estimator.n_iter_ = model.trained
    estimator.best_epoch_ = model.trained
    if model.is_classifier:
        classes = model.classes
        try:
            estimator.classes_ = np.array(sorted(int(name) for name in classes))
            if [str(c) for c in estimator.classes_] != sorted(classes, key=int):
                raise ValueError
        except ValueError:
            estimator.classes_ = np.array(sorted(classes))
    else:
        estimator._n_targets = len(model.target_names)
        estimator._one_target = estimator._n_targets == 1
    estimator._fitted_model()
    return estimator
