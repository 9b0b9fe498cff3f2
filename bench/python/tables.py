#!/usr/bin/python3
"""Public tables as they come: brelvik's estimators against a scikit-learn pipeline, both with defaults.

Each table is read as it was downloaded (text, dates, gaps, id columns), from
the files that Debian's python3-sklearn, python3-statsmodels and
r-cran-palmerpenguins ship; a table whose package is missing is skipped. Rows
without a target are dropped, then each table is split 75/25 (stratified for
classes) by several seeds. On the same training rows, in the same run:

- BrelvikClassifier() or BrelvikRegressor(), given the DataFrame as it is;
- the pipeline a data person writes: mean imputation and standard scaling of
  the number columns, one-hot encoding of the others (missing cells the most
  frequent value), then MLPClassifier() or MLPRegressor(); for numeric
  targets also LinearRegression() on the same columns.

Scores are held-out accuracy or r2; the time is the fit call alone. With
--trainer, the whole `brelvik-trainer fit` command is timed too, on the
training rows written as a CSV file (start, reading, training, saving).

    PYTHONPATH=build/bench/python python3 bench/python/tables.py [--splits 5] [--set tolerance=0.01]
        [--trainer build/bench/tools/brelvik-trainer]
"""

import argparse
import os
import platform
import statistics
import subprocess
import tempfile
import time
import warnings

import numpy as np
import pandas as pd
from sklearn import datasets
from sklearn.compose import ColumnTransformer
from sklearn.exceptions import ConvergenceWarning
from sklearn.impute import SimpleImputer
from sklearn.linear_model import LinearRegression
from sklearn.model_selection import train_test_split
from sklearn.neural_network import MLPClassifier, MLPRegressor
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import OneHotEncoder, StandardScaler

import brelvik
from machine import processor

STATSMODELS = "/usr/lib/python3/dist-packages/statsmodels/datasets"
PENGUINS = "/usr/lib/R/site-library/palmerpenguins/extdata"


def frame_of(loader):
    return lambda: loader(as_frame=True).frame


def csv(path, **options):
    return lambda: pd.read_csv(path, **options)


# name, read, target column, classes (else numbers)
TABLES = [
    ("iris", frame_of(datasets.load_iris), "target", True),
    ("wine", frame_of(datasets.load_wine), "target", True),
    ("breast cancer", frame_of(datasets.load_breast_cancer), "target", True),
    ("digits", frame_of(datasets.load_digits), "target", True),
    ("penguins", csv(PENGUINS + "/penguins.csv"), "species", True),
    ("penguins raw", csv(PENGUINS + "/penguins_raw.csv"), "Species", True),
    ("modechoice", csv(STATSMODELS + "/modechoice/modechoice.csv", sep=";"), "choice", True),
    ("anes96", csv(STATSMODELS + "/anes96/anes96.csv", sep="\t"), "'vote'", True),
    ("diabetes", frame_of(datasets.load_diabetes), "target", False),
    ("penguins mass", csv(PENGUINS + "/penguins.csv"), "body_mass_g", False),
    ("penguins raw mass", csv(PENGUINS + "/penguins_raw.csv"), "Body Mass (g)", False),
    ("grunfeld", csv(STATSMODELS + "/grunfeld/grunfeld.csv"), "invest", False),
    ("statecrime", csv(STATSMODELS + "/statecrime/statecrime.csv"), "violent", False),
    ("fertility", csv(STATSMODELS + "/fertility/fertility.csv"), "2011", False),
    ("fair", csv(STATSMODELS + "/fair/fair.csv"), "affairs", False),
]


def pipeline(X, last):
    numbers = [c for c in X.columns if pd.api.types.is_numeric_dtype(X[c])]
    others = [c for c in X.columns if c not in numbers]
    return make_pipeline(
        ColumnTransformer([
            ("numbers", make_pipeline(SimpleImputer(), StandardScaler()), numbers),
            ("others", make_pipeline(SimpleImputer(strategy="most_frequent"),
                                     OneHotEncoder(handle_unknown="ignore")), others),
        ]),
        last)


def timed(model, X, y):
    start = time.perf_counter()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        model.fit(X, y)
    return time.perf_counter() - start


def trainer_time(trainer, X, y, classes, folder):
    """The wall time of `brelvik-trainer fit` on these rows, written as a CSV file."""
    data = os.path.join(folder, "train.csv")
    X.assign(**{y.name: y}).to_csv(data, index=False)
    # pandas writes a header, which a row of years (fertility's) would not show.
    command = [trainer, "fit", data, "--header", "--target", y.name, "--classes" if classes else "--numeric",
               "--save", os.path.join(folder, "model")]
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def value(text):
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--splits", type=int, default=5, help="75/25 splits (seeds 0 ..)")
    parser.add_argument("--only", action="append", default=[], help="tables whose name holds this text")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                        help="a parameter of brelvik's estimators, to try other defaults")
    parser.add_argument("--trainer", help="brelvik-trainer, to time its fit command too")
    args = parser.parse_args()
    folder = tempfile.TemporaryDirectory()
    parameters = {name: value(text) for name, text in (item.split("=", 1) for item in args.set)}

    print("processor: %s (%s), python %s; brelvik parameters %s"
          % (processor(), platform.machine(), platform.python_version(), parameters or "defaults"))
    print("%-18s %5s %4s  %22s  %22s  %8s  %7s  %6s%s"
          % ("table", "rows", "cols", "brelvik score / fit s", "MLP score / fit s", "linear", "diff", "time",
             "  command" if args.trainer else ""))
    differences = {True: [], False: []}
    ratios = []
    command_ratios = []
    for name, read, target, classes in TABLES:
        if args.only and not any(part in name for part in args.only):
            continue
        try:
            table = read()
        except OSError:
            print("%-18s skipped: its package is not installed" % name)
            continue
        table = table[table[target].notna()]
        X, y = table.drop(columns=[target]), table[target]
        runs = []
        for seed in range(args.splits):
            X_train, X_test, y_train, y_test = train_test_split(
                X, y, test_size=0.25, random_state=seed, stratify=y if classes else None)
            if classes:
                ours = brelvik.BrelvikClassifier(random_state=seed, **parameters)
                theirs = pipeline(X, MLPClassifier(random_state=seed))
            else:
                ours = brelvik.BrelvikRegressor(random_state=seed, **parameters)
                theirs = pipeline(X, MLPRegressor(random_state=seed))
            our_time = timed(ours, X_train, y_train)
            their_time = timed(theirs, X_train, y_train)
            linear = np.nan
            if not classes:
                line = pipeline(X, LinearRegression())
                timed(line, X_train, y_train)
                linear = line.score(X_test, y_test)
            command = trainer_time(args.trainer, X_train, y_train, classes, folder.name) if args.trainer else np.nan
            runs.append((ours.score(X_test, y_test), our_time, theirs.score(X_test, y_test), their_time, linear,
                         command))
        ours, our_time, theirs, their_time, linear, command = (statistics.mean(column) for column in zip(*runs))
        baseline = theirs if classes else max(theirs, linear)
        differences[classes].append(ours - baseline)
        ratios.append(our_time / their_time)
        command_ratios.append(command / their_time)
        print("%-18s %5d %4d  %14.3f %7.3f  %14.3f %7.3f  %8s  %+7.3f  %6.3f%s"
              % (name, len(table), X.shape[1], ours, our_time, theirs, their_time,
                 "" if classes else "%.3f" % linear, ours - baseline, our_time / their_time,
                 "  %7.3f" % (command / their_time) if args.trainer else ""))
    for classes, words in ((True, "accuracy (points)"), (False, "r2 against the better of MLP and linear")):
        if differences[classes]:
            scale = 100 if classes else 1
            print("%s: mean difference %+.3f, worst %+.3f"
                  % (words, scale * statistics.mean(differences[classes]), scale * min(differences[classes])))
    if ratios:
        print("fit time, brelvik / pipeline: median %.3f, worst %.3f" % (statistics.median(ratios), max(ratios)))
    if args.trainer and command_ratios:
        print("the whole brelvik-trainer fit command / pipeline: median %.3f, worst %.3f"
              % (statistics.median(command_ratios), max(command_ratios)))


if __name__ == "__main__":
    main()
