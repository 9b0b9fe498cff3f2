"""The README's Python examples run as printed, with the figures they show."""

import contextlib
import io
import os
import pathlib
import re
import tempfile
import unittest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


class Readme(unittest.TestCase):
    def test_the_examples_of_from_python_run_and_print_their_figures(self):
        section = README.read_text().split("## From Python\n", 1)[1].split("\n## ", 1)[0]
        blocks = re.findall(r"```python\n(.*?)```", section, re.S)
        self.assertEqual(3, len(blocks))
        examples = blocks[:2]  # blocks[2] shows the class, after the first's import
        with tempfile.TemporaryDirectory() as folder:
            here = os.getcwd()
            os.chdir(folder)
            try:
                printed = io.StringIO()
                with contextlib.redirect_stdout(printed), contextlib.redirect_stderr(io.StringIO()):
                    exec(compile(blocks[0], "README example", "exec"), {})
                    exec(compile(blocks[1], "README DataFrame example", "exec"), {})
                    exec(compile("import brelvik\n" + blocks[2], "README class example", "exec"), {})
                self.assertTrue(os.path.exists("wine.model"))
                self.assertTrue(os.path.exists("sales.model"))
                self.assertTrue(os.path.exists("net.txt"))
            finally:
                os.chdir(here)
        # The figures the comments give.
        figures = re.findall(r'print\("([^"%]*)%\.3f.*# (\d\.\d{3})', "".join(examples))
        self.assertEqual(3, len(figures))
        for words, figure in figures:
            self.assertIn(words + figure, printed.getvalue())


if __name__ == "__main__":
    unittest.main()
