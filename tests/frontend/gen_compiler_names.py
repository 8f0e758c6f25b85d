#!/usr/bin/env python3
"""Writes frontend/preproc_compiler_names.inc: every name gcc or clang
predefines for C on some target, asked of the compilers of this machine.

    python3 tests/frontend/gen_compiler_names.py > frontend/preproc_compiler_names.inc

The macro names are those `-dM -E -x c /dev/null` prints: gcc at -O0, -O2
and -Os, and clang for every target `clang -print-targets` lists, alone and
with -linux-gnu. The built-in names are the candidates below that a
compiler takes as defined (`#ifdef NAME`) without printing a -dM line; each
is marked with whether gcc does.
"""
import os
import subprocess
import sys
import tempfile

# Names a compiler may take as defined without printing them under -dM: the
# operators and names the preprocessor keeps built in.
CANDIDATES = [
    "_Pragma", "__BASE_FILE__", "__COUNTER__", "__DATE__", "__FILE_NAME__", "__FILE__",
    "__INCLUDE_LEVEL__", "__LINE__", "__MODULE__", "__TIMESTAMP__", "__TIME__",
    "__VA_ARGS__", "__VA_OPT__", "__building_module", "__has_attribute", "__has_builtin",
    "__has_c_attribute", "__has_constexpr_builtin", "__has_cpp_attribute",
    "__has_declspec_attribute", "__has_embed", "__has_extension", "__has_feature",
    "__has_include", "__has_include_next", "__has_warning", "__is_identifier",
    "__is_target_arch", "__is_target_environment", "__is_target_os",
    "__is_target_variant_environment", "__is_target_variant_os", "__is_target_vendor",
]

# Targets whose name in the list is not a spelling --target takes.
SPELLINGS = {"x86": "i386", "x86-64": "x86_64", "aarch64_32": "arm64_32-apple-watchos",
             "arm64_32": "arm64_32-apple-watchos"}


def run(cmd, stdin_path="/dev/null"):
    with open(stdin_path) as stdin:
        p = subprocess.run(cmd, stdin=stdin, capture_output=True, text=True)
    return p.returncode, p.stdout


def dumped(cmd):
    code, out = run(cmd + ["-dM", "-E", "-x", "c", "/dev/null"])
    if code != 0:
        return None
    names = set()
    for line in out.splitlines():
        if line.startswith("#define "):
            rest = line[len("#define "):]
            end = 0
            while end < len(rest) and (rest[end].isalnum() or rest[end] == "_"):
                end += 1
            names.add(rest[:end])
    return names


def defined_builtins(cmd, folder):
    """The candidates cmd takes as defined, one #ifdef each in one file."""
    path = os.path.join(folder, "t.c")
    with open(path, "w") as f:
        for i, name in enumerate(CANDIDATES):
            f.write("#ifdef %s\nyes%d\n#endif\n" % (name, i))
    code, out = run(cmd + ["-E", "-P", path])
    if code != 0:
        return set()
    found = set(out.split())
    return {name for i, name in enumerate(CANDIDATES) if "yes%d" % i in found}


def main():
    commands = [["gcc"], ["gcc", "-O2"], ["gcc", "-Os"]]
    _, listing = run(["clang", "-print-targets"])
    for line in listing.splitlines()[1:]:
        target = line.split()[0]
        spelled = SPELLINGS.get(target, target)
        commands.append(["clang", "--target=" + spelled])
        if "-" not in spelled:
            commands.append(["clang", "--target=" + spelled + "-linux-gnu"])
    macros = set()
    builtins = {}  # name -> whether gcc takes it as defined
    with tempfile.TemporaryDirectory() as folder:
        for cmd in commands:
            names = dumped(cmd)
            if names is None:
                continue
            macros |= names
            for name in defined_builtins(cmd, folder):
                is_gcc = cmd[0] == "gcc"
                builtins[name] = builtins.get(name, False) or is_gcc
    for name in builtins:
        macros.discard(name)
    out = sys.stdout
    out.write("// Every name gcc or clang predefines for C on some target, written by\n"
              "// tests/frontend/gen_compiler_names.py from the compilers of the machine\n"
              "// (gcc at -O0, -O2 and -Os; clang for each target of -print-targets, alone\n"
              "// and with -linux-gnu). Run it again when a compiler changes.\n\n")
    out.write("// The names a -dM listing prints.\n")
    out.write("const char *const kCompilerMacroNames[] = {\n")
    for name in sorted(macros):
        out.write('    "%s",\n' % name)
    out.write("};\n\n")
    out.write("// The names taken as defined without a -dM line, and whether gcc takes\n"
              "// each so.\n")
    out.write("const CompilerBuiltinName kCompilerBuiltinNames[] = {\n")
    for name in sorted(builtins):
        out.write('    {"%s", %s},\n' % (name, "true" if builtins[name] else "false"))
    out.write("};\n")


if __name__ == "__main__":
    main()
