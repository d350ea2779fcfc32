//! UTF-8 validation that runs through ASCII faster than `core::str::from_utf8`.

/// Bytes per `is_ascii` call while looking for the end of the ASCII prefix.
const ASCII_BLOCK: usize = 4096;

/// What [`check`] found.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub(crate) enum Utf8 {
    /// Every byte is ASCII (so every position is a char boundary).
    Ascii,
    /// UTF-8 with some bytes outside ASCII.
    Valid,
    /// Not UTF-8.
    Invalid,
}

/// Whether `bytes` are UTF-8, and whether they are all ASCII.
///
/// `is_ascii` runs at memory speed, faster than `from_utf8`'s own ASCII path,
/// so the prefix of whole ASCII blocks is skipped first. It ends after an
/// ASCII byte, on a char boundary, so the bytes are UTF-8 exactly when the
/// rest is.
pub(crate) fn check(bytes: &[u8]) -> Utf8 {
    let ascii_blocks = bytes
        .chunks(ASCII_BLOCK)
        .take_while(|block| block.is_ascii())
        .count();
    match bytes.get(ascii_blocks * ASCII_BLOCK..) {
        None | Some([]) => Utf8::Ascii,
        Some(rest) => match core::str::from_utf8(rest) {
            Ok(_) => Utf8::Valid,
            Err(_) => Utf8::Invalid,
        },
    }
}
