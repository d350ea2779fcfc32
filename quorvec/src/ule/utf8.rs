//! UTF-8 validation that runs through long ASCII text faster than `core::str::from_utf8`.

use core::slice::ChunksExact;

/// Bytes per `is_ascii` call while looking for the end of the ASCII prefix.
const ASCII_BLOCK: usize = 4096;

/// The ASCII prefix of a text, found a block at a time so that the caller can
/// interleave another pass with it.
///
/// `is_ascii` runs at memory speed, faster than `from_utf8`'s own ASCII path,
/// so whole blocks of ASCII are skipped first. The prefix ends after an ASCII
/// byte, on a char boundary, so the text is UTF-8 exactly when the rest is.
pub(crate) struct AsciiPrefix<'a> {
    text: &'a [u8],
    blocks: ChunksExact<'a, u8>,
    len: usize,
    open: bool,
}

impl<'a> AsciiPrefix<'a> {
    pub(crate) fn new(text: &'a [u8]) -> Self {
        AsciiPrefix {
            text,
            blocks: text.chunks_exact(ASCII_BLOCK),
            len: 0,
            open: true,
        }
    }

    /// Whole blocks in the text: the most `step` can take.
    pub(crate) fn blocks(&self) -> usize {
        self.text.len() / ASCII_BLOCK
    }

    /// Checks the next block unless the prefix has ended; whether it grew.
    #[inline]
    pub(crate) fn step(&mut self) -> bool {
        self.open = self.open && self.blocks.next().is_some_and(<[u8]>::is_ascii);
        self.len += usize::from(self.open) * ASCII_BLOCK;
        self.open
    }

    /// If the text is UTF-8, the length of its ASCII prefix.
    pub(crate) fn if_utf8(mut self) -> Option<usize> {
        while self.step() {}
        core::str::from_utf8(&self.text[self.len..])
            .ok()
            .map(|_| self.len)
    }
}

/// If `bytes` are UTF-8, the length of a prefix of them that is all ASCII.
/// Input shorter than a block goes to `from_utf8` directly.
pub(crate) fn ascii_prefix_if_utf8(bytes: &[u8]) -> Option<usize> {
    AsciiPrefix::new(bytes).if_utf8()
}
