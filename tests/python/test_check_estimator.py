"""scikit-learn's own checks (sklearn.utils.estimator_checks), every one of them, for both estimators."""

import unittest
import warnings

from sklearn.utils.estimator_checks import (check_dataframe_column_names_consistency, check_estimator,
                                            check_n_features_in_after_fitting)

import brelvik


def run_every_check(test, estimator):
    """Runs every check of check_estimator on the estimator, each a subtest of test."""
    checks = list(check_estimator(estimator, generate_only=True))
    test.assertGreater(len(checks), 30)
    for checked, check in checks:
        name = getattr(check, "func", check).__name__
        with test.subTest(check=name):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                check(checked)
    # Two checks that scikit-learn 1.2 runs on its own estimators but
    # check_estimator does not yet: feature names from DataFrames, and the
    # message for a wrong number of features.
    for check in (check_dataframe_column_names_consistency, check_n_features_in_after_fitting):
        with test.subTest(check=check.__name__):
            check(type(estimator).__name__, estimator)


class CheckEstimator(unittest.TestCase):
    # Each check is a test of its own; none is left out.
    def test_classifier(self):
        run_every_check(self, brelvik.BrelvikClassifier())

    def test_regressor(self):
        run_every_check(self, brelvik.BrelvikRegressor())


if __name__ == "__main__":
    unittest.main()
