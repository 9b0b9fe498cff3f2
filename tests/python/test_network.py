"""brelvik.Network against the C++ class: the same bits, the errors, the arrays, the files, threads."""

import os
import pathlib
import subprocess
import tempfile
import threading
import unittest

import numpy as np

import brelvik


class Source:
    """RandomSource in Python: state := state * 134775813 + 1 (mod 2**32), yielding state / 2**32."""

    def __init__(self, state):
        self.state = state

    def next(self):
        self.state = (self.state * 134775813 + 1) % 2 ** 32
        return self.state / 2 ** 32


def train_reference(variant):
    """The training of tests/python/reference_network.cpp, from Python."""
    net = brelvik.Network(4, 5, 3, 0.25, variant=variant, random_state=7)
    patterns = Source(11)
    for _ in range(200):
        x = [patterns.next() for _ in range(4)]
        t = [patterns.next() for _ in range(3)]
        net.train(x, t)
    return net


class SameBitsAsCpp(unittest.TestCase):
    def test_fingerprints_equal_the_cpp_program_for_both_variants(self):
        output = subprocess.run([os.environ["BRELVIK_REFERENCE_NETWORK"]], check=True, capture_output=True,
                                text=True).stdout
        expected = dict(line.split() for line in output.splitlines())
        for variant in ("double", "extended"):
            with self.subTest(variant=variant):
                self.assertEqual(expected[variant], "%016x" % train_reference(variant).fingerprint())

    def test_train_returns_the_squared_error_of_the_outputs_before_the_step(self):
        net = brelvik.Network(3, 4, 2, 0.5, random_state=3)
        x, t = np.array([0.2, -1.0, 0.5]), np.array([1.0, 0.0])
        before = net.propagate(x)
        error = net.train(x, t)
        self.assertEqual(float(np.sum((before - t) ** 2)), error)
        self.assertFalse(np.array_equal(before, net.propagate(x)))

    def test_same_random_state_same_network_and_none_draws_from_the_global_source(self):
        self.assertEqual(brelvik.Network(3, 4, 2, 0.3, random_state=5).fingerprint(),
                         brelvik.Network(3, 4, 2, 0.3, random_state=5).fingerprint())
        # The process-wide source moves on with every draw.
        self.assertNotEqual(brelvik.Network(3, 4, 2, 0.3).fingerprint(), brelvik.Network(3, 4, 2, 0.3).fingerprint())


class Arrays(unittest.TestCase):
    def test_weights_are_first_draws_of_the_source_in_element_order(self):
        net = brelvik.Network(2, 3, 1, 0.5, random_state=0)
        source = Source(0)
        draws = [source.next() - 0.5 for _ in range(3 + 1 + 6 + 3)]
        np.testing.assert_array_equal(draws[0:3], net.hidden_thresholds)
        np.testing.assert_array_equal(draws[3:4], net.output_thresholds)
        np.testing.assert_array_equal(np.reshape(draws[4:10], (2, 3)), net.input_hidden_weights)
        np.testing.assert_array_equal(np.reshape(draws[10:13], (3, 1)), net.hidden_output_weights)

    def test_arrays_are_read_only_copies_that_outlive_the_network(self):
        net = brelvik.Network(2, 3, 1, 0.5, random_state=0)
        weights = net.input_hidden_weights
        with self.assertRaises(ValueError):
            weights[0, 0] = 1.0
        kept = weights.copy()
        net.train([1.0, 0.0], [1.0])
        np.testing.assert_array_equal(kept, weights)
        del net
        self.assertEqual((2, 3), weights.shape)
        self.assertEqual(kept.sum(), weights.sum())

    def test_all_ten_arrays_with_their_lengths(self):
        net = brelvik.Network(2, 3, 4, 0.5, random_state=0)
        net.train([0.5, 0.25], [1.0, 0.0, 0.0, 1.0])
        shapes = {"inputs": (2,), "hidden": (3,), "outputs": (4,), "hidden_thresholds": (3,),
                  "output_thresholds": (4,), "input_hidden_weights": (2, 3), "hidden_output_weights": (3, 4),
                  "targets": (4,), "hidden_deltas": (3,), "output_deltas": (4,)}
        for name, shape in shapes.items():
            with self.subTest(array=name):
                self.assertEqual(shape, getattr(net, name).shape)
        np.testing.assert_array_equal([0.5, 0.25], net.inputs)
        np.testing.assert_array_equal([1.0, 0.0, 0.0, 1.0], net.targets)


class Errors(unittest.TestCase):
    def test_each_library_error_is_its_class_with_detail_and_german_message(self):
        net = brelvik.Network(2, 3, 1, 0.5, random_state=0)
        cases = [
            (lambda: net.train([1.0], [1.0]), brelvik.RangeError, ValueError, "Bereichsüberschreitung", "Train"),
            (lambda: net.propagate([1.0, float("nan")]), brelvik.RangeError, ValueError,
             "Bereichsüberschreitung", "nan"),
            (lambda: brelvik.Network(-1, 3, 1, 0.5), brelvik.RangeError, ValueError, "Bereichsüberschreitung", ""),
            (lambda: brelvik.Network(2, 3, 1, 1e308, random_state=0).train([1.0, 1.0], [0.0]),
             brelvik.FloatOverflow, ValueError, "Überlauf bei Fließkommaoperation", ""),
            (lambda: brelvik.Network(32767, 32767, 1, 0.5), (brelvik.IntegerOverflow, brelvik.RangeError),
             ValueError, None, ""),
        ]
        for call, kind, builtin, german, detail in cases:
            with self.subTest(kind=kind, detail=detail):
                with self.assertRaises(kind) as caught:
                    call()
                self.assertIsInstance(caught.exception, builtin)
                self.assertIsInstance(caught.exception, brelvik.Error)
                if german is not None:
                    self.assertEqual(german, caught.exception.german)
                self.assertIn(detail, str(caught.exception))
                self.assertNotEqual(caught.exception.german, str(caught.exception))

    def test_a_failed_step_changes_nothing(self):
        net = brelvik.Network(2, 3, 1, 0.5, random_state=0)
        before = net.fingerprint()
        with self.assertRaises(brelvik.RangeError):
            net.train([1.0, 2.0], [float("inf")])
        self.assertEqual(before, net.fingerprint())


class Files(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def test_save_and_load_give_the_same_bits_for_both_variants(self):
        for variant in ("double", "extended"):
            with self.subTest(variant=variant):
                net = train_reference(variant)
                net.save(self.path / "net.txt")
                back = brelvik.load_network(self.path / "net.txt", variant=variant)
                self.assertEqual(net.fingerprint(), back.fingerprint())
                self.assertEqual((4, 5, 3, 0.25, variant),
                                 (back.num_inputs, back.num_hidden, back.num_outputs, back.rate, back.variant))

    def test_a_bad_file_is_a_load_error_naming_the_line_and_field(self):
        net = brelvik.Network(2, 3, 1, 0.5, random_state=0)
        net.save(self.path / "net.txt")
        lines = (self.path / "net.txt").read_text().splitlines(keepends=True)
        lines[4] = "Hidden 1 2\n"
        (self.path / "bad.txt").write_text("".join(lines))
        with self.assertRaises(brelvik.LoadError) as caught:
            brelvik.load_network(self.path / "bad.txt")
        self.assertIn("line 5", str(caught.exception))
        self.assertIn("Hidden", str(caught.exception))
        with self.assertRaises(brelvik.LoadError):
            brelvik.load_network(self.path / "missing.txt")

    def test_saving_where_no_file_can_be_written_is_an_os_error(self):
        with self.assertRaises(OSError) as caught:
            brelvik.Network(2, 3, 1, 0.5).save(self.path / "no-such-folder" / "net.txt")
        self.assertIn("no-such-folder", str(caught.exception))


class Threads(unittest.TestCase):
    def test_networks_trained_in_threads_at_once_equal_those_trained_alone(self):
        alone = [train_reference(v).fingerprint() for v in ("double", "extended")]
        found = {}
        threads = [threading.Thread(target=lambda v=v: found.__setitem__(v, train_reference(v).fingerprint()))
                   for v in ("double", "extended")]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(alone, [found["double"], found["extended"]])

    def test_threads_sharing_one_network_take_turns(self):
        # Each train call is one whole step: after 4 x 500 steps on the same
        # pattern the network equals one trained 2000 steps in one thread.
        shared = brelvik.Network(3, 6, 2, 0.2, random_state=1)
        alone = brelvik.Network(3, 6, 2, 0.2, random_state=1)
        x, t = np.array([0.1, 0.9, 0.4]), np.array([0.0, 1.0])
        for _ in range(2000):
            alone.train(x, t)
        threads = [threading.Thread(target=lambda: [shared.train(x, t) for _ in range(500)]) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(alone.fingerprint(), shared.fingerprint())


if __name__ == "__main__":
    unittest.main()
