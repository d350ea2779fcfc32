//! Validation errors name the runtime's types by the paths users write them with.

use quorvec::ule::{CharULE, MultiFieldsULE, UleError, UnalignedLE, VarULE, ULE};
use quorvec::vecs::{Index16, Index32};
use quorvec::{QuorSlice, VarQuorSlice};

#[test]
fn errors_name_public_paths() {
    let cases: Vec<(UleError, &str)> =
        vec![
        (CharULE::validate_bytes(&[0; 4]).unwrap_err(), "quorvec::ule::CharULE"),
        (CharULE::validate_bytes(&[0, 0xD8, 0]).unwrap_err(), "quorvec::ule::CharULE"),
        (
            UnalignedLE::<4>::validate_bytes(&[0; 3]).unwrap_err(),
            "quorvec::ule::UnalignedLE<4>",
        ),
        (
            <[UnalignedLE<2>; 2]>::validate_bytes(&[0; 3]).unwrap_err(),
            "[quorvec::ule::UnalignedLE<2>; 2]",
        ),
        (
            MultiFieldsULE::<2, Index16>::validate_bytes(&[9, 0]).unwrap_err(),
            "quorvec::ule::MultiFieldsULE<2, quorvec::vecs::Index16>",
        ),
        (
            VarQuorSlice::<str>::validate_bytes(&[1]).unwrap_err(),
            "quorvec::vecs::VarQuorSlice<str>",
        ),
        (
            // A count of 0 is no list.
            VarQuorSlice::<QuorSlice<u16>, Index32>::validate_bytes(&[0; 4]).unwrap_err(),
            "quorvec::vecs::VarQuorSlice<quorvec::vecs::QuorSlice<u16>, quorvec::vecs::Index32>",
        ),
    ];
    for (error, name) in cases {
        assert_eq!(error.type_name(), name, "{error:?}");
        assert!(
            error.to_string().ends_with(&format!("type {name}")),
            "{error}"
        );
    }
}
