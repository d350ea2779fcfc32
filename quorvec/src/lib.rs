//! Unaligned data read in place from byte buffers.
//!
//! A byte buffer (a file, a network message, a memory map) seldom guarantees
//! the alignment that `u32`, `char` or a user struct need, and may hold bytes
//! that are not a valid value at all. The traits in [`ule`] describe types of
//! alignment 1 whose every valid byte pattern can be checked once and then read
//! in place, without copying:
//!
//! - [`ule::ULE`]: fixed-size unaligned types (`[Self]` can be cast from bytes),
//! - [`ule::AsULE`]: ordinary types paired with such an unaligned form,
//! - [`ule::VarULE`]: dynamically sized types (`str`, `[T]`, ...) read from bytes.
//!
//! The containers hold such values in one buffer: [`QuorVec`] (and its slice
//! [`QuorSlice`]) for fixed-size values, [`VarQuorVec`] (and [`VarQuorSlice`])
//! for variable-size ones, and [`VarQuorCow`] for one variable-size value.
//! [`ule::EncodeAsVarULE`] writes ordinary values (`String`, `Vec`, slices of
//! them) in the byte form of a `VarULE` type.
//!
//! ```
//! use quorvec::ule::{AsULE, ULE};
//!
//! // Three little-endian u16 values behind one byte of header: not 2-aligned.
//! let buf = [0xAA, 0x01, 0x00, 0x02, 0x00, 0xFF, 0xFF];
//! let values = <u16 as AsULE>::ULE::parse_bytes_to_slice(&buf[1..])?;
//! let decoded: Vec<u16> = values.iter().map(|&v| u16::from_unaligned(v)).collect();
//! assert_eq!(decoded, [1, 2, u16::MAX]);
//!
//! // The same, through a container.
//! let vec = quorvec::QuorVec::<u16>::parse_bytes(&buf[1..])?;
//! assert_eq!(vec.to_vec(), [1, 2, u16::MAX]);
//! # Ok::<(), quorvec::ule::UleError>(())
//! ```
//!
//! With the `serde` feature, the containers implement `Serialize` and
//! `Deserialize`: as their values for human-readable formats, as their bytes
//! (borrowed when deserializing from a buffer) otherwise.
//!
//! With the `derive` feature, `quorvec::ule::{ULE, VarULE}` also name derive
//! macros and `quorvec::make_ule` / `quorvec::make_varule` generate unaligned forms of user types.

#![deny(missing_docs)]
#![deny(unsafe_op_in_unsafe_fn)]
#![warn(clippy::undocumented_unsafe_blocks)]

mod cow;
pub mod maps;
pub mod ule;
pub mod vecs;

#[cfg(feature = "serde")]
mod serde_impls;

#[doc(hidden)]
#[path = "reexport.rs"]
pub mod __quorvec_internal_reexport;

pub use cow::VarQuorCow;
pub use vecs::{QuorSlice, QuorVec, VarQuorSlice, VarQuorVec};

#[cfg(feature = "derive")]
pub use quorvec_derive::{make_ule, make_varule};
