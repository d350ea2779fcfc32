//! Vectors of unaligned values that are read in place from byte buffers.
//!
//! - [`QuorSlice`] / [`QuorVec`]: fixed-size values, stored as their
//!   [`AsULE::ULE`](crate::ule::AsULE::ULE) form back to back.
//! - [`VarQuorSlice`] / [`VarQuorVec`]: variable-size values (`str`, `[u8]`,
//!   ...) in one buffer with an offset index whose width is a
//!   [`VarQuorVecFormat`].
//!
//! The slices are the unsized, borrowed forms that parsing returns; the
//! vectors are borrowed or owned and dereference to them.

mod format;
pub(crate) mod layout;
mod quorslice;
mod quorvec;
pub(crate) mod varquorslice;
mod varquorvec;

pub use format::{Index16, Index32, VarQuorVecFormat};
pub use quorslice::QuorSlice;
pub use quorvec::QuorVec;
pub use varquorslice::{VarQuorSlice, VarQuorSliceIter};
pub use varquorvec::VarQuorVec;
