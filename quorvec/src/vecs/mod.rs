//! Vectors of unaligned values that are read in place from byte buffers.
//!
//! - [`QuorSlice`] / [`QuorVec`]: fixed-size values, stored as their
//!   [`AsULE::ULE`](crate::ule::AsULE::ULE) form back to back.

mod quorslice;
mod quorvec;

pub use quorslice::QuorSlice;
pub use quorvec::QuorVec;
