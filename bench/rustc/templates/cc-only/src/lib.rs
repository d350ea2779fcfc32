//! Empty: the benchmark measures the build script's dependency.
