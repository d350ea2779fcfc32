//! How keys and values are stored in map containers.

use crate::ule::{AsULE, ULE};
use crate::{QuorSlice, QuorVec, VarQuorSlice, VarQuorVec};

/// How a type `Self` is stored as a key or value of a map whose entries live in
/// byte buffers.
///
/// A map keeps its keys (and its values) in one container per column, and
/// this trait names the types involved:
///
/// - `Container`: the owned-or-borrowed container of many `Self`, e.g.
///   [`QuorVec<'a, Self>`](QuorVec) for fixed-size types and
///   [`VarQuorVec<'a, Self>`](crate::VarQuorVec) for variable-size ones;
/// - `Slice`: the borrowed, unsized form of that container, e.g.
///   [`QuorSlice<Self>`] or [`VarQuorSlice<Self>`](crate::VarQuorSlice);
/// - `GetType`: what a lookup returns a reference to: the unaligned form
///   (`<Self as AsULE>::ULE`) or the variable-size type itself (`str`);
/// - `OwnedType`: the owned value a lookup can be turned into: `Self` for
///   fixed-size types, a `Box` for variable-size ones.
///
/// The trait has no methods; `#[make_ule]` and `#[make_varule]` implement it
/// for the types they generate.
///
/// ```
/// use quorvec::maps::QuorMapKV;
/// use quorvec::ule::AsULE;
///
/// /// Builds the container in which a map would keep `keys`.
/// fn key_column<'a, K>(keys: &[K]) -> K::Container
/// where
///     K: QuorMapKV<'a> + AsULE,
///     K::Container: for<'k> From<&'k [K]>,
/// {
///     K::Container::from(keys)
/// }
///
/// let column: quorvec::QuorVec<u32> = key_column(&[10u32, 20, 30]);
/// assert_eq!(column.get(1), Some(20));
/// ```
pub trait QuorMapKV<'a> {
    /// The container of many values of `Self`, borrowed for `'a` or owned.
    type Container;
    /// The borrowed, unsized form of `Container`.
    type Slice: ?Sized;
    /// The type a lookup returns a reference to.
    type GetType: ?Sized;
    /// The owned form of one value.
    type OwnedType;
}

/// Fixed-size types, stored as their unaligned form in a `QuorVec`.
macro_rules! fixed_kv {
    ($($ty:ty),*) => {$(
        impl<'a> QuorMapKV<'a> for $ty {
            type Container = QuorVec<'a, $ty>;
            type Slice = QuorSlice<$ty>;
            type GetType = <$ty as AsULE>::ULE;
            type OwnedType = $ty;
        }
    )*};
}

fixed_kv!(u8, u16, u32, u64, u128, i8, i16, i32, i64, i128, f32, f64, char, bool);

/// Strings, stored in a `VarQuorVec`.
impl<'a> QuorMapKV<'a> for str {
    type Container = VarQuorVec<'a, str>;
    type Slice = VarQuorSlice<str>;
    type GetType = str;
    type OwnedType = Box<str>;
}

/// Slices of unaligned values, each stored whole in a `VarQuorVec`.
impl<'a, T: ULE> QuorMapKV<'a> for [T] {
    type Container = VarQuorVec<'a, [T]>;
    type Slice = VarQuorSlice<[T]>;
    type GetType = [T];
    type OwnedType = Box<[T]>;
}

/// Lists of fixed-size values, each stored whole in a `VarQuorVec`.
impl<'a, T: AsULE + 'static> QuorMapKV<'a> for QuorSlice<T> {
    type Container = VarQuorVec<'a, QuorSlice<T>>;
    type Slice = VarQuorSlice<QuorSlice<T>>;
    type GetType = QuorSlice<T>;
    type OwnedType = Box<QuorSlice<T>>;
}
