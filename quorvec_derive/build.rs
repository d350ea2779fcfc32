//! Compiles the C++ engine under `engine/` into a static library.
//!
//! The engine is built optimised in every profile: users build proc macros
//! unoptimised by default, and the engine runs once per macro use.

use std::env;
use std::path::{Path, PathBuf};
use std::process::Command;

fn engine_sources(dir: &Path, out: &mut Vec<PathBuf>) {
    let mut entries: Vec<_> = std::fs::read_dir(dir)
        .unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()))
        .map(|e| e.expect("directory entry").path())
        .collect();
    entries.sort();
    for path in entries {
        if path.is_dir() {
            engine_sources(&path, out);
        } else if path.extension().is_some_and(|x| x == "cpp") {
            out.push(path);
        }
    }
}

fn compile(cxx: &str, source: &Path, include: &Path, object: &Path) {
    let status = Command::new(cxx)
        .args(["-std=c++20", "-O1", "-fPIC", "-fvisibility=hidden", "-c"])
        .arg("-I")
        .arg(include)
        .arg(source)
        .arg("-o")
        .arg(object)
        .status()
        .unwrap_or_else(|e| panic!("cannot run the C++ compiler `{cxx}`: {e}"));
    assert!(
        status.success(),
        "the C++ compiler failed on {}",
        source.display()
    );
}

fn main() {
    let manifest = PathBuf::from(env::var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var("OUT_DIR").expect("OUT_DIR"));
    let engine = manifest.join("engine");
    println!("cargo:rerun-if-changed={}", engine.display());
    println!("cargo:rerun-if-env-changed=CXX");

    let mut sources = Vec::new();
    engine_sources(&engine, &mut sources);
    for s in &sources {
        println!("cargo:rerun-if-changed={}", s.display());
    }
    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".to_string());
    // One translation unit for the whole engine: the standard headers are
    // parsed once, which roughly halves the CPU cost of a clean build.
    let unity = out_dir.join("quorvec_engine.cpp");
    let text: String = sources
        .iter()
        .map(|s| format!("#include \"{}\"\n", s.display()))
        .collect();
    std::fs::write(&unity, text).expect("write the engine's unity source");
    let object = out_dir.join("quorvec_engine.o");
    compile(&cxx, &unity, &engine, &object);

    let archive = out_dir.join("libquorvec_engine.a");
    let _ = std::fs::remove_file(&archive);
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    let status = Command::new(&ar)
        .arg("crs")
        .arg(&archive)
        .arg(&object)
        .status()
        .unwrap_or_else(|e| panic!("cannot run `{ar}`: {e}"));
    assert!(status.success(), "`{ar}` failed");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=quorvec_engine");
    let stdlib = match env::var("CARGO_CFG_TARGET_OS").as_deref() {
        Ok("macos") | Ok("ios") | Ok("freebsd") => "c++",
        _ => "stdc++",
    };
    println!("cargo:rustc-link-lib=dylib={stdlib}");
}
