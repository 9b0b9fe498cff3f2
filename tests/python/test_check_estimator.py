"""scikit-learn's own checks (sklearn.utils.estimator_checks), every one of them, for both estimators."""

import unittest
import warnings

from sklearn.utils.estimator_checks import (check_dataframe_column_names_consistency, check_estimator,
                                            check_n_features_in_after_fitting)

import brelvik


class CheckEstimator(unittest.TestCase):
    def run_checks(self, estimator):
        # Each check is a test of its own; none is left out.
        checks = list(check_estimator(estimator, generate_only=True))
        self.assertGreater(len(checks), 30)
        for checked, check in checks:
            name = getattr(check, "func", check).__name__
            with self.subTest(check=name):
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    check(checked)
        # Two checks that scikit-learn 1.2 runs on its own estimators but
        # check_estimator does not yet: feature names from DataFrames, and the
        # message for a wrong number of features.
        for check in (check_dataframe_column_names_consistency, check_n_features_in_after_fitting):
            with self.subTest(check=check.__name__):
                check(type(estimator).__name__, estimator)

    def test_classifier(self):
        self.run_checks(brelvik.BrelvikClassifier())

    def test_regressor(self):
        self.run_checks(brelvik.BrelvikRegressor())


if __name__ == "__main__":
    unittest.main()
