//! Deterministic inputs for the benchmarks.

/// Bytes in each benchmark input.
pub const INPUT_BYTES: usize = 1 << 20;

/// A xorshift generator: the same inputs on every run, without a dependency.
pub struct XorShift(u64);

impl XorShift {
    /// A generator seeded with `seed` (not 0).
    pub fn new(seed: u64) -> Self {
        XorShift(seed)
    }

    /// The next 64 random bits.
    pub fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }

    /// A number below `bound`.
    pub fn below(&mut self, bound: usize) -> usize {
        (self.next() % bound as u64) as usize
    }
}

/// Characters of one to four UTF-8 bytes that words are made of, mostly ASCII.
const ALPHABET: &[char] = &[
    'a', 'e', 'i', 'o', 'u', 'n', 's', 't', 'r', 'l', 'k', 'm', 'é', 'ß', 'ж', '中', '😀',
];

/// How many of `ALPHABET`'s characters are ASCII.
const ASCII_CHARS: usize = 12;

/// A word of `len` characters, one in ten of them outside ASCII unless `ascii`.
fn word(rng: &mut XorShift, len: usize, ascii: bool) -> String {
    (0..len)
        .map(|_| match rng.below(10) {
            0 if !ascii => ALPHABET[ASCII_CHARS + rng.below(ALPHABET.len() - ASCII_CHARS)],
            _ => ALPHABET[rng.below(ASCII_CHARS)],
        })
        .collect()
}

/// Strings of `min..=max` characters whose UTF-8 fills about `total` bytes.
pub fn strings(seed: u64, total: usize, min: usize, max: usize, ascii: bool) -> Vec<String> {
    let mut rng = XorShift::new(seed);
    let mut filled = 0;
    let mut out = Vec::new();
    while filled < total {
        let len = min + rng.below(max - min + 1);
        let s = word(&mut rng, len, ascii);
        filled += s.len();
        out.push(s);
    }
    out
}

/// `len` random bytes.
pub fn random_bytes(seed: u64, len: usize) -> Vec<u8> {
    let mut rng = XorShift::new(seed);
    (0..len).map(|_| rng.next() as u8).collect()
}
