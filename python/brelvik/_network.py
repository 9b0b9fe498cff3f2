"""brelvik.Network: the class TBrelvik (or TBrelvikDouble) itself."""

import numbers
import operator
import os
import re

from . import _brelvik


def _snake(name):
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


class Network:
    """A three-layer back-propagation network: the C++ class TBrelvik.

    Network(inputs, hidden, outputs, rate, variant="double", random_state=None)

    ``variant`` "double" is TBrelvikDouble (double intermediates, the same bits
    on every IEEE-754 processor), "extended" is TBrelvik (long double
    intermediates). The thresholds and weights are drawn as u - 0.5 from the
    random source: with ``random_state`` None the process-wide source that the
    C++ constructor uses by default, with a whole number 0 .. 2**32 - 1 a
    source of its own in that state, so that Network(..., random_state=s)
    equals TBrelvikDouble(..., RandomSource(s)) in C++ bit for bit.

    The ten arrays are read-only NumPy copies: ``inputs``, ``hidden``,
    ``outputs``, ``hidden_thresholds``, ``output_thresholds``,
    ``input_hidden_weights`` (inputs x hidden, the sending unit as the row),
    ``hidden_output_weights`` (hidden x outputs), ``targets``,
    ``hidden_deltas`` and ``output_deltas``.

    Errors are brelvik.Error subclasses: RangeError for a size, a value or
    a vector length out of range, FloatOverflow, IntegerOverflow, OutOfMemory
    and LoadError. Their message is the English detail; ``error.german`` is
    the library's German message.

    Training lets go of Python's interpreter lock, so networks in several
    threads train at once; calls on one network from several threads take
    turns.

    >>> import brelvik
    >>> net = brelvik.Network(2, 3, 1, 0.5, random_state=0)
    >>> error = net.train([1.0, 0.0], [1.0])   # one step; the squared error before it
    >>> net.propagate([1.0, 0.0]).shape
    (1,)
    """

    def __init__(self, inputs, hidden, outputs, rate, variant="double", random_state=None):
        if random_state is not None and (isinstance(random_state, bool)
                                         or not isinstance(random_state, numbers.Integral)):
            raise TypeError("random_state must be None or a whole number, got %r" % (random_state,))
        self._net = _brelvik.Network(operator.index(inputs), operator.index(hidden), operator.index(outputs),
                                     float(rate), variant, None if random_state is None else int(random_state))

    @classmethod
    def _wrap(cls, net):
        network = cls.__new__(cls)
        network._net = net
        return network

    def train(self, x, t):
        """Does one step of on-line gradient descent on inputs x and targets t.

        Returns the pattern's squared error before the step, as Train does.
        Raises RangeError (changing nothing) for vectors of the wrong length or
        values that are not finite.
        """
        return self._net.train(x, t)

    def propagate(self, x):
        """Sets the inputs to x, runs the forward pass and returns the outputs (a copy)."""
        return self._net.propagate(x)

    def save(self, path):
        """Writes the network to ``path`` in the library's text format, whole or not at all.

        Raises OSError when the file cannot be written.
        """
        self._net.save(os.fspath(path))

    def fingerprint(self):
        """A 64-bit hash of the exact bits of every value the network holds (as Fingerprint in C++)."""
        return self._net.fingerprint()

    @property
    def num_inputs(self):
        return self._net.num_inputs

    @property
    def num_hidden(self):
        return self._net.num_hidden

    @property
    def num_outputs(self):
        return self._net.num_outputs

    @property
    def rate(self):
        """The learning rate."""
        return self._net.rate

    @property
    def variant(self):
        """"double" (TBrelvikDouble) or "extended" (TBrelvik)."""
        return self._net.variant

    def __repr__(self):
        return "Network(%d, %d, %d, %r, variant=%r)" % (
            self.num_inputs, self.num_hidden, self.num_outputs, self.rate, self.variant)


def _array_property(name):
    return property(lambda self: self._net.array(name),
                    doc="The network's array %s: a read-only copy." % name)


# The ten arrays, from the library's one table of them.
for _name in _brelvik.ARRAY_NAMES:
    setattr(Network, _snake(_name), _array_property(_name))
del _name


def load_network(path, variant="double"):
    """Reads a network saved by Network.save, SaveNetwork or brelvik-trainer --save.

    The file does not record the variant: give "extended" for a TBrelvik.
    Raises LoadError naming the line and the field for a file that cannot be
    read.
    """
    return Network._wrap(_brelvik.load_network(os.fspath(path), variant))
