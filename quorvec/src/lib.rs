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
//! # Your own types
//!
//! With the `derive` feature, four macros write the unaligned types of your
//! own structs and enums; each one's page lists what it needs, what it
//! generates, its helper attributes and its compile errors.
//!
//! | You have | Use |
//! |----------|-----|
//! | a `#[repr(C, packed)]` struct of unaligned fields you write yourself | [`#[derive(ULE)]`][derive-ule] |
//! | the same with a variable-size last field (`str`, `[u8]`, ...) | [`#[derive(VarULE)]`][derive-varule] |
//! | an ordinary struct of numbers, `char`s and `bool`s, or a `#[repr(u8)]` enum | [`#[make_ule(NameULE)]`][make-ule] |
//! | an ordinary struct with strings, slices, vectors | [`#[make_varule(NameULE)]`][make-varule] |
//!
//! ```toml
//! [dependencies]
//! quorvec = { version = "0.1", features = ["derive"] }
//! ```
//!
//! A file of fixed-size records, written and read back: the file's bytes are
//! validated once, and the fields are then read where they lie.
//!
//! ```
//! use quorvec::ule::{AsULE, ULE};
//!
//! #[derive(Copy, Clone, ULE)]
//! #[repr(C, packed)]
//! struct Reading {
//!     sensor: u8,
//!     millivolts: <u32 as AsULE>::ULE, // 4 little-endian bytes, alignment 1
//! }
//!
//! let path = std::env::temp_dir().join(format!("readings-{}.bin", std::process::id()));
//! let readings = [
//!     Reading { sensor: 1, millivolts: 3300.to_unaligned() },
//!     Reading { sensor: 2, millivolts: 5000.to_unaligned() },
//! ];
//! std::fs::write(&path, Reading::slice_as_bytes(&readings))?; // 5 bytes a reading
//!
//! let bytes: Vec<u8> = std::fs::read(&path)?;
//! let stored: &[Reading] = Reading::parse_bytes_to_slice(&bytes)?; // no copy
//! assert_eq!(stored.len(), 2);
//! let sensor = stored[1].sensor;
//! assert_eq!(sensor, 2);
//! let total: u32 = stored.iter().map(|r| u32::from_unaligned(r.millivolts)).sum();
//! assert_eq!(total, 8300);
//! assert!(Reading::parse_bytes_to_slice(&bytes[..7]).is_err()); // not whole readings
//! # std::fs::remove_file(&path)?;
//! # Ok::<(), Box<dyn std::error::Error>>(())
//! ```
//!
//! A file of variable-size records: `#[make_varule]` keeps the struct as it
//! is and adds `EntryULE`, the form a whole entry takes in bytes, which a
//! [`VarQuorVec`] lists. Read back, each entry's strings and numbers are
//! borrowed from the file's bytes.
//!
//! ```
//! use std::borrow::Cow;
//!
//! use quorvec::{make_varule, QuorVec, VarQuorVec};
//!
//! #[make_varule(EntryULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! struct Entry<'a> {
//!     id: u32,
//!     name: Cow<'a, str>,
//!     scores: QuorVec<'a, u16>,
//! }
//!
//! let path = std::env::temp_dir().join(format!("entries-{}.bin", std::process::id()));
//! let entries = [
//!     Entry { id: 1, name: "ada".into(), scores: QuorVec::from(&[90, 85][..]) },
//!     Entry { id: 2, name: "grace".into(), scores: QuorVec::from(&[][..]) },
//! ];
//! let list = VarQuorVec::<EntryULE>::from(&entries[..]);
//! std::fs::write(&path, list.as_bytes())?;
//!
//! let bytes: Vec<u8> = std::fs::read(&path)?;
//! let stored = VarQuorVec::<EntryULE>::parse_bytes(&bytes)?; // every entry validated, no copy
//! let grace: &EntryULE = stored.get(1).unwrap();
//! assert_eq!(grace.name(), "grace");
//! assert!(bytes.as_ptr_range().contains(&grace.name().as_ptr())); // in the file's bytes
//! assert_eq!(stored.get(0).unwrap().scores().get(0), Some(90));
//!
//! let ada = Entry::from(stored.get(0).unwrap()); // borrows `name` and `scores`
//! assert_eq!(ada, entries[0]);
//! assert!(matches!(ada.name, Cow::Borrowed("ada")));
//!
//! let mut corrupted = bytes.clone();
//! *corrupted.last_mut().unwrap() = 0xFF; // the last byte of "grace"
//! assert!(VarQuorVec::<EntryULE>::parse_bytes(&corrupted).is_err());
//! # std::fs::remove_file(&path)?;
//! # Ok::<(), Box<dyn std::error::Error>>(())
//! ```
//!
//! # Serde
//!
//! With the `serde` feature, the containers implement `Serialize` and
//! `Deserialize`: as their values for human-readable formats, as their bytes
//! (borrowed when deserializing from a buffer) otherwise. `#[make_varule]`
//! types can ask for the same.
//!
// The macros exist with the `derive` feature only; without it the table links to the traits.
#![cfg_attr(
    feature = "derive",
    doc = "[derive-ule]: macro@ule::ULE\n[derive-varule]: macro@ule::VarULE\n\
           [make-ule]: macro@make_ule\n[make-varule]: macro@make_varule"
)]
#![cfg_attr(
    not(feature = "derive"),
    doc = "[derive-ule]: ule::ULE\n[derive-varule]: ule::VarULE\n\
           [make-ule]: ule::AsULE\n[make-varule]: ule::VarULE"
)]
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
#[doc = include_str!("../docs/make_ule.md")]
pub use quorvec_derive::make_ule;
#[cfg(feature = "derive")]
#[doc = include_str!("../docs/make_varule.md")]
pub use quorvec_derive::make_varule;
