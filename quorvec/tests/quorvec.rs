//! `QuorVec` and `QuorSlice`: user companions, borrowing and owning, and comparisons.

use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use quorvec::maps::QuorMapKV;
use quorvec::ule::{AsULE, CharULE, UleError, VarULE, ULE};
use quorvec::{QuorSlice, QuorVec};

/// A user type with a hand-written companion, laid out as `#[make_ule]` lays it out.
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
struct Point {
    x: u16,
    y: i32,
    tag: char,
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
struct PointULE {
    x: <u16 as AsULE>::ULE,
    y: <i32 as AsULE>::ULE,
    tag: <char as AsULE>::ULE,
}

// SAFETY: `repr(C, packed)` of alignment-1 fields, so alignment 1 and no
// padding; `validate_bytes` checks the length and every field of every chunk.
unsafe impl ULE for PointULE {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        let size = core::mem::size_of::<Self>();
        if !bytes.len().is_multiple_of(size) {
            return Err(UleError::length::<Self>(bytes.len()));
        }
        for chunk in bytes.chunks_exact(size) {
            <u16 as AsULE>::ULE::validate_bytes(&chunk[0..2])?;
            <i32 as AsULE>::ULE::validate_bytes(&chunk[2..6])?;
            CharULE::validate_bytes(&chunk[6..9])?;
        }
        Ok(())
    }
}

impl AsULE for Point {
    type ULE = PointULE;

    fn to_unaligned(self) -> PointULE {
        PointULE {
            x: self.x.to_unaligned(),
            y: self.y.to_unaligned(),
            tag: self.tag.to_unaligned(),
        }
    }

    fn from_unaligned(unaligned: PointULE) -> Self {
        Point {
            x: u16::from_unaligned(unaligned.x),
            y: i32::from_unaligned(unaligned.y),
            tag: char::from_unaligned(unaligned.tag),
        }
    }
}

impl<'a> QuorMapKV<'a> for Point {
    type Container = QuorVec<'a, Point>;
    type Slice = QuorSlice<Point>;
    type GetType = PointULE;
    type OwnedType = Point;
}

const POINTS: [Point; 3] = [
    Point {
        x: 1,
        y: -1,
        tag: 'a',
    },
    Point {
        x: u16::MAX,
        y: i32::MIN,
        tag: '\u{10FFFF}',
    },
    Point {
        x: 0,
        y: 7,
        tag: 'é',
    },
];

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

#[test]
fn user_companions_survive_bytes_and_back() {
    let vec = QuorVec::from(&POINTS[..]);
    assert!(vec.is_owned());
    assert_eq!(vec.as_bytes().len(), 9 * POINTS.len());

    // Read back from an odd address, as a file buffer would give it.
    let mut buf = vec![0xEE];
    buf.extend_from_slice(vec.as_bytes());
    let read = QuorVec::<Point>::parse_bytes(&buf[1..]).expect("encoded points parse");
    assert!(!read.is_owned());
    assert_eq!(
        read.as_bytes().as_ptr(),
        buf[1..].as_ptr(),
        "parsing must not copy"
    );
    assert_eq!(read.to_vec(), POINTS);
    assert_eq!(
        (read.first(), read.last()),
        (Some(POINTS[0]), Some(POINTS[2]))
    );
    assert_eq!(read.get(3), None);
    assert_eq!(
        read.iter().rev().map(|p| p.x).collect::<Vec<_>>(),
        [0, u16::MAX, 1]
    );

    // An encoded surrogate in the second point's `tag`, and a truncated buffer.
    let mut bad = vec.as_bytes().to_vec();
    bad[9 + 6..9 + 9].copy_from_slice(&[0x00, 0xD8, 0x00]);
    assert_eq!(
        QuorVec::<Point>::parse_bytes(&bad),
        Err(UleError::parse::<CharULE>())
    );
    assert_eq!(
        QuorVec::<Point>::parse_bytes(&vec.as_bytes()[..10]),
        Err(UleError::length::<PointULE>(10))
    );
}

#[test]
fn quor_slice_is_a_var_ule() {
    let bytes = QuorVec::<u32>::from(&[1, 2, 0xDEAD_BEEF][..])
        .as_bytes()
        .to_vec();
    let slice = <QuorSlice<u32> as VarULE>::parse_bytes(&bytes).unwrap();
    assert_eq!((slice.len(), slice.get(2)), (3, Some(0xDEAD_BEEF)));
    assert_eq!(VarULE::as_bytes(slice), &bytes[..]);
    assert_eq!(core::mem::size_of_val(slice), bytes.len());
    let boxed: Box<QuorSlice<u32>> = slice.to_boxed();
    assert_eq!(*boxed, *slice);
    assert_eq!(
        <QuorSlice<u32> as VarULE>::validate_bytes(&bytes[1..]),
        Err(UleError::length::<<u32 as AsULE>::ULE>(11))
    );
    assert!(<QuorSlice<u32> as VarULE>::parse_bytes(&[])
        .unwrap()
        .is_empty());
}

#[test]
fn borrowed_vectors_copy_before_they_change() {
    let bytes = QuorVec::<u16>::from(&[10, 20][..]).as_bytes().to_vec();
    let borrowed = QuorVec::<u16>::parse_bytes(&bytes).unwrap();

    let mut grown = borrowed.clone();
    assert!(!grown.is_owned());
    grown.push(30);
    grown.to_mut()[0] = 11_u16.to_unaligned();
    assert!(grown.is_owned());
    assert_eq!(grown.to_vec(), [11, 20, 30]);
    assert_eq!(borrowed.to_vec(), [10, 20]);
    assert_eq!(bytes, [10, 0, 20, 0]);

    // `into_owned` ends the borrow of `bytes`.
    let owned: QuorVec<'static, u16> = borrowed.into_owned();
    drop(bytes);
    assert_eq!(owned.to_vec(), [10, 20]);

    let collected: QuorVec<char> = "héllo".chars().collect();
    assert_eq!(collected.iter().collect::<String>(), "héllo");
    let empty = QuorVec::<u64>::new();
    assert!(empty.is_empty() && !empty.is_owned() && empty.as_bytes().is_empty());
    assert_eq!(empty, QuorVec::default());
}

#[test]
fn comparisons_follow_the_values_not_the_storage() {
    let owned = QuorVec::<i16>::from(&[-1, 5][..]);
    let bytes = owned.as_bytes().to_vec();
    let borrowed = QuorVec::<i16>::parse_bytes(&bytes).unwrap();
    assert_eq!(owned, borrowed);
    assert_eq!(hash_of(&owned), hash_of(&borrowed));
    assert_eq!(hash_of(&owned), hash_of(&*borrowed));

    // -1 is 0xFFFF in bytes, but orders below 0 as an i16.
    let cases: &[(&[i16], &[i16])] = &[
        (&[-1], &[0]),
        (&[-1, 5], &[-1, 6]),
        (&[], &[-5]),
        (&[3], &[3, 0]),
    ];
    for &(low, high) in cases {
        assert!(
            QuorVec::from(low) < QuorVec::from(high),
            "{low:?} < {high:?}"
        );
    }
    assert_ne!(QuorVec::<i16>::from(&[1][..]), QuorVec::from(&[1, 1][..]));
    assert_eq!(format!("{owned:?}"), "[-1, 5]");
}
