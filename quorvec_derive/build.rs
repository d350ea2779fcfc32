//! Compiles the C++ engine under `engine/` into the static library the proc macro links.
//!
//! The tools are chosen as `cc` crate users expect: `CXX`, `CXXFLAGS`, `AR` and `CXXSTDLIB`,
//! each also read as `HOST_<VAR>`, `<VAR>_<triple>` and `<VAR>_<triple_with_underscores>`, the
//! most specific form winning. It is written by hand because compiling `cc` itself would add
//! about 1.1 s of CPU to every clean build (bench/README.md); on Windows `cc` only finds MSVC.
//!
//! The flags never depend on the cargo profile: proc macros are built unoptimised by default,
//! and the engine, which runs on every macro call, is built at one cheap optimising level.
//! The sources are compiled as a few unity translation units, as many at once as cargo's
//! jobserver has tokens free right now, so a busy machine builds the engine as one unit.

use std::cmp::Reverse;
use std::env;
use std::ffi::OsString;
use std::fmt::Write as _;
use std::fs::{self, File};
use std::io::{self, ErrorKind, Read, Write};
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Output, Stdio};

/// The static library built into `OUT_DIR`.
const LIBRARY: &str = "quorvec_engine";
/// Least compile cost per unit, in the tokens of `compile_cost`: each unit parses the headers
/// and compiles the same inline functions again, about 12,000 such tokens of work (each unit
/// past the first adds a fifth of the one-unit compile today), so a unit should bring more
/// than twice that of its own, or it spends more CPU on repeats than it saves in wall time.
const MIN_UNIT_COST: u64 = 28_000;
/// What a string adds to a file's compile cost, in plain tokens. The engine's strings are
/// mostly the generators' Rust templates and messages, and the code around them builds
/// `Template`s, `std::string`s and token streams, whose temporaries and cleanups make the
/// compiler emit about three times more per token than for the lexer's or the wire format's
/// scalar code. These weights fit the measured costs of units best (bench/README.md).
const STRING_COST: u64 = 90;
/// What each further literal joined to a string adds (`"…" "…"`, a template written over
/// several lines): longer templates and messages come with more code around them.
const STRING_LINE_COST: u64 = STRING_COST / 2;
/// Compilers tried in turn when no variable names one (not on MSVC targets).
const DEFAULT_COMPILERS: [&str; 3] = ["c++", "g++", "clang++"];

/// Start of every message about a missing or unusable compiler.
const NEEDS_COMPILER: &str = "quorvec_derive needs a C++20 compiler";

fn main() {
    if let Err(failure) = build() {
        eprint!("{}", failure.output);
        eprintln!("error: {}", failure.message);
        process::exit(1);
    }
}

/// Compiles the engine and tells cargo how to link it.
fn build() -> Result<(), Failure> {
    let host = Host::from_env();
    let engine = PathBuf::from(cargo_var("CARGO_MANIFEST_DIR")).join("engine");
    println!("cargo:rerun-if-changed={}", engine.display());

    let toolchain = Toolchain::find(&host)?;
    let sources = engine_sources(&engine)?;
    let jobserver = Jobserver::from_env();
    let extra = match &jobserver {
        Some(server) => server.try_acquire(max_units(&sources, host.num_jobs) - 1),
        None => Tokens::none(),
    };
    let units = plan_units(sources, 1 + extra.count());
    // Not a directive: cargo keeps it in the script's output file, for whoever wonders.
    let mut flags = String::new();
    for flag in &toolchain.flags {
        flags.push(' ');
        flags.push_str(flag);
    }
    println!(
        "engine: {}{flags}; units:{}",
        toolchain.cxx.describe(),
        describe_units(&units)
    );
    let objects = compile_units(&toolchain, &units, &engine, &host.out_dir)?;
    drop(extra);

    let library = host.out_dir.join(toolchain.library_file(&host));
    archive(&toolchain, &library, &objects)?;
    println!("cargo:rustc-link-search=native={}", host.out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    if let Some(stdlib) = &toolchain.stdlib {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
    Ok(())
}

// --- errors -------------------------------------------------------------------

/// Why the build stops: one line for cargo's error block, after the tool's own output.
struct Failure {
    message: String,
    output: String,
}

impl Failure {
    /// A failure with nothing to show but its message.
    fn line(message: String) -> Failure {
        Failure {
            message,
            output: String::new(),
        }
    }

    /// A tool that ran and failed: its output, then the message.
    fn tool(message: String, output: &Output) -> Failure {
        let mut text = String::from_utf8_lossy(&output.stdout).into_owned();
        text.push_str(&String::from_utf8_lossy(&output.stderr));
        if !text.is_empty() && !text.ends_with('\n') {
            text.push('\n');
        }
        Failure {
            message,
            output: text,
        }
    }
}

/// A variable cargo always sets for build scripts.
fn cargo_var(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| panic!("cargo sets {name} for build scripts"))
}

// --- host and settings -------------------------------------------------------------

/// The machine the proc macro is built for, which is always the host.
struct Host {
    triple: String,
    os: String,
    target_env: String,
    crt_static: bool,
    out_dir: PathBuf,
    num_jobs: usize,
}

impl Host {
    /// Reads what cargo passes to build scripts; `CARGO_CFG_*` describe the host here.
    fn from_env() -> Host {
        let features = env::var("CARGO_CFG_TARGET_FEATURE").unwrap_or_default();
        Host {
            triple: cargo_var("HOST"),
            os: cargo_var("CARGO_CFG_TARGET_OS"),
            target_env: env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default(),
            crt_static: features.split(',').any(|f| f == "crt-static"),
            out_dir: PathBuf::from(cargo_var("OUT_DIR")),
            num_jobs: env::var("NUM_JOBS")
                .ok()
                .and_then(|n| n.parse().ok())
                .unwrap_or(1),
        }
    }

    fn is_msvc(&self) -> bool {
        self.target_env == "msvc"
    }
}

/// A variable that was set, with the name of the form it was found under.
struct Setting {
    var: String,
    value: String,
}

/// Reads `name` in the forms `cc` honours, most specific first, and asks cargo to rerun
/// when any of them changes. A proc macro runs on the host, so `TARGET_<VAR>` is not read.
fn setting(name: &str, host: &Host) -> Option<Setting> {
    let forms = [
        format!("{name}_{}", host.triple),
        format!("{name}_{}", host.triple.replace('-', "_")),
        format!("HOST_{name}"),
        name.to_string(),
    ];
    for var in &forms {
        println!("cargo:rerun-if-env-changed={var}");
    }
    forms
        .into_iter()
        .find_map(|var| env::var(&var).ok().map(|value| Setting { var, value }))
}

/// A setting that names a program; an empty value counts as unset.
fn program_setting(name: &str, host: &Host) -> Option<Setting> {
    setting(name, host).filter(|s| !s.value.trim().is_empty())
}

// --- tools ---------------------------------------------------------------------

/// A program with the arguments and environment it always runs with.
struct Tool {
    program: OsString,
    args: Vec<OsString>,
    envs: Vec<(OsString, OsString)>,
    /// Where it came from, for messages: `CXX`, `HOST_AR`, ... or `default`.
    origin: String,
}

impl Tool {
    /// A program looked up on the PATH.
    fn named(program: &str) -> Tool {
        Tool {
            program: program.into(),
            args: Vec::new(),
            envs: Vec::new(),
            origin: "default".into(),
        }
    }

    /// The program a variable names; a value that is not a file is split into a program
    /// and its first arguments, as in `CXX="ccache g++"`.
    fn from_setting(setting: &Setting) -> Tool {
        let value = setting.value.trim();
        let mut words = value.split_whitespace();
        let mut tool = if Path::new(value).is_file() {
            Tool::named(value)
        } else {
            let program = words.next().unwrap_or(value);
            let mut tool = Tool::named(program);
            tool.args = words.map(OsString::from).collect();
            tool
        };
        tool.origin = setting.var.clone();
        tool
    }

    /// A tool `cc` found in the Visual Studio installation, or the bare name when it found none.
    fn msvc(host: &Host, program: &str) -> Tool {
        find_msvc_tool(host, program).unwrap_or_else(|| Tool::named(program))
    }

    fn command(&self) -> Command {
        let mut command = Command::new(&self.program);
        command.args(&self.args);
        for (key, value) in &self.envs {
            command.env(key, value);
        }
        command
    }

    /// The program's file name without extension, lowercased: `cl`, `clang++`, `llvm-lib`, ...
    fn stem(&self) -> String {
        Path::new(&self.program)
            .file_stem()
            .map(|s| s.to_string_lossy().to_lowercase())
            .unwrap_or_default()
    }

    /// `g++ (from CXX)`, for messages.
    fn describe(&self) -> String {
        let origin = if self.origin == "default" {
            "the default".to_string()
        } else {
            format!("from {}", self.origin)
        };
        format!("`{}` ({origin})", Path::new(&self.program).display())
    }

    /// The variable that selects this kind of tool, for messages.
    fn variable<'a>(&'a self, kind: &'a str) -> &'a str {
        if self.origin == "default" {
            kind
        } else {
            &self.origin
        }
    }
}

#[cfg(windows)]
fn find_msvc_tool(host: &Host, program: &str) -> Option<Tool> {
    let found = cc::windows_registry::find(&host.triple, program)?;
    let mut tool = Tool::named(program);
    tool.program = found.get_program().to_owned();
    tool.args = found.get_args().map(|a| a.to_owned()).collect();
    for (key, value) in found.get_envs() {
        if let Some(value) = value {
            tool.envs.push((key.to_owned(), value.to_owned()));
        }
    }
    Some(tool)
}

#[cfg(not(windows))]
fn find_msvc_tool(_host: &Host, _program: &str) -> Option<Tool> {
    None
}

/// How the compiler takes its arguments.
#[derive(Clone, Copy, PartialEq)]
enum Style {
    Gcc,
    Clang,
    /// `cl.exe` and `clang-cl`.
    Msvc,
}

/// The compiler, its flags, the archiver and the C++ runtime to link.
struct Toolchain {
    cxx: Tool,
    style: Style,
    flags: Vec<String>,
    /// `CXXFLAGS` in its winning form, for messages.
    flags_var: String,
    ar: Tool,
    stdlib: Option<String>,
}

impl Toolchain {
    fn find(host: &Host) -> Result<Toolchain, Failure> {
        let (cxx, style) = find_compiler(host)?;
        let user_flags = setting("CXXFLAGS", host);
        let flags_var = user_flags
            .as_ref()
            .map_or("CXXFLAGS".to_string(), |s| s.var.clone());
        let mut flags = base_flags(style, host);
        if let Some(s) = &user_flags {
            flags.extend(s.value.split_whitespace().map(String::from));
        }
        let ar = match program_setting("AR", host) {
            Some(s) => Tool::from_setting(&s),
            None if host.is_msvc() => Tool::msvc(host, "lib.exe"),
            None => Tool::named("ar"),
        };
        // A `-stdlib=` may come with the compiler (`CXX="clang++ -stdlib=libc++"`) or in the
        // flags, which follow it on the command line and so win.
        let args = cxx.args.iter().filter_map(|a| a.to_str());
        let stdlib = cxx_stdlib(host, args.chain(flags.iter().map(String::as_str)));
        Ok(Toolchain {
            cxx,
            style,
            flags,
            flags_var,
            ar,
            stdlib,
        })
    }

    /// `libquorvec_engine.a`, or `quorvec_engine.lib` where rustc links MSVC libraries.
    fn library_file(&self, host: &Host) -> String {
        if host.is_msvc() {
            format!("{LIBRARY}.lib")
        } else {
            format!("lib{LIBRARY}.a")
        }
    }

    fn object_extension(&self) -> &'static str {
        if self.style == Style::Msvc {
            "obj"
        } else {
            "o"
        }
    }

    /// The command that compiles one source file into one object.
    fn compile_command(&self, source: &Path, object: &Path, include: &Path) -> Command {
        let mut command = self.cxx.command();
        command.args(&self.flags);
        if self.style == Style::Msvc {
            command
                .arg(format!("/I{}", include.display()))
                .arg("/c")
                .arg(source);
            command.arg(format!("/Fo{}", object.display()));
        } else {
            command
                .arg("-I")
                .arg(include)
                .arg("-c")
                .arg(source)
                .arg("-o")
                .arg(object);
        }
        command
    }
}

/// The compiler a variable names, else the platform's usual one.
fn find_compiler(host: &Host) -> Result<(Tool, Style), Failure> {
    if let Some(s) = program_setting("CXX", host) {
        let cxx = Tool::from_setting(&s);
        if is_msvc_style(&cxx) {
            return Ok((cxx, Style::Msvc));
        }
        return match probe_style(&cxx)? {
            Some(style) => Ok((cxx, style)),
            None => Err(Failure::line(format!(
                "{NEEDS_COMPILER}: {} was not found; set {} to one, e.g. {}=clang++",
                cxx.describe(),
                s.var,
                s.var
            ))),
        };
    }
    if host.is_msvc() {
        return Ok((Tool::msvc(host, "cl.exe"), Style::Msvc));
    }
    let mut tried = String::new();
    for name in DEFAULT_COMPILERS {
        let cxx = Tool::named(name);
        if let Some(style) = probe_style(&cxx)? {
            return Ok((cxx, style));
        }
        tried.push_str(if tried.is_empty() { "`" } else { ", `" });
        tried.push_str(name);
        tried.push('`');
    }
    Err(Failure::line(format!(
        "{NEEDS_COMPILER}: none of {tried} was found; set CXX to one, e.g. CXX=clang++"
    )))
}

fn is_msvc_style(cxx: &Tool) -> bool {
    let stem = cxx.stem();
    stem == "cl" || stem.starts_with("clang-cl")
}

/// Asks a GCC-style compiler for its version: Clang or GCC, or None when it does not exist.
fn probe_style(cxx: &Tool) -> Result<Option<Style>, Failure> {
    match cxx.command().arg("--version").output() {
        Ok(out) => {
            let banner = String::from_utf8_lossy(&out.stdout);
            Ok(Some(if banner.contains("clang") {
                Style::Clang
            } else {
                Style::Gcc
            }))
        }
        Err(e) if e.kind() == ErrorKind::NotFound => Ok(None),
        Err(e) => Err(Failure::line(format!("cannot run {}: {e}", cxx.describe()))),
    }
}

/// Flags before the user's `CXXFLAGS`, which may override them.
///
/// Per compiler, the level that costs least to compile while still inlining the standard
/// library's small functions: unoptimised, the engine is several times slower at expanding
/// (bench/README.md).
fn base_flags(style: Style, host: &Host) -> Vec<String> {
    let flags: &[&str] = match style {
        Style::Gcc => &["-std=c++20", "-Og", "-fvisibility=hidden"],
        Style::Clang => &["-std=c++20", "-Oz", "-fvisibility=hidden"],
        Style::Msvc => &["/nologo", "/std:c++20", "/EHsc", "/O1", "/utf-8"],
    };
    let mut flags: Vec<String> = flags.iter().map(|f| f.to_string()).collect();
    match style {
        // The CRT rustc links: the DLL one unless the target asks for a static CRT.
        Style::Msvc => flags.push(if host.crt_static { "/MT" } else { "/MD" }.into()),
        _ if host.os != "windows" => flags.push("-fPIC".into()),
        _ => {}
    }
    flags
}

/// The C++ runtime to link: `CXXSTDLIB` (empty for none), else the one the last `-stdlib=`
/// of the compiler's arguments chooses, else the platform's usual one. MSVC links its
/// runtime through the objects themselves.
fn cxx_stdlib<'a>(host: &Host, args: impl Iterator<Item = &'a str>) -> Option<String> {
    if let Some(s) = setting("CXXSTDLIB", host) {
        return Some(s.value).filter(|v| !v.is_empty());
    }
    if host.is_msvc() {
        return None;
    }
    let chosen = args.filter_map(|f| f.strip_prefix("-stdlib=")).last();
    let stdlib = match (chosen, host.os.as_str()) {
        (Some("libc++"), _) => "c++",
        (Some(_), _) => "stdc++",
        (None, "macos" | "ios" | "tvos" | "watchos" | "visionos" | "freebsd" | "openbsd") => "c++",
        (None, "android") => "c++_shared",
        (None, _) => "stdc++",
    };
    Some(stdlib.to_string())
}

// --- sources and units ------------------------------------------------------------

/// An engine source file, by its path relative to `engine/`.
struct Source {
    relative: String,
    /// Its `compile_cost`.
    cost: u64,
}

/// Every `.cpp` under `engine/`, in path order.
fn engine_sources(engine: &Path) -> Result<Vec<Source>, Failure> {
    let unreadable =
        |dir: &Path, e: io::Error| Failure::line(format!("cannot read {}: {e}", dir.display()));
    let mut sources = Vec::new();
    let mut dirs = vec![engine.to_path_buf()];
    while let Some(dir) = dirs.pop() {
        for entry in fs::read_dir(&dir).map_err(|e| unreadable(&dir, e))? {
            let path = entry.map_err(|e| unreadable(&dir, e))?.path();
            if path.is_dir() {
                dirs.push(path);
            } else if path.extension().is_some_and(|x| x == "cpp") {
                let text = fs::read(&path).map_err(|e| unreadable(&path, e))?;
                let cost = compile_cost(&text);
                let relative = path.strip_prefix(engine).expect("under engine/");
                let relative = relative.to_string_lossy().replace('\\', "/");
                let at = sources.partition_point(|s: &Source| s.relative < relative);
                sources.insert(at, Source { relative, cost });
            }
        }
    }
    Ok(sources)
}

/// An estimate of what a source file costs to compile, from its text alone, so that it follows
/// the files as they change: its words and punctuation outside comments, one each, and
/// `STRING_COST` for each string. Bytes were a rougher guide: by bytes, the generators all
/// went into the largest unit, which took 18 % over the mean.
fn compile_cost(text: &[u8]) -> u64 {
    let mut cost = 0;
    let mut previous = Lexeme::Blank;
    let mut at = 0;
    while at < text.len() {
        let (lexeme, end) = next_lexeme(text, at);
        cost += match (&lexeme, &previous) {
            (Lexeme::Blank, _) => 0,
            (Lexeme::Token, _) => 1,
            (Lexeme::String, Lexeme::String) => STRING_LINE_COST,
            (Lexeme::String, _) => STRING_COST,
        };
        if !matches!(lexeme, Lexeme::Blank) {
            previous = lexeme;
        }
        at = end;
    }
    cost
}

/// What `compile_cost` tells apart in C++ source.
enum Lexeme {
    /// White space and comments.
    Blank,
    /// A word, number, character literal or punctuation character.
    Token,
    /// A string literal, raw or not.
    String,
}

/// The lexeme that starts at `text[at]`, and where it ends.
fn next_lexeme(text: &[u8], at: usize) -> (Lexeme, usize) {
    let rest = &text[at..];
    match rest {
        [b'/', b'/', ..] => (Lexeme::Blank, end_of(text, at, b"\n")),
        [b'/', b'*', ..] => (Lexeme::Blank, end_of(text, at + 2, b"*/")),
        [b'"', ..] => (Lexeme::String, quoted_end(text, at)),
        [b'\'', ..] => (Lexeme::Token, quoted_end(text, at)),
        [c, ..] if c.is_ascii_whitespace() => (Lexeme::Blank, at + 1),
        [c, ..] if is_word_byte(*c) => {
            let end = word_end(text, at);
            if text[end - 1] == b'R' && text.get(end) == Some(&b'"') {
                (Lexeme::String, raw_string_end(text, end))
            } else {
                (Lexeme::Token, end)
            }
        }
        _ => (Lexeme::Token, at + 1),
    }
}

fn is_word_byte(c: u8) -> bool {
    c.is_ascii_alphanumeric() || c == b'_' || !c.is_ascii()
}

/// The end of the word at `at`; a number keeps its digit separators (`1'000`).
fn word_end(text: &[u8], at: usize) -> usize {
    let number = text[at].is_ascii_digit();
    let mut end = at + 1;
    while end < text.len() {
        let separator =
            number && text[end] == b'\'' && text.get(end + 1).is_some_and(|&c| is_word_byte(c));
        if !is_word_byte(text[end]) && !separator {
            break;
        }
        end += 1;
    }
    end
}

/// Just past the quote that closes the literal opened at `text[at]`, or the end of its line
/// when it is not closed there.
fn quoted_end(text: &[u8], at: usize) -> usize {
    let quote = text[at];
    let mut end = at + 1;
    while end < text.len() && text[end] != quote && text[end] != b'\n' {
        end += if text[end] == b'\\' { 2 } else { 1 };
    }
    (end + 1).min(text.len())
}

/// Just past the raw string `"delim( ... )delim"` whose opening quote is `text[quote]`.
fn raw_string_end(text: &[u8], quote: usize) -> usize {
    let open = end_of(text, quote, b"(");
    if open == text.len() {
        return open;
    }
    let mut close = b")".to_vec();
    close.extend_from_slice(&text[quote + 1..open - 1]);
    close.push(b'"');
    end_of(text, open, &close)
}

/// Just past the first `needle` at or after `at`, or the end of the text.
fn end_of(text: &[u8], at: usize, needle: &[u8]) -> usize {
    text[at..]
        .windows(needle.len())
        .position(|w| w == needle)
        .map_or(text.len(), |i| at + i + needle.len())
}

/// The most units worth compiling at once: enough work for each, and no more than cargo's `-j`.
fn max_units(sources: &[Source], num_jobs: usize) -> usize {
    let total: u64 = sources.iter().map(|s| s.cost).sum();
    let by_cost = usize::try_from(total / MIN_UNIT_COST).unwrap_or(usize::MAX);
    by_cost.min(num_jobs).min(sources.len()).max(1)
}

/// Splits the sources into `count` units of about equal cost: costliest file first into the
/// cheapest unit. Each unit keeps path order, like the unity build CMake checks.
fn plan_units(sources: Vec<Source>, count: usize) -> Vec<Vec<Source>> {
    let mut costliest_first: Vec<usize> = (0..sources.len()).collect();
    // Stable: files of equal cost go in path order.
    costliest_first.sort_by_key(|&index| Reverse(sources[index].cost));
    let mut unit_of = vec![0; sources.len()];
    let mut costs = vec![0u64; count];
    for index in costliest_first {
        let cheapest = cheapest_unit(&costs);
        unit_of[index] = cheapest;
        costs[cheapest] += sources[index].cost;
    }
    let mut units: Vec<Vec<Source>> = Vec::new();
    units.resize_with(count, Vec::new);
    for (source, unit) in sources.into_iter().zip(unit_of) {
        units[unit].push(source);
    }
    units.retain(|unit| !unit.is_empty());
    units
}

/// The first of the units that cost least so far.
fn cheapest_unit(costs: &[u64]) -> usize {
    let mut cheapest = 0;
    for (index, &cost) in costs.iter().enumerate() {
        if cost < costs[cheapest] {
            cheapest = index;
        }
    }
    cheapest
}

/// `syntax/parser.cpp | syntax/lexer.cpp | ffi.cpp lib.cpp ...`
fn describe_units(units: &[Vec<Source>]) -> String {
    let mut text = String::new();
    for (index, unit) in units.iter().enumerate() {
        text.push_str(if index == 0 { "" } else { " |" });
        for source in unit {
            text.push(' ');
            text.push_str(&source.relative);
        }
    }
    text
}

/// Writes the unit's source: the file itself, or a unity file that includes each of its files.
fn unit_source(
    index: usize,
    unit: &[Source],
    engine: &Path,
    out_dir: &Path,
) -> Result<PathBuf, Failure> {
    if let [only] = unit {
        return Ok(engine.join(&only.relative));
    }
    let mut text = String::new();
    for source in unit {
        let _ = writeln!(text, "#include \"{}\"", source.relative);
    }
    let path = out_dir.join(format!("engine_unit{index}.cpp"));
    fs::write(&path, text)
        .map_err(|e| Failure::line(format!("cannot write {}: {e}", path.display())))?;
    Ok(path)
}

/// Compiles every unit at once, one compiler process each; returns the objects.
fn compile_units(
    tc: &Toolchain,
    units: &[Vec<Source>],
    engine: &Path,
    out_dir: &Path,
) -> Result<Vec<PathBuf>, Failure> {
    let mut objects = Vec::new();
    let mut running = Vec::new();
    for (index, unit) in units.iter().enumerate() {
        let source = unit_source(index, unit, engine, out_dir)?;
        let object = out_dir.join(format!("engine_unit{index}.{}", tc.object_extension()));
        let mut command = tc.compile_command(&source, &object, engine);
        running.push(
            command
                .stdout(Stdio::piped())
                .stderr(Stdio::piped())
                .spawn(),
        );
        objects.push(object);
    }
    // Every compiler finishes before any failure is reported, so none outlives the script.
    let mut results = Vec::new();
    for child in running {
        results.push(child.and_then(Child::wait_with_output));
    }
    for (result, unit) in results.into_iter().zip(units) {
        check_compile(tc, result, unit)?;
    }
    Ok(objects)
}

fn check_compile(
    tc: &Toolchain,
    result: io::Result<Output>,
    unit: &[Source],
) -> Result<(), Failure> {
    let mut files = String::new();
    for source in unit {
        let separator = if files.is_empty() { "" } else { ", " };
        let _ = write!(files, "{separator}engine/{}", source.relative);
    }
    match result {
        Ok(out) if out.status.success() => Ok(()),
        Ok(out) => Err(Failure::tool(
            format!(
                "{NEEDS_COMPILER}: {} failed on {files}{}; {} selects the compiler, {} adds flags",
                tc.cxx.describe(),
                killed(&out),
                tc.cxx.variable("CXX"),
                tc.flags_var
            ),
            &out,
        )),
        Err(e) if e.kind() == ErrorKind::NotFound => Err(Failure::line(format!(
            "{NEEDS_COMPILER}: {} was not found; set {} to one",
            tc.cxx.describe(),
            tc.cxx.variable("CXX")
        ))),
        Err(e) => Err(Failure::line(format!(
            "cannot run {}: {e}",
            tc.cxx.describe()
        ))),
    }
}

/// How a tool that ended without an exit code was stopped, such as ` (signal: 9 (SIGKILL))`:
/// a compiler killed when memory runs out often prints nothing at all.
fn killed(out: &Output) -> String {
    match out.status.code() {
        Some(_) => String::new(),
        None => format!(" ({})", out.status),
    }
}

/// Bundles the objects into the static library, replacing any older one.
fn archive(tc: &Toolchain, library: &Path, objects: &[PathBuf]) -> Result<(), Failure> {
    let _ = fs::remove_file(library);
    let mut command = tc.ar.command();
    if matches!(tc.ar.stem().as_str(), "lib" | "llvm-lib") {
        command
            .arg("/nologo")
            .arg(format!("/OUT:{}", library.display()));
    } else {
        command.arg("crs").arg(library);
    }
    command.args(objects);
    let failed = |e: io::Error| {
        let what = if e.kind() == ErrorKind::NotFound {
            "was not found".to_string()
        } else {
            format!("cannot run: {e}")
        };
        Failure::line(format!(
            "the archiver {} {what}; set {} to one",
            tc.ar.describe(),
            tc.ar.variable("AR")
        ))
    };
    let out = command.output().map_err(failed)?;
    if !out.status.success() {
        let message = format!(
            "the archiver {} failed on the engine's objects",
            tc.ar.describe()
        );
        return Err(Failure::tool(message, &out));
    }
    Ok(())
}

// --- jobserver -------------------------------------------------------------------

/// Cargo's jobserver, opened so that a token can be asked for without waiting.
struct Jobserver {
    read: File,
    write: File,
}

/// Tokens taken from the jobserver; dropping them gives them back.
struct Tokens<'a> {
    server: Option<&'a Jobserver>,
    bytes: Vec<u8>,
}

impl Tokens<'_> {
    fn none() -> Tokens<'static> {
        Tokens {
            server: None,
            bytes: Vec::new(),
        }
    }

    fn count(&self) -> usize {
        self.bytes.len()
    }
}

impl Drop for Tokens<'_> {
    fn drop(&mut self) {
        if let Some(server) = self.server {
            let _ = (&server.write).write_all(&self.bytes);
        }
    }
}

impl Jobserver {
    /// The jobserver in `CARGO_MAKEFLAGS`, when this platform can read it without blocking.
    /// Without one the engine is one unit: the script's own token is all it may use.
    fn from_env() -> Option<Jobserver> {
        let flags = env::var("CARGO_MAKEFLAGS").ok()?;
        let auth = flags.split_whitespace().rev().find_map(|f| {
            f.strip_prefix("--jobserver-auth=")
                .or_else(|| f.strip_prefix("--jobserver-fds="))
        })?;
        open_jobserver(auth)
    }

    /// Takes up to `wanted` tokens that are free now.
    fn try_acquire(&self, wanted: usize) -> Tokens<'_> {
        let mut tokens = Tokens {
            server: Some(self),
            bytes: Vec::new(),
        };
        let mut byte = [0u8];
        while tokens.bytes.len() < wanted {
            match (&self.read).read(&mut byte) {
                Ok(1) => tokens.bytes.push(byte[0]),
                Err(e) if e.kind() == ErrorKind::Interrupted => {}
                // No token free (WouldBlock), or the jobserver is gone.
                _ => break,
            }
        }
        tokens
    }
}

/// Opens `fifo:PATH`, or the `R,W` pipe descriptors through /proc, which gives this process
/// its own non-blocking handle without changing the one cargo reads.
#[cfg(unix)]
fn open_jobserver(auth: &str) -> Option<Jobserver> {
    use std::fs::OpenOptions;
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};

    let nonblocking = nonblocking_flag()?;
    let (read_path, write_path) = match auth.strip_prefix("fifo:") {
        Some(path) => (PathBuf::from(path), PathBuf::from(path)),
        None => {
            let (r, w) = auth.split_once(',')?;
            (
                descriptor_path(r.parse().ok()?)?,
                descriptor_path(w.parse().ok()?)?,
            )
        }
    };
    let is_fifo = |p: &Path| fs::metadata(p).is_ok_and(|m| m.file_type().is_fifo());
    if !is_fifo(&read_path) || !is_fifo(&write_path) {
        return None;
    }
    let fifo = auth.starts_with("fifo:");
    let read = OpenOptions::new()
        .read(true)
        .write(fifo)
        .custom_flags(nonblocking)
        .open(&read_path)
        .ok()?;
    let write = OpenOptions::new()
        .write(true)
        .read(fifo)
        .open(&write_path)
        .ok()?;
    Some(Jobserver { read, write })
}

#[cfg(not(unix))]
fn open_jobserver(_auth: &str) -> Option<Jobserver> {
    None
}

/// An inherited descriptor as a path that opens a new handle to the same pipe (Linux only:
/// elsewhere `/dev/fd` duplicates the descriptor, whose blocking mode cargo relies on).
#[cfg(unix)]
fn descriptor_path(fd: u32) -> Option<PathBuf> {
    cfg!(target_os = "linux").then(|| PathBuf::from(format!("/proc/self/fd/{fd}")))
}

/// `O_NONBLOCK` where its value is known.
#[cfg(unix)]
fn nonblocking_flag() -> Option<i32> {
    if cfg!(any(
        target_os = "macos",
        target_os = "ios",
        target_os = "freebsd",
        target_os = "netbsd",
        target_os = "openbsd",
        target_os = "dragonfly"
    )) {
        Some(0x4)
    } else if cfg!(all(
        target_os = "linux",
        any(
            target_arch = "x86",
            target_arch = "x86_64",
            target_arch = "arm",
            target_arch = "aarch64",
            target_arch = "riscv64",
            target_arch = "powerpc",
            target_arch = "powerpc64",
            target_arch = "s390x",
            target_arch = "loongarch64"
        )
    )) {
        Some(0o4000)
    } else {
        None
    }
}
