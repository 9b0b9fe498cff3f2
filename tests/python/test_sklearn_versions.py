"""The estimators on scikit-learn's validation and tags API of 1.6 on, and on the one installed.

Only Debian 12's scikit-learn (1.2.1) can be installed here, so the newer
API is made of 1.2's own parts as 1.6 on documents it: validate_data, the
function, in sklearn.utils.validation (check_array's force_all_finite
refused, ensure_all_finite taken), no _validate_data, _check_feature_names
or _check_n_features on BaseEstimator (1.7), and the tags as the dataclasses
that __sklearn_tags__ returns. Under it the estimators pass every check of
check_estimator, as they do under the installed version.
"""

import dataclasses
import re
import typing
import unittest
import warnings

import numpy as np
import pandas as pd
import sklearn
from sklearn.base import BaseEstimator, ClassifierMixin, RegressorMixin
from sklearn.utils.validation import check_array

import brelvik
from brelvik import _sklearn_compat
from brelvik._estimators import _Brelvik
from test_check_estimator import run_every_check


@dataclasses.dataclass
class InputTags:
    one_d_array: bool = False
    two_d_array: bool = True
    three_d_array: bool = False
    sparse: bool = False
    categorical: bool = False
    string: bool = False
    dict: bool = False
    positive_only: bool = False
    allow_nan: bool = False
    pairwise: bool = False


@dataclasses.dataclass
class TargetTags:
    required: bool
    one_d_labels: bool = False
    two_d_labels: bool = False
    positive_only: bool = False
    multi_output: bool = False
    single_output: bool = True


@dataclasses.dataclass
class ClassifierTags:
    poor_score: bool = False
    multi_class: bool = True
    multi_label: bool = False


@dataclasses.dataclass
class RegressorTags:
    poor_score: bool = False


@dataclasses.dataclass
class Tags:
    estimator_type: typing.Optional[str]
    target_tags: TargetTags
    classifier_tags: typing.Optional[ClassifierTags] = None
    regressor_tags: typing.Optional[RegressorTags] = None
    input_tags: InputTags = dataclasses.field(default_factory=InputTags)


class Removed:
    """An attribute that is not there."""

    def __get__(self, instance, owner):
        raise AttributeError("not in scikit-learn 1.7")


def base_tags(self):
    return Tags(estimator_type=None, target_tags=TargetTags(required=False))


def classifier_tags(self):
    tags = super(ClassifierMixin, self).__sklearn_tags__()
    tags.estimator_type = "classifier"
    tags.classifier_tags = ClassifierTags()
    tags.target_tags.required = True
    return tags


def regressor_tags(self):
    tags = super(RegressorMixin, self).__sklearn_tags__()
    tags.estimator_type = "regressor"
    tags.regressor_tags = RegressorTags()
    tags.target_tags.required = True
    return tags


@unittest.skipIf(_sklearn_compat._validate_data is not None, "this scikit-learn has the newer API itself")
class NewerScikitLearn(unittest.TestCase):
    """The estimators with scikit-learn's newer API in place of 1.2's."""

    def setUp(self):
        self.calls = []
        # Gone for the estimators (scikit-learn's own, which the checks use,
        # keep them: they are 1.2's).
        removed = {name: vars(BaseEstimator)[name]
                   for name in ("_validate_data", "_check_feature_names", "_check_n_features")}
        for name in removed:
            setattr(_Brelvik, name, Removed())
            self.addCleanup(delattr, _Brelvik, name)

        def validate_data(_estimator, /, X="no_validation", y="no_validation", reset=True,
                          validate_separately=False, skip_check_array=False, **check_params):
            self.calls.append(dict(check_params, skip_check_array=skip_check_array))
            if "force_all_finite" in check_params:
                raise TypeError("check_array() got an unexpected keyword argument 'force_all_finite'")
            if not (isinstance(y, str) and y == "no_validation") or validate_separately:
                raise NotImplementedError("the estimators validate X alone")
            removed["_check_feature_names"](_estimator, X, reset=reset)
            if skip_check_array:
                removed["_check_n_features"](_estimator, X, reset=reset)
                return X
            check_params["force_all_finite"] = check_params.pop("ensure_all_finite", True)
            checked = check_array(X, input_name="X", estimator=_estimator, **check_params)
            if check_params.get("ensure_2d", True):
                removed["_check_n_features"](_estimator, checked, reset=reset)
            return checked

        for owner, name, value in ((_sklearn_compat, "_validate_data", validate_data),
                                   (BaseEstimator, "__sklearn_tags__", base_tags),
                                   (ClassifierMixin, "__sklearn_tags__", classifier_tags),
                                   (RegressorMixin, "__sklearn_tags__", regressor_tags)):
            if name in vars(owner):
                self.addCleanup(setattr, owner, name, vars(owner)[name])
            else:
                self.addCleanup(delattr, owner, name)
            setattr(owner, name, value)

    def test_every_check_of_check_estimator_passes(self):
        for estimator in (brelvik.BrelvikClassifier(), brelvik.BrelvikRegressor()):
            with self.subTest(estimator=type(estimator).__name__):
                del self.calls[:]
                run_every_check(self, estimator)
                self.assertIn({"dtype": np.float64, "ensure_all_finite": "allow-nan", "skip_check_array": False},
                              self.calls[:1])

    def test_text_and_numbers_fit_and_the_columns_are_checked_at_predict(self):
        X = pd.DataFrame({"colour": ["red", "green", "blue", "red"] * 10,
                          "size": np.linspace(1.0, 2.0, 40)})
        y = np.tile([0, 1], 20)
        model = brelvik.BrelvikClassifier(epochs=5).fit(X, y)
        self.assertEqual([{"skip_check_array": True}], self.calls)
        np.testing.assert_array_equal(["colour", "size"], model.feature_names_in_)
        self.assertEqual(40, len(model.predict(X)))
        with self.assertRaisesRegex(ValueError, "The feature names should match"):
            model.predict(X[["size", "colour"]])
        with self.assertRaisesRegex(ValueError, re.escape("X has 1 features, but BrelvikClassifier is expecting 2")):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", UserWarning)  # and it has no names
                model.predict(X[["colour"]].to_numpy())
        numbers = brelvik.BrelvikRegressor(epochs=5).fit(X[["size"]].to_numpy(), np.linspace(0.0, 1.0, 40))
        with self.assertRaisesRegex(ValueError, "infinity"):
            numbers.predict(np.array([[np.inf]]))
        self.assertTrue(np.isfinite(numbers.predict(np.array([[np.nan]]))).all())

    def test_tags_say_what_the_older_tags_say(self):
        for estimator, kind in ((brelvik.BrelvikClassifier(), "classifier"),
                                (brelvik.BrelvikRegressor(), "regressor")):
            with self.subTest(estimator=kind):
                tags, older = estimator.__sklearn_tags__(), estimator._get_tags()
                self.assertEqual(kind, tags.estimator_type)
                self.assertTrue(tags.target_tags.required)
                self.assertIs(True, tags.input_tags.allow_nan)
                self.assertEqual(older["allow_nan"], tags.input_tags.allow_nan)
                self.assertEqual(older["multioutput"], tags.target_tags.multi_output)
                if kind == "classifier":
                    self.assertEqual(not older["binary_only"], tags.classifier_tags.multi_class)
                else:
                    self.assertIs(True, tags.target_tags.multi_output)


class InstalledScikitLearn(unittest.TestCase):
    def test_the_newer_function_is_taken_exactly_when_scikit_learn_has_it(self):
        version = tuple(int(part) for part in re.findall(r"\d+", sklearn.__version__)[:2])
        self.assertEqual(version >= (1, 6), _sklearn_compat._validate_data is not None, sklearn.__version__)

    def test_each_class_that_gives_older_tags_gives_newer_ones(self):
        # scikit-learn 1.6's check_estimator_tags_renamed refuses a class that
        # defines _more_tags without __sklearn_tags__.
        for estimator in (brelvik.BrelvikClassifier, brelvik.BrelvikRegressor):
            for klass in estimator.__mro__:
                if klass.__module__.startswith("brelvik") and "_more_tags" in vars(klass):
                    self.assertIn("__sklearn_tags__", vars(klass), klass.__name__)

    def test_no_warning_of_a_deprecated_api(self):
        X = np.linspace(0.0, 1.0, 40).reshape(-1, 2)
        with warnings.catch_warnings():
            warnings.simplefilter("error", FutureWarning)
            warnings.simplefilter("error", DeprecationWarning)
            brelvik.BrelvikRegressor(epochs=2).fit(X, X[:, 0]).predict(X)
            brelvik.BrelvikClassifier(epochs=2).fit(pd.DataFrame({"a": ["x", "y"] * 10}), [0, 1] * 10)


if __name__ == "__main__":
    unittest.main()
