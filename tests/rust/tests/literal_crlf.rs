//! A string whose line continuation holds CR CR LF in the file. rustc turns that into CR LF
//! (and warns that the continuation skips a line), so the literal reaches the macros with a
//! CRLF in its text, which they take as rustc does. The items are in a file of their own, whose
//! bytes git and rustfmt leave alone.

use quorvec::ule::{AsULE, ULE};

include!("literal_crlf/items.in");

#[test]
fn strings_keeping_a_crlf_from_their_file_pass_through_the_macros() {
    let spaced = [Spaced { x: 7 }];
    assert_eq!(
        Spaced::parse_bytes_to_slice(&[7]).map(|s| s.len()),
        Ok(spaced.len())
    );
    let day = Day { day: 21 };
    assert_eq!(Day::from_unaligned(day.to_unaligned()), day);
}
