//! Declares a `derive(ULE)` record type and a `#[make_varule]` struct, and
//! validates byte buffers with them.

use std::borrow::Cow;

use quorvec::make_varule;
use quorvec::ule::{AsULE, ULE};
use quorvec::{QuorVec, VarQuorSlice, VarQuorVec};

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

/// A named series of samples from one sensor. `#[make_varule]` adds
/// `SeriesULE`, its variable-size form: the sensor byte, then the label and
/// the samples behind a small index, all read in place.
#[make_varule(SeriesULE)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Series<'a> {
    sensor: u8,
    label: Cow<'a, str>,
    samples: QuorVec<'a, u32>,
}

fn report_series(label: &str, bytes: &[u8]) {
    match VarQuorSlice::<SeriesULE>::parse_bytes(bytes) {
        Ok(list) => {
            println!("{label}: {} series", list.len());
            for stored in list {
                // Borrows the label and the samples from `bytes`.
                let s = Series::from(stored);
                let borrowed = matches!(s.label, Cow::Borrowed(_)) && !s.samples.is_owned();
                println!(
                    "  sensor {}: {} {:?}{}",
                    s.sensor,
                    s.label,
                    s.samples.to_vec(),
                    if borrowed { " (read in place)" } else { "" }
                );
            }
        }
        Err(e) => println!("{label}: rejected: {e}"),
    }
}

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

    println!();
    let series = [
        Series {
            sensor: 1,
            label: "voltage".into(),
            samples: QuorVec::from(&[3300, 3310, 3290][..]),
        },
        Series {
            sensor: 2,
            label: "current".into(),
            samples: QuorVec::from(&[12, 14][..]),
        },
    ];
    let stored = VarQuorVec::<SeriesULE>::from(&series[..]);
    let bytes = stored.as_bytes().to_vec();
    println!("{} series encoded into {} bytes", series.len(), bytes.len());
    report_series("good series buffer", &bytes);

    let mut bad_label = bytes.clone();
    let at = bad_label
        .windows(7)
        .position(|w| w == b"current")
        .expect("the label is stored as is");
    bad_label[at] = 0xFF; // no longer UTF-8
    report_series("corrupted label", &bad_label);

    // The last series' samples lose half a number.
    report_series("truncated series buffer", &bytes[..bytes.len() - 2]);
}
