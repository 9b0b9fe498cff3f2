#!/usr/bin/python3
"""A wide one-hot table: BrelvikClassifier() and the trainer's fit against a scikit-learn pipeline.

The table is made from a categorical frame: ten text columns whose values
come to 183 one-hot inputs (87, 30, 20, 12, 10, 8, 6, 4, 3 and 3 values,
like a table of places, kinds and flags), three classes drawn from a few of
them with noise. On the same training rows (75%), in the same run, the fit
call of BrelvikClassifier() (defaults), the whole `brelvik-trainer fit`
command on the rows written as a CSV file, and
make_pipeline(OneHotEncoder(handle_unknown="ignore"), StandardScaler(with_mean=False),
MLPClassifier()) are timed; the held-out accuracy of each is printed beside.

    PYTHONPATH=build/bench/python python3 bench/python/one_hot.py [--rows 40000] [--repeat 3]
        [--trainer build/bench/tools/brelvik-trainer]
"""

import argparse
import os
import platform
import subprocess
import tempfile
import time
import warnings

import numpy as np
import pandas as pd
from sklearn.exceptions import ConvergenceWarning
from sklearn.model_selection import train_test_split
from sklearn.neural_network import MLPClassifier
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import OneHotEncoder, StandardScaler

import brelvik
from machine import processor

LEVELS = [87, 30, 20, 12, 10, 8, 6, 4, 3, 3]


def made_frame(rows, seed):
    """The categorical frame and its class column."""
    rng = np.random.default_rng(seed)
    columns = {}
    codes = []
    for number, levels in enumerate(LEVELS):
        # Skewed shares, as places and kinds have.
        shares = 1.0 / np.arange(1, levels + 1)
        code = rng.choice(levels, size=rows, p=shares / shares.sum())
        codes.append(code)
        columns["c%d" % number] = np.array(["v%d_%d" % (number, v) for v in range(levels)])[code]
    effects = [rng.normal(size=(levels, 3)) for levels in LEVELS[:4]]
    score = sum(effect[code] for effect, code in zip(effects, codes[:4])) + rng.normal(scale=1.5, size=(rows, 3))
    target = pd.Series(np.array(["a", "b", "c"])[score.argmax(axis=1)], name="class")
    return pd.DataFrame(columns), target


def timed(fit):
    start = time.perf_counter()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        fit()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=40000)
    parser.add_argument("--repeat", type=int, default=3, help="fits of each, the least time kept")
    parser.add_argument("--trainer", help="brelvik-trainer, to time its fit command too")
    args = parser.parse_args()
    X, y = made_frame(args.rows, 1)
    X_train, X_test, y_train, y_test = train_test_split(X, y, test_size=0.25, random_state=0, stratify=y)
    print("processor: %s (%s), python %s; %d training rows, %d one-hot inputs"
          % (processor(), platform.machine(), platform.python_version(), len(X_train), sum(LEVELS)))
    ours = brelvik.BrelvikClassifier(random_state=0)
    our_time = min(timed(lambda: ours.fit(X_train, y_train)) for _ in range(args.repeat))
    print("BrelvikClassifier: %.3f s, accuracy %.4f, %d inputs, %d epochs"
          % (our_time, ours.score(X_test, y_test), ours.model_.input_count, ours.n_iter_), flush=True)
    command_time = float("nan")
    if args.trainer:
        folder = tempfile.TemporaryDirectory()
        data = os.path.join(folder.name, "train.csv")
        X_train.assign(**{"class": y_train}).to_csv(data, index=False)
        command = [args.trainer, "fit", data, "--header", "--target", "class", "--save", os.path.join(folder.name, "model")]
        command_time = min(timed(lambda: subprocess.run(command, check=True, stdout=subprocess.DEVNULL))
                           for _ in range(args.repeat))
        print("brelvik-trainer fit: %.3f s" % command_time, flush=True)
    theirs = make_pipeline(OneHotEncoder(handle_unknown="ignore"), StandardScaler(with_mean=False),
                           MLPClassifier(random_state=0))
    their_time = min(timed(lambda: theirs.fit(X_train, y_train)) for _ in range(args.repeat))
    print("pipeline: %.3f s, accuracy %.4f" % (their_time, theirs.score(X_test, y_test)))
    print("fit time / pipeline's: BrelvikClassifier %.4f, brelvik-trainer fit %.4f"
          % (our_time / their_time, command_time / their_time))


if __name__ == "__main__":
    main()
