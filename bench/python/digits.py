#!/usr/bin/python3
"""Digits: BrelvikClassifier() against make_pipeline(StandardScaler(), MLPClassifier()), both with defaults.

The digits table that Debian's scikit-learn ships (1,797 rows, 64 features,
10 classes), split 75/25 stratified by several seeds; for each split both are
fitted on the same training rows, in the same run, and scored on the same
test rows. The time is the fit call alone, the least of --repeat fits.

    PYTHONPATH=build/bench/python python3 bench/python/digits.py [--splits 5] [--repeat 1]
"""

import argparse
import platform
import statistics
import time
import warnings

from sklearn.datasets import load_digits
from sklearn.exceptions import ConvergenceWarning
from sklearn.model_selection import train_test_split
from sklearn.neural_network import MLPClassifier
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import StandardScaler

import brelvik
from machine import processor


def timed_fit(make, X, y, repeat):
    best, model = None, None
    for _ in range(repeat):
        model = make()
        start = time.perf_counter()
        model.fit(X, y)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return model, best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--splits", type=int, default=5, help="stratified 75/25 splits (seeds 0 ..)")
    parser.add_argument("--repeat", type=int, default=1, help="fits per model and split; the least time counts")
    args = parser.parse_args()

    X, y = load_digits(return_X_y=True)
    print("processor: %s (%s), python %s, scikit-learn MLPClassifier with its defaults"
          % (processor(), platform.machine(), platform.python_version()))
    print("digits: %d rows, %d features, %d classes; %d stratified 75/25 splits"
          % (X.shape[0], X.shape[1], len(set(y)), args.splits))
    print("%5s  %29s  %29s  %7s" % ("split", "brelvik acc / fit s / epochs", "sklearn acc / fit s / epochs",
                                      "speed"))
    rows = []
    for seed in range(args.splits):
        X_train, X_test, y_train, y_test = train_test_split(X, y, test_size=0.25, stratify=y, random_state=seed)
        ours, our_time = timed_fit(brelvik.BrelvikClassifier, X_train, y_train, args.repeat)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ConvergenceWarning)
            theirs, their_time = timed_fit(
                lambda: make_pipeline(StandardScaler(), MLPClassifier(random_state=seed)), X_train, y_train,
                args.repeat)
        row = (ours.score(X_test, y_test), our_time, ours.n_iter_, theirs.score(X_test, y_test), their_time,
               theirs[-1].n_iter_)
        rows.append(row)
        print("%5d  %13.2f%% %7.3f %6d  %13.2f%% %7.3f %6d  %6.1fx"
              % (seed, 100 * row[0], row[1], row[2], 100 * row[3], row[4], row[5], row[4] / row[1]))
    mean = [statistics.mean(column) for column in zip(*rows)]
    print("%5s  %13.2f%% %7.3f %6.0f  %13.2f%% %7.3f %6.0f  %6.1fx"
          % ("mean", 100 * mean[0], mean[1], mean[2], 100 * mean[3], mean[4], mean[5], mean[4] / mean[1]))
    print("accuracy difference (brelvik - sklearn): %+.2f points; brelvik's fit takes %.3f of sklearn's time"
          % (100 * (mean[0] - mean[3]), mean[1] / mean[4]))


if __name__ == "__main__":
    main()
