//! UTF-8 validation that runs through long ASCII text faster than `core::str::from_utf8`.

/// Bytes per `is_ascii` call while looking for the end of the ASCII prefix.
const ASCII_BLOCK: usize = 4096;

/// If `bytes` are UTF-8, the length of a prefix of them that is all ASCII.
///
/// `is_ascii` runs at memory speed, faster than `from_utf8`'s own ASCII path,
/// so whole blocks of ASCII are skipped first. The prefix ends after an ASCII
/// byte, on a char boundary, so the bytes are UTF-8 exactly when the rest is.
/// Input shorter than a block goes to `from_utf8` directly.
pub(crate) fn ascii_prefix_if_utf8(bytes: &[u8]) -> Option<usize> {
    let ascii = bytes
        .chunks_exact(ASCII_BLOCK)
        .take_while(|block| block.is_ascii())
        .count()
        * ASCII_BLOCK;
    core::str::from_utf8(&bytes[ascii..]).ok().map(|_| ascii)
}
