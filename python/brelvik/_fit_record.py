"""What a fit leaves on an estimator beside its model, under the names that
scikit-learn's MLPClassifier and MLPRegressor give it: each epoch's figures
(loss_curve_, validation_scores_, and validation_loss_curve_, the held-out
error that early stopping watches), the epoch kept, the network's weights
as coefs_ and intercepts_, and the warnings of a fit that ran out of epochs
or was stopped with Ctrl+C.

The figures are the fitting library's own, from each epoch's report, and
are kept on the estimator (so that pickling keeps them) rather than in the
model file, which holds none of them. The loss is the mean squared error of
an output unit, the error the network learns by: for classes the units learn
1 for the row's class and 0 for the others. The training loss is the one met
while training, each row's before its own step, as MLP's loss curve
averages the losses of its batches before each batch's step.
"""

import warnings

import numpy as np
from sklearn.exceptions import ConvergenceWarning
from sklearn.utils.validation import check_is_fitted


def take_record(estimator, record, score, fresh):
    """Sets the estimator's curves and kept epoch from the record of the
    epochs just trained (fresh: by fit, else a resumption by partial_fit,
    whose epochs are added to the curves). `score` names the record's
    held-out score: "validation_accuracy" or "validation_r2"."""
    held_out = not np.isnan(record["validation_error"][0])
    if fresh or not hasattr(estimator, "loss_curve_"):
        # A model read from a file has no curves: they start with its resumption.
        estimator.loss_curve_ = []
        estimator.validation_loss_curve_ = [] if held_out else None
        estimator.validation_scores_ = [] if held_out else None
        estimator.best_loss_ = None
        estimator.best_validation_score_ = None
        estimator.n_iter_ = 0
    estimator.loss_curve_ += record["training_error"].tolist()
    estimator.n_iter_ += len(record["epoch"])
    estimator.best_epoch_ = estimator.model_.trained
    if not held_out:
        # The last epoch's network is kept; the lowest loss is MLP's best_loss_.
        estimator.best_loss_ = min(estimator.loss_curve_)
        return
    estimator.validation_loss_curve_ += record["validation_error"].tolist()
    estimator.validation_scores_ += record[score].tolist()
    kept = np.flatnonzero(record["best"])
    if kept.size:  # else a resumption met no lower held-out error: the kept network stays
        estimator.best_loss_ = float(record["validation_error"][kept[-1]])
        estimator.best_validation_score_ = float(record[score][kept[-1]])


def warn_unfinished(estimator, record, epochs, patience, tolerance):
    """Warns when Ctrl+C stopped the training, and (for a fit, `epochs` given)
    when the epochs ran out before early stopping ended the fit: while the
    held-out error had fallen by more than the tolerance within the last
    `patience` epochs. A fit without held-out rows has no stopping rule and
    runs its epochs by design: no warning."""
    last = int(record["epoch"][-1])
    if record["interrupted"]:
        warnings.warn("training interrupted (Ctrl+C) after epoch %d: the estimator keeps the network of epoch %d"
                      % (last, estimator.best_epoch_), UserWarning, stacklevel=4)
        return
    if epochs is None or np.isnan(record["validation_error"][0]):
        return
    since = estimator.model_.since_progress
    if since < patience:
        warnings.warn(ConvergenceWarning(
            "all %d epochs ran before early stopping ended the fit: the held-out error last fell by more than "
            "tolerance=%g in epoch %d, fewer than patience=%d epochs before the end. The network of epoch %d "
            "(the lowest held-out error) is kept; more epochs may lower the error further."
            % (epochs, tolerance, last - since, patience, estimator.best_epoch_)), stacklevel=4)


def _read_only(array):
    array = np.ascontiguousarray(array)
    array.flags.writeable = False
    return array


class NetworkAttributes:
    """coefs_, intercepts_ and the network's shape, read from the fitted model."""

    @property
    def coefs_(self):
        """The weights, read-only: coefs_[0] of shape (n_inputs, n_hidden), the
        network's inputs (network_inputs) as the rows; coefs_[1] of shape
        (n_hidden, n_outputs), the output units in the order of classes_ (or
        of the targets)."""
        check_is_fitted(self)
        weights = self.model_.weights()
        return [weights[0], _read_only(weights[1][:, self._output_order()])]

    @property
    def intercepts_(self):
        """The biases, read-only: intercepts_[0] of shape (n_hidden,),
        intercepts_[1] of shape (n_outputs,). Each is the unit's threshold
        negated: the network subtracts its thresholds where MLP adds its
        biases, so that each layer is logistic(previous @ coefs_[i] +
        intercepts_[i]) as in MLP."""
        check_is_fitted(self)
        weights = self.model_.weights()
        return [_read_only(-weights[2]), _read_only(-weights[3][self._output_order()])]

    @property
    def n_layers_(self):
        """3: the inputs, the hidden layer and the outputs."""
        check_is_fitted(self)
        return 3

    @property
    def n_outputs_(self):
        """The output units: one per class (two for two classes) or target."""
        check_is_fitted(self)
        return int(self.model_.weights()[3].shape[0])

    @property
    def out_activation_(self):
        """"logistic": every unit is, the output units too (a regressor's
        predictions are the outputs brought from [0.1, 0.9] to the target's
        range)."""
        check_is_fitted(self)
        return "logistic"

    @property
    def loss_(self):
        """The last epoch's training loss (loss_curve_[-1])."""
        check_is_fitted(self)
        return self.loss_curve_[-1]
