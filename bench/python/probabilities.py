#!/usr/bin/python3
"""Probabilities: BrelvikClassifier() against MLPClassifier(), both with defaults, on the same splits.

Three tables, each split 75/25 stratified by seeds 0 ..; for each split both
are fitted on the same training rows in the same run and scored on the same
test rows: accuracy, log loss (sklearn.metrics.log_loss of predict_proba),
the mean largest probability, the share of test rows whose true class gets
a probability below 1e-3, and the fit time.

- digits: Debian's scikit-learn's (1,797 rows, 64 features, 10 classes);
  MLP after StandardScaler.
- messy: a made-up table as tables come (2,000 rows): an id, a shop as
  text with gaps, a date, numbers at their own scales with gaps and NA,
  and four classes of which a quarter are drawn at random; MLP after the
  pipeline a data person writes (imputation, scaling, one-hot).
- 200,000 rows: make_classification, 20 features, 5 classes, 10% of the
  labels flipped; MLP after StandardScaler (--large-splits splits).

    PYTHONPATH=build/bench/python python3 bench/python/probabilities.py [--splits 3] [--large-splits 1]
"""

import argparse
import platform
import statistics
import time
import warnings

import numpy as np
import pandas as pd
from sklearn.compose import ColumnTransformer
from sklearn.datasets import load_digits, make_classification
from sklearn.exceptions import ConvergenceWarning
from sklearn.impute import SimpleImputer
from sklearn.metrics import log_loss
from sklearn.model_selection import train_test_split
from sklearn.neural_network import MLPClassifier
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import OneHotEncoder, StandardScaler

import brelvik
from machine import processor


def messy_table(rows=2000, seed=0):
    rng = np.random.default_rng(seed)
    shop = rng.choice(["north", "south", "harbour", "market"], rows).astype(object)
    day = pd.Timestamp("2022-01-01") + pd.to_timedelta(rng.integers(0, 700, rows), unit="D")
    price = rng.uniform(2.0, 9.0, rows).round(2)
    weight = rng.normal(4000.0, 800.0, rows).round(0)
    stock = rng.integers(0, 60, rows).astype(float)
    season = np.sin(2 * np.pi * day.dayofyear / 365.25)
    score = (price - 5.5) / 2 + (weight - 4000) / 800 + 0.8 * (shop == "harbour") + season
    label = np.digitize(score + rng.normal(0, 0.6, rows), [-1.0, 0.0, 1.0])
    noisy = rng.random(rows) < 0.25
    label[noisy] = rng.integers(0, 4, noisy.sum())
    shop[rng.random(rows) < 0.05] = None
    price[rng.random(rows) < 0.08] = np.nan
    weight = pd.Series(weight).astype(object)
    weight[rng.random(rows) < 0.05] = "NA"
    X = pd.DataFrame({"id": np.arange(1, rows + 1), "shop": shop, "day": day, "price": price,
                      "weight": weight, "stock": stock})
    return X, pd.Series(np.array(["low", "fair", "good", "top"])[label], name="grade")


def messy_pipeline():
    numbers = ["price", "weight", "stock"]
    return make_pipeline(
        ColumnTransformer([
            ("numbers", make_pipeline(SimpleImputer(), StandardScaler()), numbers),
            ("shop", make_pipeline(SimpleImputer(strategy="most_frequent"), OneHotEncoder(handle_unknown="ignore")),
             ["shop"]),
        ]),
        MLPClassifier())


def prepared_for_mlp(X):
    """The messy table as MLP's pipeline takes it: "NA" text as NaN."""
    return X.assign(weight=pd.to_numeric(X["weight"], errors="coerce"))


def figures(model, X_test, y_test, took):
    proba = model.predict_proba(X_test)
    classes = list(model.classes_)
    true = proba[np.arange(len(y_test)), [classes.index(label) for label in np.asarray(y_test)]]
    return (model.score(X_test, y_test), log_loss(y_test, proba, labels=classes), proba.max(axis=1).mean(),
            float(np.mean(true < 1e-3)), took)


def fitted(model, X, y):
    start = time.perf_counter()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", ConvergenceWarning)
        model.fit(X, y)
    return model, time.perf_counter() - start


def run(name, X, y, splits, ours_for, theirs_for, prepare=lambda X: X):
    rows = []
    for seed in range(splits):
        X_train, X_test, y_train, y_test = train_test_split(X, y, test_size=0.25, stratify=y, random_state=seed)
        ours, our_time = fitted(ours_for(seed), X_train, y_train)
        theirs, their_time = fitted(theirs_for(seed), prepare(X_train), y_train)
        rows.append(figures(ours, X_test, y_test, our_time) + figures(theirs, prepare(X_test), y_test, their_time))
    mean = [statistics.mean(column) for column in zip(*rows)]
    for who, part in (("brelvik", mean[:5]), ("MLP", mean[5:])):
        print("%-14s %-8s %8.2f%% %9.4f %9.3f %9.2f%% %9.3f"
              % (name, who, 100 * part[0], part[1], part[2], 100 * part[3], part[4]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--splits", type=int, default=3)
    parser.add_argument("--large-splits", type=int, default=1)
    args = parser.parse_args()
    print("processor: %s (%s), python %s; means over the splits" % (processor(), platform.machine(),
                                                                     platform.python_version()))
    print("%-14s %-8s %9s %9s %9s %10s %9s" % ("table", "model", "accuracy", "log loss", "largest p", "true<1e-3",
                                               "fit s"))
    X, y = load_digits(return_X_y=True)
    run("digits", X, y, args.splits, lambda seed: brelvik.BrelvikClassifier(random_state=seed),
        lambda seed: make_pipeline(StandardScaler(), MLPClassifier(random_state=seed)))
    X, y = messy_table()
    run("messy", X, y, args.splits, lambda seed: brelvik.BrelvikClassifier(random_state=seed),
        lambda seed: messy_pipeline().set_params(mlpclassifier__random_state=seed), prepared_for_mlp)
    X, y = make_classification(n_samples=200000, n_features=20, n_informative=10, n_classes=5, flip_y=0.1,
                               random_state=0)
    run("200,000 rows", X, y, args.large_splits, lambda seed: brelvik.BrelvikClassifier(random_state=seed),
        lambda seed: make_pipeline(StandardScaler(), MLPClassifier(random_state=seed)))


if __name__ == "__main__":
    main()
