#!/usr/bin/python3
"""pandas' dtypes: the time of fit and predict on a frame of each, against the same frame as float64.

A frame of --rows rows and --columns columns of numbers, a tenth of the
cells missing (so that every dtype's network has the same inputs but
boolean's, whose categories take one more), held in turn as float64, Int64, Float64,
boolean (the numbers' signs), string (the numbers as text, as a frame read
with dtype=str holds them) and object (the numbers as Python floats and
text). For each: the time to hand the columns to the fitting library
(_columns), a fit of one epoch with no rows held out, and predict on the
same rows; the least of --repeat runs, and each as a multiple of float64's.

    PYTHONPATH=build/bench/python python3 bench/python/dtypes.py [--rows 200000] [--columns 20] [--repeat 3]
"""

import argparse
import platform
import time

import numpy as np
import pandas as pd

import brelvik
from machine import processor


def frames(rows, columns):
    rng = np.random.default_rng(0)
    values = rng.normal(0.0, 1.0, (rows, columns)).round(3)
    names = ["x%d" % (k + 1) for k in range(columns)]
    gaps = rng.random((rows, columns)) < 0.1
    plain = pd.DataFrame(values, columns=names).mask(gaps)
    whole = pd.DataFrame((values * 100).round(), columns=names).astype("Int64").mask(gaps)
    text = plain.astype(str).mask(gaps).astype("string")
    mixed = plain.astype(object)
    mixed.iloc[::2] = text.iloc[::2].astype(object)
    yield "float64", plain
    yield "Int64", whole
    yield "Float64", plain.astype("Float64")
    yield "boolean", (plain > 0).astype("boolean").mask(gaps)
    yield "string", text
    yield "object", mixed


def least(repeat, run):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = run()
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=200000)
    parser.add_argument("--columns", type=int, default=20)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    print("processor: %s (%s), python %s, pandas %s; %d rows x %d columns"
          % (processor(), platform.machine(), platform.python_version(), pd.__version__, args.rows, args.columns))
    print("%-8s %10s %8s %10s %8s %10s %8s" % ("dtype", "columns s", "x", "fit s", "x", "predict s", "x"))
    y = np.arange(args.rows) % 3
    base = None
    for name, X in frames(args.rows, args.columns):
        model = brelvik.BrelvikClassifier(epochs=1, validation_fraction=0.0)
        columns, _ = least(args.repeat, lambda: model._columns(X, reset=True))
        fit, _ = least(args.repeat, lambda: model.fit(X, y))
        predict, _ = least(args.repeat, lambda: model.predict(X))
        if base is None:
            base = (columns, fit, predict)
        print("%-8s %10.3f %8.1f %10.3f %8.1f %10.3f %8.1f"
              % (name, columns, columns / base[0], fit, fit / base[1], predict, predict / base[2]))


if __name__ == "__main__":
    main()
