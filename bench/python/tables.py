#!/usr/bin/python3
"""Public tables as they come: brelvik's estimators against a scikit-learn pipeline, both with defaults.

Each table is read as it was downloaded (text, dates, gaps, id columns), from
the files that Debian's python3-sklearn, python3-statsmodels and
r-cran-palmerpenguins ship (the fifteen tables the defaults were chosen on),
and from R data sets written by bench/python/r_tables.R with write.csv (the
tables they are checked on: r-base-core, r-cran-mass, r-cran-ggplot2,
r-cran-cardata, r-cran-aer; `scripts/install-deps bench-tables`); a table
whose package is missing is skipped. Rows without a target are dropped, then
each table is split 75/25 (stratified for classes) by several seeds. On the
same training rows, in the same run:

- BrelvikClassifier() or BrelvikRegressor(), given the DataFrame as it is;
- the pipeline a data person writes: mean imputation and standard scaling of
  the number columns, one-hot encoding of the others (missing cells the most
  frequent value; text columns of mostly distinct values, ids and dates as R
  writes them, left out, as is R's row-name column), then MLPClassifier() or
  MLPRegressor(); on the same columns a linear model (LogisticRegression() or
  Ridge()) and HistGradientBoostingClassifier() or ...Regressor().

Scores are held-out accuracy or r2; the time is the fit call alone, and the
ratio is brelvik's over the MLP pipeline's. The aims, each table, defaults
only: accuracy at least the MLP pipeline's minus 1 point, r2 at least the
better of the MLP's and the linear model's minus 0.03, fit at most a tenth
of the MLP pipeline's time. With --trainer, the whole `brelvik-trainer fit`
command is timed too, on the training rows written as a CSV file (start,
reading, training, saving).

    PYTHONPATH=build/bench/python python3 bench/python/tables.py [--splits 5] [--set tolerance=0.01]
        [--trainer build/bench/tools/brelvik-trainer] [--only NAME] [--chosen | --checked]
"""

import argparse
import os
import pickle
import platform
import shutil
import statistics
import subprocess
import tempfile
import time
import warnings

import numpy as np
import pandas as pd
from sklearn import datasets
from sklearn.compose import ColumnTransformer
from sklearn.ensemble import HistGradientBoostingClassifier, HistGradientBoostingRegressor
from sklearn.exceptions import ConvergenceWarning
from sklearn.impute import SimpleImputer
from sklearn.linear_model import LogisticRegression, Ridge
from sklearn.model_selection import train_test_split
from sklearn.neural_network import MLPClassifier, MLPRegressor
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import OneHotEncoder, StandardScaler

import brelvik
from machine import processor

STATSMODELS = "/usr/lib/python3/dist-packages/statsmodels/datasets"
PENGUINS = "/usr/lib/R/site-library/palmerpenguins/extdata"
R_TABLES = tempfile.TemporaryDirectory()


def frame_of(loader):
    return lambda: loader(as_frame=True).frame


def csv(path, **options):
    return lambda: pd.read_csv(path, **options)


def r_table(name):
    """An R data set as write.csv writes it (bench/python/r_tables.R), written once."""
    def read():
        path = os.path.join(R_TABLES.name, name + ".csv")
        if not os.listdir(R_TABLES.name) and shutil.which("Rscript"):
            script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "r_tables.R")
            subprocess.run(["Rscript", script, R_TABLES.name], check=True, stderr=subprocess.DEVNULL)
        return pd.read_csv(path)
    return read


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
CHOSEN = len(TABLES)
# Checked on, not chosen on.
TABLES += [
    ("chile", r_table("Chile"), "vote", True),
    ("rossi", r_table("Rossi"), "arrest", True),
    ("mpg class", r_table("mpg"), "class", True),
    ("mplsstops", r_table("MplsStops"), "race", True),
    ("airquality", r_table("airquality"), "Ozone", False),
    ("mtcars", r_table("mtcars"), "mpg", False),
    ("boston", r_table("Boston"), "medv", False),
    ("mpg hwy", r_table("mpg"), "hwy", False),
    ("salaries", r_table("Salaries"), "salary", False),
    ("nlschools", r_table("nlschools"), "lang", False),
    ("doctorvisits", r_table("DoctorVisits"), "visits", False),
    ("nmes1988", r_table("NMES1988"), "visits", False),
    ("cps1988", r_table("CPS1988"), "wage", False),
    ("diamonds", r_table("diamonds"), "price", False),
]
# Tables of more than this many rows are split fewer times (--big-splits).
BIG = 20000


def pipeline(X, last):
    """The columns a data person keeps: R's row names and text columns of mostly
    distinct values (ids, names, dates as text) left out."""
    numbers = [c for c in X.columns if pd.api.types.is_numeric_dtype(X[c]) and c != "Unnamed: 0"]
    others = [c for c in X.columns
              if c not in numbers and c != "Unnamed: 0" and X[c].nunique() * 2 <= len(X)]
    return make_pipeline(
        ColumnTransformer([
            ("numbers", make_pipeline(SimpleImputer(), StandardScaler()), numbers),
            ("others", make_pipeline(SimpleImputer(strategy="most_frequent"),
                                     OneHotEncoder(handle_unknown="ignore")), others),
        ], sparse_threshold=0),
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


def one_split(name, X, y, classes, seed, parameters, trainer, folder, cache):
    """The scores and fit times of one 75/25 split; scikit-learn's from `cache`
    where it has them (--cache), as they do not change with brelvik's."""
    X_train, X_test, y_train, y_test = train_test_split(
        X, y, test_size=0.25, random_state=seed, stratify=y if classes else None)
    if classes:
        ours = brelvik.BrelvikClassifier(random_state=seed, **parameters)
        models = [MLPClassifier(random_state=seed), LogisticRegression(), HistGradientBoostingClassifier()]
    else:
        ours = brelvik.BrelvikRegressor(random_state=seed, **parameters)
        models = [MLPRegressor(random_state=seed), Ridge(), HistGradientBoostingRegressor()]
    our_time = timed(ours, X_train, y_train)
    run = {"brelvik": ours.score(X_test, y_test), "brelvik time": our_time,
           "epochs": ours.n_iter_, "kept": ours.best_epoch_, "rate": ours.model_.rate,
           "inputs": ours.model_.input_count}
    for label, model in zip(("MLP", "linear", "HGB"), models):
        key = (name, seed, label)
        if key not in cache:
            theirs = pipeline(X, model)
            cache[key] = (timed(theirs, X_train, y_train), theirs.score(X_test, y_test))
        run[label + " time"], run[label] = cache[key]
    run["command"] = trainer_time(trainer, X_train, y_train, classes, folder) if trainer else np.nan
    return run


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--splits", type=int, default=5, help="75/25 splits (seeds 0 ..)")
    parser.add_argument("--big-splits", type=int, default=3, help="splits of tables over %d rows" % BIG)
    parser.add_argument("--only", action="append", default=[], help="tables whose name holds this text")
    parser.add_argument("--skip", action="append", default=[], help="not the tables whose name holds this text")
    which = parser.add_mutually_exclusive_group()
    which.add_argument("--chosen", action="store_true", help="only the tables the defaults were chosen on")
    which.add_argument("--checked", action="store_true", help="only the tables they are checked on")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                        help="a parameter of brelvik's estimators, to try other defaults")
    parser.add_argument("--trainer", help="brelvik-trainer, to time its fit command too")
    parser.add_argument("--cache", help="a file keeping scikit-learn's scores and times from run to run, "
                        "to try brelvik's parameters quickly (its times then come from another run)")
    args = parser.parse_args()
    cache = {}
    if args.cache and os.path.exists(args.cache):
        with open(args.cache, "rb") as kept:
            cache = pickle.load(kept)
    folder = tempfile.TemporaryDirectory()
    parameters = {name: value(text) for name, text in (item.split("=", 1) for item in args.set)}

    print("processor: %s (%s), python %s; brelvik parameters %s"
          % (processor(), platform.machine(), platform.python_version(), parameters or "defaults"))
    print("%-18s %6s %4s %6s %6s %6s %6s %6s %7s %6s %4s %6s %3s%s"
          % ("table", "rows", "in", "rate", "kept", "brelvik", "MLP", "linear", "HGB", "diff", "time", "aims",
             "", "  command" if args.trainer else ""))
    differences = {True: [], False: []}
    ratios = []
    command_ratios = []
    missed = []
    for number, (name, read, target, classes) in enumerate(TABLES):
        if (args.only and not any(part in name for part in args.only)) or any(part in name for part in args.skip) or (
                args.chosen and number >= CHOSEN) or (args.checked and number < CHOSEN):
            continue
        try:
            table = read()
        except OSError:
            print("%-18s skipped: its package is not installed" % name)
            continue
        table = table[table[target].notna()]
        X, y = table.drop(columns=[target]), table[target]
        splits = args.big_splits if len(table) > BIG else args.splits
        runs = [one_split(name, X, y, classes, seed, parameters, args.trainer, folder.name, cache)
                for seed in range(splits)]
        if args.cache:
            with open(args.cache, "wb") as kept:
                pickle.dump(cache, kept)
        mean = {key: statistics.mean(run[key] for run in runs) for key in runs[0]}
        baseline = mean["MLP"] if classes else max(mean["MLP"], mean["linear"])
        difference = mean["brelvik"] - baseline
        ratio = mean["brelvik time"] / mean["MLP time"]
        differences[classes].append(difference)
        ratios.append(ratio)
        command_ratios.append(mean["command"] / mean["MLP time"])
        met = (difference >= (-0.01 if classes else -0.03)) and ratio <= 0.1
        if not met:
            missed.append(name)
        print("%-18s %6d %4d %6.3f %6.1f %6.3f %6.3f %6.3f %7.3f %+6.3f %6.3f %4s%s"
              % (name, len(table), mean["inputs"], mean["rate"], mean["kept"], mean["brelvik"], mean["MLP"],
                 mean["linear"], mean["HGB"], difference, ratio, "met" if met else "MISS",
                 "  %7.3f" % (mean["command"] / mean["MLP time"]) if args.trainer else ""), flush=True)
    for classes, words in ((True, "accuracy against the MLP pipeline (points)"),
                           (False, "r2 against the better of MLP and linear")):
        if differences[classes]:
            scale = 100 if classes else 1
            print("%s: mean difference %+.3f, worst %+.3f"
                  % (words, scale * statistics.mean(differences[classes]), scale * min(differences[classes])))
    if ratios:
        print("fit time, brelvik / MLP pipeline: median %.3f, worst %.3f" % (statistics.median(ratios), max(ratios)))
    if args.trainer and command_ratios:
        print("the whole brelvik-trainer fit command / pipeline: median %.3f, worst %.3f"
              % (statistics.median(command_ratios), max(command_ratios)))
    print("aims missed: %s" % (", ".join(missed) or "none"))


if __name__ == "__main__":
    main()
