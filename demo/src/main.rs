//! Declares a `derive(ULE)` record type and validates byte buffers with it.

use quorvec::ule::{AsULE, ULE};

/// One sensor reading as stored on disk: 9 bytes, no alignment.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Reading {
    sensor: u8,
    ok: bool,
    millivolts: <u32 as AsULE>::ULE,
    unit: <char as AsULE>::ULE,
}

fn encode(sensor: u8, ok: bool, millivolts: u32, unit: char) -> Vec<u8> {
    let r = Reading {
        sensor,
        ok,
        millivolts: millivolts.to_unaligned(),
        unit: unit.to_unaligned(),
    };
    Reading::slice_as_bytes(&[r]).to_vec()
}

fn report(label: &str, bytes: &[u8]) {
    match Reading::parse_bytes_to_slice(bytes) {
        Ok(readings) => {
            println!("{label}: {} readings", readings.len());
            for r in readings {
                let (sensor, ok) = (r.sensor, r.ok);
                let mv = u32::from_unaligned(r.millivolts);
                let unit = char::from_unaligned(r.unit);
                println!(
                    "  sensor {sensor}: {mv} m{unit} ({})",
                    if ok { "ok" } else { "faulty" }
                );
            }
        }
        Err(e) => println!("{label}: rejected: {e}"),
    }
}

const SIZE: usize = core::mem::size_of::<Reading>();

fn main() {
    let mut buffer = encode(1, true, 3300, 'V');
    buffer.extend(encode(2, false, 12, 'A'));
    buffer.extend(encode(3, true, 5000, 'V'));
    report("good buffer", &buffer);

    let mut bad_flag = buffer.clone();
    bad_flag[SIZE + 1] = 7; // the second reading's `ok` is neither 0 nor 1
    report("corrupted flag", &bad_flag);

    let mut bad_char = buffer.clone();
    bad_char[2 * SIZE + 8] = 0x11; // the third reading's unit is past U+10FFFF
    report("corrupted unit", &bad_char);

    report("truncated buffer", &buffer[..buffer.len() - 2]);
}
