"""The Python examples of the README and of docs/python.md run as printed, with the figures they show."""

import contextlib
import io
import os
import pathlib
import re
import subprocess
import tempfile
import unittest

TOP = pathlib.Path(__file__).resolve().parents[2]
README = TOP / "README.md"
PYTHON_PAGE = TOP / "docs" / "python.md"


def python_blocks(page):
    return re.findall(r"```python\n(.*?)```", page.read_text(), re.S)


def run_in_scratch_folder(blocks):
    """Runs the blocks in turn, each in a namespace of its own, in an empty folder that sees the
    checkout's examples/ as its own; gives what they printed and the files they left."""
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(TOP / "examples", pathlib.Path(folder) / "examples")
        here = os.getcwd()
        os.chdir(folder)
        try:
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(io.StringIO()):
                for name, block in blocks:
                    exec(compile(block, name, "exec"), {})
            return printed.getvalue(), sorted(os.listdir("."))
        finally:
            os.chdir(here)


class Readme(unittest.TestCase):
    def assert_figures_printed(self, blocks, count, printed):
        """Each `print("words %.3f" % ...)  # 0.993` prints the figure its comment gives."""
        figures = re.findall(r'print\("([^"%]*)%\.3f.*# (\d\.\d{3})', "".join(blocks))
        self.assertEqual(count, len(figures))
        for words, figure in figures:
            self.assertIn(words + figure, printed)

    def test_the_readmes_example_runs_and_fits_the_trainers_network(self):
        blocks = python_blocks(README)
        self.assertEqual(1, len(blocks))
        printed, files = run_in_scratch_folder([("README example", blocks[0])])
        self.assertIn("parcels.model", files)
        self.assert_figures_printed(blocks, 1, printed)
        predictions = re.search(r"print\(model\.predict\(.*# (\[.*\])\n", blocks[0]).group(1)
        self.assertIn(predictions + "\n", printed)
        # The network is the one `brelvik-trainer fit` trains on the same table.
        with tempfile.TemporaryDirectory() as folder:
            said = subprocess.run([os.environ["BRELVIK_TRAINER"], "fit", TOP / "examples" / "parcels.csv",
                                   "--save", pathlib.Path(folder) / "parcels.model", "--fingerprint"],
                                  capture_output=True, text=True, check=True).stdout.splitlines()[-1]
        self.assertRegex(said, r"^fingerprint [0-9a-f]{16}$")
        self.assertIn(said + "\n", printed)

    def test_the_examples_of_the_python_page_run_and_print_their_figures(self):
        blocks = python_blocks(PYTHON_PAGE)
        self.assertEqual(4, len(blocks))
        # The fourth shows the class, after the first's import.
        printed, files = run_in_scratch_folder([("python.md example", blocks[0]),
                                                ("python.md attributes example", blocks[1]),
                                                ("python.md DataFrame example", blocks[2]),
                                                ("python.md class example", "import brelvik\n" + blocks[3])])
        for saved in ("wine.model", "sales.model", "net.txt"):
            self.assertIn(saved, files)
        self.assert_figures_printed(blocks[:3], 6, printed)
        epochs = re.search(r"print\(model\.n_iter_, model\.best_epoch_\) *# (\d+ \d+)\n", blocks[1]).group(1)
        self.assertIn(epochs + "\n", printed)
        self.assertIn("True\n", printed)


if __name__ == "__main__":
    unittest.main()
