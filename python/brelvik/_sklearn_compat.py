"""Input validation over the scikit-learn versions the package runs with (1.2 on).

scikit-learn 1.6 moved the checks of an estimator's input out of BaseEstimator
into the function sklearn.utils.validation.validate_data and renamed
check_array's force_all_finite to ensure_all_finite; 1.7 removed
BaseEstimator._validate_data, _check_feature_names and _check_n_features.
The estimators ask for validation here, in the newer API's terms, and get
the newer function where it exists, else the methods of 1.2 to 1.5 (Debian
12 has 1.2.1). Whether validate_data exists decides both: it came with
ensure_all_finite.

The tags are not mapped here: each estimator class gives them both ways
(_more_tags, which 1.2 to 1.5 read, and __sklearn_tags__, which 1.6 on
reads), as scikit-learn asks of estimators that support both.
"""

try:
    from sklearn.utils.validation import validate_data as _validate_data
except ImportError:  # scikit-learn before 1.6
    _validate_data = None


def validate_data(estimator, X, *, reset, skip_check_array=False, **check_params):
    """X checked as check_array checks it, with check_params in the newer names
    (ensure_all_finite), setting (reset) or checking the estimator's
    n_features_in_ and feature_names_in_, as validate_data does. With
    skip_check_array X is returned as it is and only those two are set or
    checked. Returns the checked X."""
    if _validate_data is not None:
        return _validate_data(estimator, X, reset=reset, skip_check_array=skip_check_array, **check_params)
    if skip_check_array:
        estimator._check_feature_names(X, reset=reset)
        estimator._check_n_features(X, reset=reset)
        return X
    if "ensure_all_finite" in check_params:
        check_params["force_all_finite"] = check_params.pop("ensure_all_finite")
    return estimator._validate_data(X, reset=reset, **check_params)
