//! `VarQuorCow` and the borrowing conversions that generated code uses.

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use quorvec::__quorvec_internal_reexport::QuorFrom;
use quorvec::ule::{encode_varule_to_box, UleError, VarULE};
use quorvec::{QuorSlice, QuorVec, VarQuorCow, VarQuorSlice, VarQuorVec};

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

#[test]
fn cows_borrow_or_own_the_same_value() {
    let bytes = b"shared".to_vec();
    let borrowed = VarQuorCow::<str>::parse_bytes(&bytes).unwrap();
    assert_eq!(borrowed.as_ptr(), bytes.as_ptr(), "parsing must not copy");
    let owned = VarQuorCow::<str>::new_owned("shared".into());
    assert!(!borrowed.is_owned() && owned.is_owned());
    assert_eq!(borrowed, owned);
    assert_eq!(hash_of(&borrowed), hash_of(&owned));
    assert_eq!(hash_of(&borrowed), hash_of("shared"));
    assert!(VarQuorCow::<str>::from("a") < VarQuorCow::from("b"));
    assert_eq!(format!("{borrowed:?} {owned}"), r#""shared" shared"#);

    // Clones of owned values own their own copy.
    let copy = owned.clone();
    assert_ne!(copy.as_ptr(), owned.as_ptr());
    let kept: VarQuorCow<'static, str> = borrowed.into_owned();
    drop(bytes);
    assert_eq!(&*kept, "shared");
    assert_eq!(
        VarQuorCow::<[u8]>::parse_bytes(&[1, 2]).unwrap().into_box(),
        Box::from([1, 2])
    );
    assert_eq!(
        VarQuorCow::<str>::parse_bytes(b"\xFF"),
        Err(UleError::parse::<str>())
    );

    // Cows encode as their value.
    let list = VarQuorVec::<str>::from(&[VarQuorCow::from("x"), kept][..]);
    assert_eq!(list.iter().collect::<Vec<_>>(), ["x", "shared"]);
    assert_eq!(*encode_varule_to_box::<_, str>(&copy), *"shared");
}

#[test]
fn borrowing_fields_are_rebuilt_from_their_stored_form() {
    let text = "in place";
    let numbers = QuorVec::<u16>::from(&[1, 2][..]);
    let list = VarQuorVec::<str>::from(&["a"][..]);

    let as_ref = <&str as QuorFrom<str>>::quor_from(text);
    let cow = <Cow<str> as QuorFrom<str>>::quor_from(text);
    let bytes = <Cow<[u8]> as QuorFrom<[u8]>>::quor_from(text.as_bytes());
    let quor_vec = <QuorVec<u16> as QuorFrom<QuorSlice<u16>>>::quor_from(&numbers);
    let var_quor_vec = <VarQuorVec<str> as QuorFrom<VarQuorSlice<str>>>::quor_from(&list);
    let var_quor_cow = <VarQuorCow<str> as QuorFrom<str>>::quor_from(text);

    assert_eq!(as_ref.as_ptr(), text.as_ptr());
    assert!(matches!(cow, Cow::Borrowed(s) if s.as_ptr() == text.as_ptr()));
    assert!(matches!(bytes, Cow::Borrowed(_)));
    assert!(!quor_vec.is_owned() && quor_vec.as_bytes().as_ptr() == numbers.as_bytes().as_ptr());
    assert!(
        !var_quor_vec.is_owned() && var_quor_vec.as_bytes().as_ptr() == list.as_bytes().as_ptr()
    );
    assert!(!var_quor_cow.is_owned() && VarULE::as_bytes(&*var_quor_cow).as_ptr() == text.as_ptr());
}
