//! The top of a `Vec` moved out as an iterator: what `drain(first..)` does, for the
//! collects of the decoder.
//!
//! Unoptimised, a `Drain` costs some 200 instructions to set up and drop, through range
//! conversions and the standard library's precondition checks, and a `next` call per item
//! on top of the `fold` that `collect` runs. Here the set-up is a length cut, and the fold
//! a loop that reads each item once.

use std::marker::PhantomData;

/// The items of `items` from `first` on, bottom first; those not taken are dropped with it.
pub(super) fn take_tail<T>(items: &mut Vec<T>, first: usize) -> Tail<'_, T> {
    let end = items.len();
    assert!(
        first <= end && size_of::<T>() != 0,
        "internal error: tail above the top of its stack"
    );
    // SAFETY: `first <= len`, and the items at `first..end` now belong to the tail, which
    // moves each out at most once and drops the rest; the borrow keeps `items` untouched
    // until then.
    unsafe { items.set_len(first) };
    let base = items.as_ptr();
    Tail {
        at: base.wrapping_add(first),
        end: base.wrapping_add(end),
        items: PhantomData,
    }
}

/// Walks by pointer: unoptimised, an index costs a multiplication and an overflow check
/// per item on top.
pub(super) struct Tail<'a, T> {
    at: *const T,
    end: *const T,
    items: PhantomData<&'a mut Vec<T>>,
}

impl<T> Tail<'_, T> {
    // Called per item; unoptimised builds inline only what is marked so.
    #[inline(always)]
    fn move_next(&mut self) -> T {
        // SAFETY: `at != end`: an item of the tail not moved out yet (see `take_tail`).
        let item = unsafe { self.at.read() };
        self.at = self.at.wrapping_add(1);
        item
    }
}

impl<T> Iterator for Tail<'_, T> {
    type Item = T;

    fn next(&mut self) -> Option<T> {
        if self.at == self.end {
            return None;
        }
        Some(self.move_next())
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        // Not zero-sized (checked in `take_tail`).
        let n = (self.end as usize - self.at as usize) / size_of::<T>();
        (n, Some(n))
    }

    fn fold<B, F: FnMut(B, T) -> B>(mut self, init: B, mut f: F) -> B {
        let mut acc = init;
        while self.at != self.end {
            acc = f(acc, self.move_next());
        }
        acc
    }
}

impl<T> Drop for Tail<'_, T> {
    fn drop(&mut self) {
        while self.at != self.end {
            drop(self.move_next());
        }
    }
}

#[cfg(test)]
mod tests {
    use super::take_tail;
    use std::cell::RefCell;

    /// Records its drop, so that a test sees every item dropped exactly once.
    struct Item<'a>(u32, &'a RefCell<Vec<u32>>);

    impl Drop for Item<'_> {
        fn drop(&mut self) {
            self.1.borrow_mut().push(self.0);
        }
    }

    #[test]
    fn moves_the_tail_out_once_and_drops_what_is_left() {
        // (items, first, taken by `next` before the tail is dropped or folded)
        let cases = [
            (0, 0, 0),
            (3, 0, 0),
            (3, 3, 0),
            (5, 2, 1),
            (5, 2, 3),
            (4, 1, 2),
        ];
        for (len, first, taken) in cases {
            for fold in [false, true] {
                let dropped = RefCell::new(Vec::new());
                let mut items: Vec<Item> = (0..len).map(|n| Item(n, &dropped)).collect();
                let mut seen = Vec::new();
                let mut tail = take_tail(&mut items, first as usize);
                assert_eq!(
                    tail.size_hint(),
                    (
                        len as usize - first as usize,
                        Some(len as usize - first as usize)
                    )
                );
                for _ in 0..taken {
                    seen.extend(tail.next().map(|item| item.0));
                }
                if fold {
                    tail.fold((), |(), item| seen.push(item.0));
                } else {
                    drop(tail);
                }
                let case = (len, first, taken, fold);
                let expected_seen: Vec<u32> = if fold {
                    (first..len).collect()
                } else {
                    (first..len.min(first + taken)).collect()
                };
                assert_eq!(seen, expected_seen, "{case:?}");
                let mut tail_dropped = dropped.borrow().clone();
                tail_dropped.sort();
                assert_eq!(tail_dropped, (first..len).collect::<Vec<_>>(), "{case:?}");
                assert_eq!(items.len(), first as usize, "{case:?}");
                drop(items);
                assert_eq!(dropped.borrow().len(), len as usize, "{case:?}");
            }
        }
    }
}
