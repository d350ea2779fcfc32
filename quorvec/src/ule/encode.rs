//! Encoding ordinary values into the bytes of a `VarULE` type.

use super::varule::with_data_ptr;
use super::{AsULE, VarULE, ULE};
use crate::vecs::{layout, varquorslice, VarQuorVecFormat};
use crate::{QuorSlice, QuorVec, VarQuorCow, VarQuorSlice, VarQuorVec};

/// Panic message of the provided `encode_var_ule_write`.
const WRITE_LENGTH: &str = varquorslice::WRONG_BUFFER_LENGTH;

/// A value that can be written as the bytes of the variable-size type `T`.
///
/// This is how owned data becomes a `T` stored in a buffer: `String` and
/// `&str` encode as `str`, `Vec<T>` as `[T]`, a slice of strings as a
/// [`VarQuorSlice<str>`], a `#[make_varule]` struct as its companion type.
/// Every `VarULE` type encodes as itself.
///
/// Implement either [`encode_var_ule_as_slices`](Self::encode_var_ule_as_slices),
/// handing out the encoding as byte slices that are concatenated, or override
/// both [`encode_var_ule_len`](Self::encode_var_ule_len) and
/// [`encode_var_ule_write`](Self::encode_var_ule_write) to write it directly.
///
/// # Safety
///
/// Encodings are turned into `T` without validation, so an implementor must
/// guarantee:
///
/// 1. The concatenation of the slices `encode_var_ule_as_slices` passes to
///    its callback is accepted by `T::validate_bytes`, unless both other
///    methods are overridden (then `encode_var_ule_as_slices` may panic).
/// 2. `encode_var_ule_len` returns the same length every time it is called on
///    an unchanged value, and `encode_var_ule_write`, given a buffer of
///    exactly that length, fills it completely with bytes that
///    `T::validate_bytes` accepts.
/// 3. `encode_var_ule_write` panics, rather than writing a partial encoding,
///    if the buffer has another length.
///
/// # Example
///
/// ```
/// use quorvec::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};
///
/// /// A name written as "first last".
/// struct Name<'a> {
///     first: &'a str,
///     last: &'a str,
/// }
///
/// // SAFETY: the slices are UTF-8, and so is their concatenation.
/// unsafe impl EncodeAsVarULE<str> for Name<'_> {
///     fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
///         cb(&[self.first.as_bytes(), b" ", self.last.as_bytes()])
///     }
/// }
///
/// let name = Name { first: "Ada", last: "Lovelace" };
/// assert_eq!(name.encode_var_ule_len(), 12);
/// let boxed: Box<str> = encode_varule_to_box(&name);
/// assert_eq!(&*boxed, "Ada Lovelace");
///
/// let mut buf = [0; 12];
/// name.encode_var_ule_write(&mut buf);
/// assert_eq!(str::parse_bytes(&buf)?, "Ada Lovelace");
/// # Ok::<(), UleError>(())
/// ```
#[diagnostic::on_unimplemented(
    label = "`{Self}` cannot be encoded as `{T}`",
    note = "`&str` and `String` encode as `str`, `&[T]` and `Vec<T>` as `[T]`, slices of such values as `VarQuorSlice<..>`, and a `#[make_varule(C)]` struct as `C`"
)]
pub unsafe trait EncodeAsVarULE<T: VarULE + ?Sized> {
    /// Calls `cb` with byte slices whose concatenation is the encoding of `self`.
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R;

    /// The length of the encoding of `self`, in bytes.
    fn encode_var_ule_len(&self) -> usize {
        self.encode_var_ule_as_slices(|slices| slices.iter().map(|s| s.len()).sum())
    }

    /// Writes the encoding of `self` into `dst`.
    ///
    /// Panics unless `dst.len()` is `encode_var_ule_len()`.
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        self.encode_var_ule_as_slices(move |slices| {
            let len: usize = slices.iter().map(|s| s.len()).sum();
            assert_eq!(dst.len(), len, "{}", WRITE_LENGTH);
            for slice in slices {
                let (head, rest) = core::mem::take(&mut dst).split_at_mut(slice.len());
                head.copy_from_slice(slice);
                dst = rest;
            }
        })
    }
}

/// Encodes `value` into a new box of `T`.
///
/// ```
/// use quorvec::ule::encode_varule_to_box;
/// use quorvec::VarQuorSlice;
///
/// let words = vec![String::from("in"), String::from("place")];
/// let list: Box<VarQuorSlice<str>> = encode_varule_to_box(&words);
/// assert_eq!(list.get(1), Some("place"));
/// ```
pub fn encode_varule_to_box<S, T>(value: &S) -> Box<T>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let mut bytes: Box<[u8]> = vec![0; value.encode_var_ule_len()].into_boxed_slice();
    value.encode_var_ule_write(&mut bytes);
    debug_assert!(
        T::validate_bytes(&bytes).is_ok(),
        "EncodeAsVarULE wrote an invalid {}",
        core::any::type_name::<T>()
    );
    // SAFETY: by the `EncodeAsVarULE` contract, the bytes written into a
    // buffer of `encode_var_ule_len()` bytes are a valid `T`. The reference
    // only lends its metadata; it is dropped before the box takes over.
    let metadata = unsafe { T::from_bytes_unchecked(&bytes) } as *const T as *mut T;
    let data = Box::into_raw(bytes).cast::<u8>();
    let ptr = with_data_ptr(metadata, data);
    // SAFETY: `ptr` has the address and provenance of an allocation by `Box`
    // of `size_of_val` bytes (the `VarULE` contract: the value covers exactly
    // its bytes) with alignment 1, which is the layout of this `T`; its bytes
    // are the valid `T` just written.
    unsafe { Box::from_raw(ptr) }
}

/// The encoding of `value` as `T`, for encoders that write rather than hand out slices.
fn encode_to_vec<T: VarULE + ?Sized, S: EncodeAsVarULE<T> + ?Sized>(value: &S) -> Vec<u8> {
    let mut bytes = vec![0; value.encode_var_ule_len()];
    value.encode_var_ule_write(&mut bytes);
    bytes
}

/// Bytes that `count` unaligned forms of `T` take.
///
/// A slice of a zero-sized `T` can be long enough for the product to overflow,
/// when `T::ULE` is not zero-sized: no buffer could hold that, and a wrapped
/// length would let the encoder and the box disagree on the allocation.
fn unaligned_len<T: AsULE>(count: usize) -> usize {
    core::mem::size_of::<T::ULE>()
        .checked_mul(count)
        .unwrap_or_else(|| {
            panic!(
                "{count} values do not fit in memory as {}",
                core::any::type_name::<T::ULE>()
            )
        })
}

/// Writes `value`'s unaligned forms into `dst`, one `size_of::<T::ULE>()` chunk each.
fn write_unaligned<T: AsULE>(values: &[T], dst: &mut [u8]) {
    let size = core::mem::size_of::<T::ULE>();
    assert_eq!(
        dst.len(),
        unaligned_len::<T>(values.len()),
        "{}",
        WRITE_LENGTH
    );
    if size == 0 {
        return;
    }
    for (chunk, &value) in dst.chunks_exact_mut(size).zip(values) {
        chunk.copy_from_slice(T::ULE::slice_as_bytes(&[value.to_unaligned()]));
    }
}

// SAFETY: the one slice is the bytes of a valid `T`, which `validate_bytes`
// accepts by the `VarULE` contract.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for T {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

// SAFETY: as for `T` itself.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for &T {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

// SAFETY: as for `T` itself.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for Box<T> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

// SAFETY: as for `T` itself.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for VarQuorCow<'_, T> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

// SAFETY: a `String` holds UTF-8, which is what `str` accepts.
unsafe impl EncodeAsVarULE<str> for String {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

// SAFETY: the bytes of valid `T` values, which `[T]` accepts.
unsafe impl<T: ULE> EncodeAsVarULE<[T]> for Vec<T> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[T::slice_as_bytes(self)])
    }
}

// SAFETY: the bytes of valid `T::ULE` values, which `QuorSlice<T>` accepts.
unsafe impl<T: AsULE + 'static> EncodeAsVarULE<QuorSlice<T>> for QuorVec<'_, T> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

/// `[T]`, `&[T]` and `Vec<T>` of an `AsULE` type encode as `QuorSlice<T>`,
/// converting each value; the conversion needs a buffer, so they write directly.
macro_rules! encode_values_as_quor_slice {
    ($($ty:ty),*) => {$(
        // SAFETY: the buffer is checked to be exactly one `T::ULE` per value
        // and is filled with the values' unaligned forms, valid `T::ULE`
        // values that `QuorSlice<T>` accepts.
        unsafe impl<T: AsULE + 'static> EncodeAsVarULE<QuorSlice<T>> for $ty {
            fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
                cb(&[&encode_to_vec::<QuorSlice<T>, Self>(self)])
            }

            fn encode_var_ule_len(&self) -> usize {
                unaligned_len::<T>(self.len())
            }

            fn encode_var_ule_write(&self, dst: &mut [u8]) {
                write_unaligned::<T>(self, dst)
            }
        }
    )*};
}

encode_values_as_quor_slice!([T], &[T], Vec<T>);

// SAFETY: the bytes of a valid list.
unsafe impl<T: VarULE + ?Sized, F: VarQuorVecFormat> EncodeAsVarULE<VarQuorSlice<T, F>>
    for VarQuorVec<'_, T, F>
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }
}

/// `[A]`, `&[A]` and `Vec<A>` of values that encode as `T` encode as a list of `T`.
macro_rules! encode_elements_as_var_quor_slice {
    ($($ty:ty),*) => {$(
        // SAFETY: `write_encoded` checks the buffer length, writes a count and
        // an index that pass validation, and lets each element's encoder
        // (itself bound by this contract) fill exactly its range with a
        // valid `T`.
        unsafe impl<T, F, A> EncodeAsVarULE<VarQuorSlice<T, F>> for $ty
        where
            T: VarULE + ?Sized,
            F: VarQuorVecFormat,
            A: EncodeAsVarULE<T>,
        {
            fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
                cb(&[&encode_to_vec::<VarQuorSlice<T, F>, Self>(self)])
            }

            /// Panics if the elements do not fit the format `F`.
            fn encode_var_ule_len(&self) -> usize {
                varquorslice::encoded_len::<T, F, A>(self)
                    .unwrap_or_else(|| layout::too_large::<F>())
            }

            fn encode_var_ule_write(&self, dst: &mut [u8]) {
                varquorslice::write_encoded::<T, F, A>(self, dst)
            }
        }
    )*};
}

encode_elements_as_var_quor_slice!([A], &[A], Vec<A>);
