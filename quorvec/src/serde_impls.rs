//! Serialize and Deserialize for the containers.
//!
//! Human-readable formats see the values (a sequence of elements, or the one
//! value of a `VarQuorCow`); other formats see the encoded bytes as one byte
//! string, which deserializing borrows when the input allows it and copies
//! otherwise.

use core::fmt;
use core::marker::PhantomData;

use serde::de::{self, Deserialize, Deserializer, Visitor};
use serde::ser::{Serialize, Serializer};

use crate::ule::{AsULE, UleError, VarULE};
use crate::vecs::VarQuorVecFormat;
use crate::{QuorVec, VarQuorCow, VarQuorVec};

/// A container read from encoded bytes.
trait FromBytes<'de>: Sized {
    /// What the visitor expects, for error messages.
    const EXPECTING: &'static str;

    /// Reads `bytes`, borrowing them.
    fn from_borrowed(bytes: &'de [u8]) -> Result<Self, UleError>;

    /// Reads `bytes`, which will not outlive the call.
    fn from_copied(bytes: &[u8]) -> Result<Self, UleError>;
}

/// Visits a byte string as a `V`.
struct BytesVisitor<V>(PhantomData<V>);

impl<'de, V: FromBytes<'de>> Visitor<'de> for BytesVisitor<V> {
    type Value = V;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(V::EXPECTING)
    }

    fn visit_borrowed_bytes<E: de::Error>(self, bytes: &'de [u8]) -> Result<V, E> {
        V::from_borrowed(bytes).map_err(E::custom)
    }

    fn visit_bytes<E: de::Error>(self, bytes: &[u8]) -> Result<V, E> {
        V::from_copied(bytes).map_err(E::custom)
    }
}

/// Deserializes a byte string as a `V`.
fn deserialize_bytes<'de, V: FromBytes<'de>, D: Deserializer<'de>>(
    deserializer: D,
) -> Result<V, D::Error> {
    deserializer.deserialize_bytes(BytesVisitor(PhantomData))
}

impl<T: AsULE + Serialize> Serialize for QuorVec<'_, T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            serializer.collect_seq(self.iter())
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<'de: 'a, 'a, T: AsULE> FromBytes<'de> for QuorVec<'a, T> {
    const EXPECTING: &'static str = "the bytes of a QuorVec";

    fn from_borrowed(bytes: &'de [u8]) -> Result<Self, UleError> {
        QuorVec::parse_bytes(bytes)
    }

    fn from_copied(bytes: &[u8]) -> Result<Self, UleError> {
        let slice = crate::QuorSlice::<T>::parse_bytes(bytes)?;
        Ok(QuorVec::new_owned(slice.as_ule_slice().to_vec()))
    }
}

impl<'de: 'a, 'a, T: AsULE + Deserialize<'de>> Deserialize<'de> for QuorVec<'a, T> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            Vec::<T>::deserialize(deserializer).map(|values| values.into_iter().collect())
        } else {
            deserialize_bytes(deserializer)
        }
    }
}

impl<T: VarULE + ?Sized + Serialize, F: VarQuorVecFormat> Serialize for VarQuorVec<'_, T, F> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            serializer.collect_seq(self.iter())
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<'de: 'a, 'a, T: VarULE + ?Sized, F: VarQuorVecFormat> FromBytes<'de> for VarQuorVec<'a, T, F> {
    const EXPECTING: &'static str = "the bytes of a VarQuorVec";

    fn from_borrowed(bytes: &'de [u8]) -> Result<Self, UleError> {
        VarQuorVec::parse_bytes(bytes)
    }

    fn from_copied(bytes: &[u8]) -> Result<Self, UleError> {
        VarQuorVec::parse_bytes(bytes).map(VarQuorVec::into_owned)
    }
}

impl<'de: 'a, 'a, T, F> Deserialize<'de> for VarQuorVec<'a, T, F>
where
    T: VarULE + ?Sized,
    F: VarQuorVecFormat,
    Box<T>: Deserialize<'de>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            let elements = Vec::<Box<T>>::deserialize(deserializer)?;
            VarQuorVec::try_from_elements(&elements)
                .ok_or_else(|| de::Error::custom("the elements do not fit the index format"))
        } else {
            deserialize_bytes(deserializer)
        }
    }
}

impl<T: VarULE + ?Sized + Serialize> Serialize for VarQuorCow<'_, T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            (**self).serialize(serializer)
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<'de: 'a, 'a, T: VarULE + ?Sized> FromBytes<'de> for VarQuorCow<'a, T> {
    const EXPECTING: &'static str = "the bytes of a VarQuorCow";

    fn from_borrowed(bytes: &'de [u8]) -> Result<Self, UleError> {
        VarQuorCow::parse_bytes(bytes)
    }

    fn from_copied(bytes: &[u8]) -> Result<Self, UleError> {
        T::parse_bytes(bytes).map(|value| VarQuorCow::new_owned(value.to_boxed()))
    }
}

impl<'de: 'a, 'a, T> Deserialize<'de> for VarQuorCow<'a, T>
where
    T: VarULE + ?Sized,
    Box<T>: Deserialize<'de>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            Box::<T>::deserialize(deserializer).map(VarQuorCow::new_owned)
        } else {
            deserialize_bytes(deserializer)
        }
    }
}
