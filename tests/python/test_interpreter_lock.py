"""Training lets go of Python's interpreter lock: other threads run meanwhile,
and may use the model being trained.

A ticker thread notes the time over and over, sleeping between notes (which
lets go of the lock). While the main thread trains, the longest stretch
without a note shows whether the ticker could run: a call that held the lock
throughout would leave a stretch as long as itself.

The interpreter normally takes the lock from a thread running Python code
every few milliseconds, which would let the ticker in between two calls even
if each call held the lock. The tests lengthen that interval far beyond
their own length, so that the ticker runs only when the training thread lets
go of the lock by itself. A call known to hold the lock (sum over a range,
which runs in C without a break) shows that the ticker then stops.
"""

import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import numpy as np

import brelvik


class Ticker:
    """A thread noting the time until stopped; used as a context manager."""

    def __init__(self):
        self.ticks = []
        self._ticking = threading.Event()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            self.ticks.append(time.perf_counter())
            self._ticking.set()
            time.sleep(0.0001)

    def __enter__(self):
        self._thread.start()
        self._ticking.wait()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def longest_wait(self, start, end):
        """The longest stretch of start .. end without a tick."""
        times = [start] + [t for t in self.ticks if start < t < end] + [end]
        return max(later - earlier for earlier, later in zip(times, times[1:]))


def classification_data(rows):
    rng = np.random.RandomState(0)
    X = rng.uniform(size=(rows, 10))
    return X, (X[:, 0] + X[:, 1] > 1).astype(int)


def fit_classifier():
    X, y = classification_data(2000)
    classifier = brelvik.BrelvikClassifier(hidden_units=64, epochs=500, validation_fraction=0)
    return lambda: classifier.fit(X, y)


def fit_regressor():
    X, y = classification_data(2000)
    regressor = brelvik.BrelvikRegressor(hidden_units=64, epochs=100, validation_fraction=0,
                                         variant="extended")
    return lambda: regressor.fit(X, y.astype(float))


def resume_classifier():
    # The first partial_fit fits; the one timed resumes the model for an
    # epoch, long enough with many hidden units and long double arithmetic.
    # (partial_fit's checks of the data let go of the lock in NumPy, so a
    # loop of short ones would let the ticker in whatever the resume did.)
    X, y = classification_data(6000)
    classifier = brelvik.BrelvikClassifier(hidden_units=2048, variant="extended")
    classifier.partial_fit(X, y, classes=[0, 1])
    return lambda: classifier.partial_fit(X, y)


def train_network():
    # Many steps of one network: between them the loop holds the lock, and
    # only the steps can let the ticker in.
    net = brelvik.Network(1000, 1000, 1000, 0.1, random_state=0)
    rng = np.random.RandomState(0)
    x, t = rng.uniform(size=1000), rng.uniform(size=1000)

    def steps():
        for _ in range(500):
            net.train(x, t)
    return steps


def sum_range():
    return lambda: sum(range(10 ** 7))


class InterpreterLock(unittest.TestCase):
    def setUp(self):
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1000.0)
        self.addCleanup(sys.setswitchinterval, interval)

    def longest_wait(self, make_call):
        """Runs the call made by make_call with the ticker running; returns the
        ticker's longest wait during the call and the call's length (s)."""
        call = make_call()
        with Ticker() as ticker:
            start = time.perf_counter()
            call()
            end = time.perf_counter()
        return ticker.longest_wait(start, end), end - start

    def test_training_lets_other_threads_run(self):
        # On a busy machine the ticker waits for a processor now and then,
        # for some milliseconds, not for half of a call of half a second.
        for make_call in (fit_classifier, fit_regressor, resume_classifier, train_network):
            with self.subTest(make_call.__name__):
                wait, length = self.longest_wait(make_call)
                self.assertLess(wait, length / 2, "%s took %.3f s, the other thread waited %.3f s at once"
                                % (make_call.__name__, length, wait))

    def test_a_call_holding_the_lock_stops_other_threads(self):
        wait, length = self.longest_wait(sum_range)
        self.assertGreater(wait, length / 2, "sum took %.3f s, the other thread waited %.3f s at most"
                           % (length, wait))


# A model resumed in the main thread; when the epoch ends the observer (which
# the binding calls holding the model and the interpreter lock) has another
# thread use the model, and lets go of the interpreter lock for a moment. The
# other thread must wait for the model without holding the interpreter lock,
# or neither thread can go on.
USE_WHILE_AN_EPOCH_ENDS = """
import sys
import threading
import numpy as np
from brelvik import _brelvik

rng = np.random.RandomState(0)
X = rng.uniform(size=(200, 2))
columns = [X[:, 0].copy(), X[:, 1].copy(), (X[:, 0] > 0.5).astype(float)]
names = ["1", "2", "3"]
model = _brelvik.fit(columns, names, False, 1, True, hidden=4, rate=0.5, epochs=1, seed=1,
                     variant="double", validation=0.0, patience=20, tolerance=1e-4)
path = sys.argv[1]
answers = []
users = []

def observe(*report):
    user = threading.Thread(target=lambda: answers.append(%s))
    user.start()
    users.append(user)
    user.join(0.5)
    return True

model.resume(columns, names, False, 1, observe)
users[0].join()
print(len(answers), model.trained)
"""


class ModelInTwoThreads(unittest.TestCase):
    def test_the_model_is_used_while_an_epoch_ends(self):
        for use in ("model.text()", "model.save(path)", "model.network_fingerprint()"):
            with self.subTest(use), tempfile.TemporaryDirectory() as directory:
                try:
                    result = subprocess.run([sys.executable, "-c", USE_WHILE_AN_EPOCH_ENDS % use,
                                             os.path.join(directory, "model")],
                                            capture_output=True, text=True, timeout=30)
                except subprocess.TimeoutExpired:
                    result = None
                self.assertIsNotNone(result, "%s in another thread while the model trained: neither went on" % use)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "1 2\n")


if __name__ == "__main__":
    unittest.main()
