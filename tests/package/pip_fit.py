"""Fits small models with the brelvik that this python3 imports and prints, a
line each: where the package is, its version twice (the installed
distribution's and the module's), and each fit's fingerprint."""

import importlib.metadata
import warnings

import numpy as np
from sklearn.datasets import load_iris
from sklearn.exceptions import ConvergenceWarning

import brelvik

# The fits are short on purpose, and their warnings would land among the lines
# compared (the caller reads standard error with standard output).
warnings.simplefilter("ignore", ConvergenceWarning)

print(brelvik.__file__)
try:
    installed = importlib.metadata.version("brelvik")
except importlib.metadata.PackageNotFoundError:
    installed = "not installed"
print("version", installed, brelvik.__version__)
X, y = load_iris(return_X_y=True)
for variant in ("double", "extended"):
    model = brelvik.BrelvikClassifier(epochs=30, variant=variant).fit(X, y)
    print("classifier", variant, model.fingerprint(), "accuracy %.3f" % model.score(X, y))
regressor = brelvik.BrelvikRegressor(epochs=30).fit(X[:, :3], X[:, 3])
print("regressor", regressor.fingerprint(), "r2 %.3f" % regressor.score(X[:, :3], X[:, 3]))
