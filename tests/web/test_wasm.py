"""The page's WebAssembly module, run under Node.js, trains the very network
the native build trains: the double variant's fingerprints and figures lines
after 0, 1, 1,000 and 20,000 steps of the window's run equal the native
program's."""

import os
import subprocess
import unittest

import web_build

NODE = os.environ.get("BRELVIK_NODE", "node")
HERE = os.path.dirname(os.path.abspath(__file__))


def setUpModule():
    web_build.require_web_build()


class WasmRun(unittest.TestCase):
    def test_fingerprints_and_figures_equal_the_native_run(self):
        steps = [0, 1, 1000, 20000]
        output = subprocess.run([NODE, os.path.join(HERE, "wasm_run.js"), web_build.MODULE] +
                                [str(n) for n in steps],
                                check=True, capture_output=True, text=True, timeout=120).stdout.splitlines()
        self.assertEqual(len(output), len(steps), output)
        for n, line in zip(steps, output):
            figures, fingerprint, _ = web_build.reference_run(n)
            with self.subTest(steps=n):
                self.assertEqual(line, "%d %s %s" % (n, fingerprint, figures))
                if n > 0:
                    self.assertEqual(figures, web_build.trainer_line(n))


if __name__ == "__main__":
    unittest.main()
