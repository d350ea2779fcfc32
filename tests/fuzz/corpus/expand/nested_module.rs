// Macros inside module bodies expand in place; everything else passes through.
#![allow(dead_code)]

pub mod outer {
    use super::*;

    pub const N: usize = { 1 + 1 };

    pub mod inner {
        #[derive(quorvec::ule::ULE, Clone, Copy)]
        #[repr(C, packed)]
        pub struct Deep {
            x: u8,
        }

        impl Deep {
            pub fn x(&self) -> u8 {
                self.x
            }
        }
    }

    macro_rules! twice {
        ($e:expr) => {
            $e + $e
        };
    }
}
