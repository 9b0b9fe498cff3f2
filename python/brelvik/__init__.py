"""Brelvik: a three-layer back-propagation network whose training gives the
same model bit for bit on every run and, with the double variant, on every
processor.

- Network: the C++ class TBrelvik itself (train, propagate, the ten arrays,
  save, fingerprint); load_network reads a saved network.
- BrelvikClassifier, BrelvikRegressor: scikit-learn estimators that train
  as ``brelvik-trainer fit`` does; load_model reads the trainer's model file.
- Error and its subclasses IntegerOverflow, RangeError, OutOfMemory,
  FloatOverflow, LoadError and DataError: the library's errors, with the
  English detail as the message and the German message as ``german``.
"""

from ._brelvik import (DataError, Error, FloatOverflow, IntegerOverflow, LoadError, OutOfMemory, RangeError,
                       __version__)
from ._estimators import BrelvikClassifier, BrelvikRegressor, load_model
from ._network import Network, load_network

__all__ = [
    "BrelvikClassifier", "BrelvikRegressor", "DataError", "Error", "FloatOverflow", "IntegerOverflow", "LoadError",
    "Network", "OutOfMemory", "RangeError", "load_model", "load_network", "__version__",
]
