//! Empty: the benchmark builds only the quorvec_derive dependency.
