#!/usr/bin/env python3
"""The finished setups run in a real interpreter.

Converts the example setup, a setup of tests/finished and a choice of
golden setups with the finish step, each with a handles mapping to data
files made here, runs every finished file with `pspp -b`, and sorts each
error PSPP reports into one of the classes a finished file may still hold:
a command copied unchanged (a worklist item of kind `copied`), a syntax
error block of the setup's own (kind `syntax-error`), a warning line left
for a person to decide on (kind `warning`), a difference of PSPP from
SPSS-X named in DIFFERENCES below, or an error of a setup's own card that
its case names with the reason. Any other error is a fault of the
finished text, and so is a conversion that fails or a finished file that
is missing: each makes the run fail. Prints one line per file and a
summary.

    finished_setups.py --program P --source DIR --work DIR
    finished_setups.py --fixture --source DIR --work DIR
        the hand-made finished file of tests/finished sorts as it must,
        and each fault put into it, its worklist or a run is told
"""

import argparse
import csv
import json
import os
import re
import subprocess
import sys
from dataclasses import dataclass, field


@dataclass
class Difference:
    """A way PSPP differs from SPSS-X that makes an error of a sound line,
    or an error of a setup's own card (see Case.own)."""
    name: str
    pattern: str  # matched against the message after its location
    reason: str
    # Allowed only in a file whose worklist has syntax errors.
    with_syntax_errors: bool = False


@dataclass
class Case:
    """A setup the test converts and runs.

    `variables` are those of every system file that a GET FILE of the
    setup reads, in their order (a name followed by `(A8)` is a string):
    the names the setup's commands use, so that they find their variables.
    `get_first` puts a GET FILE card before the setup's first line, for a
    setup that defines no data of its own, so that its commands have an
    active dataset to work on. `options` are the answers of a setup that
    has no answers file of its own. `own` names the errors of the
    setup's own cards that the conversion copies as they are and that
    SPSS-X refuses as well, though they are no SPSS-9 syntax error.
    """
    name: str
    setup: str  # below the source directory
    variables: str = "V1 V2 V3"
    get_first: bool = False
    options: tuple = ()
    own: tuple = ()


def OwnCard(pattern, reason):
    """An error of a setup's own card (see Case.own)."""
    return Difference("own card", pattern, reason)


def Golden(name, *args, **kwargs):
    return Case(name, f"tests/golden/{name}/setup.sps", *args, **kwargs)


# The example; a setup of sound SPSS-9 lines that meets every edit of the
# finish step that PSPP would otherwise refuse, in both styles; and the
# golden setups that define data (DATA LIST, VARIABLE LIST with INPUT
# FORMAT, GET FILE and SAVE FILE) or hold conditions. Golden setups made
# of lines wrong on purpose beyond the syntax errors the conversion
# reports (a string added to a number, an IF without its assignment, a
# print format BLANK, an END REPEAT alone, data with no data definition)
# are left out: PSPP refuses them as SPSS-X would, whatever the conversion.
CASES = [
    Case("SURVEY", "examples/SURVEY.SPS"),
    Case("edits", "tests/finished/edits.sps"),
    Case("edits_convenient_ignore", "tests/finished/edits.sps",
         options=("--style=Convenient", "--missing=Ignore")),
    Golden("files_data_list", own=(OwnCard(
        r"error: DATA LIST: Syntax error at end of command: expecting variable name\.$",
        "the setup's last card, DATA LIST FIXED /, names no variable"),)),
    Golden("files_get_save_example", "ID AGE SEX INCOME"),
    Golden("files_handle_carry", "ID AGE A"),
    Golden("files_handle_defaults", "ID"),
    Golden("files_input_format", own=(OwnCard(
        r"error: DATA LIST: SPSS-like or Fortran-like format specification expected after "
        r"variable names\.$",
        "the setup's INPUT FORMAT FIXED for G gives no format, so its DATA LIST has none"),)),
    Golden("files_varlist_fixed"),
    Golden("expr_condition_rows", "A B C X Y SEX AGE NAME (A8) S (A8)", get_first=True),
    Golden("loop_numbered", get_first=True),
]
# The GET FILE card put before a setup that defines no data.
FIRST_GET = "GET FILE       TESTDATA"


DIFFERENCES = [
    Difference("header", r"error: (EDIT|UNNUMBERED): \1 is not yet implemented\.$",
               "PSPP implements neither EDIT nor UNNUMBERED, which the header keeps "
               "while the setup has syntax errors", with_syntax_errors=True),
    Difference("numbered", r"error: NUMBERED: NUMBERED is not yet implemented\.$",
               "PSPP does not implement NUMBERED"),
    Difference("cascade-stop", r"error: Stopping syntax file processing here to avoid a cascade "
               r"of dependent command failures\.$",
               "after a failed step PSPP ignores the rest of the file, where SPSS-X goes on "
               "(the step's own error is sorted by itself)"),
]

# `FILE:LINE[.COL[-LINE.COL]]: error: ...`, or the message alone.
MESSAGE = re.compile(r"^(?:(?P<file>[^:\s][^:]*):(?P<line>\d+)(?:\.\d+(?:-\d+\.\d+)?)?: )?"
                     r"(?P<text>(?P<sev>error|warning|note): .*)$")
# The first line of a syntax error block, and of a warning line.
BANNER = "%$#@!&? *** KORVANEL ***"
WARNING_LINE = "%$#@!&? KORVANEL"


@dataclass
class Sorted:
    """The errors of one finished file, by class, and what is left over."""
    classes: dict = field(default_factory=dict)
    faults: list = field(default_factory=list)
    warnings: int = 0  # PSPP's warnings (such as a field it cannot read)
    blocks: int = 0  # syntax error blocks, run as comments
    stopped_at: int = 0

    def Add(self, name):
        self.classes[name] = self.classes.get(name, 0) + 1

    def Describe(self, line_count):
        parts = [f"{k} {n}" for k, n in sorted(self.classes.items())]
        if self.faults:
            parts.append(f"FAULTS {len(self.faults)}")
        text = ", ".join(parts) if parts else "no error"
        if self.blocks:
            text += f" (syntax error blocks {self.blocks})"
        if self.warnings:
            text += f"; PSPP warnings {self.warnings}"
        if self.stopped_at:
            text += f"; stopped at line {self.stopped_at} of {line_count}"
        return text


def Continues(line):
    """Whether a line continues the command above it (in PSPP's batch
    syntax as in SPSS-X's: it begins with a blank)."""
    return line[:1] in (" ", "\t")


def CommandEnd(lines, first):
    """The last line (1-based) of the command that begins at `first`."""
    last = first
    while last < len(lines) and Continues(lines[last]):
        last += 1
    return last


def Ranges(lines, rows):
    """The output lines that the items of one file's worklist rows leave
    to a person, by kind: {kind: [(first, last)]}. A copied command runs
    from its row's line through the lines that continue it; a syntax error
    block from its banner (at or above the row's line) through the copy
    below it; a warning is its own line, where the output holds one."""
    ranges = {"copied": [], "syntax-error": [], "warning": []}
    for row in rows:
        kind, line = row["kind"], int(row["output_line"] or 0)
        if kind not in ranges or not 1 <= line <= len(lines):
            continue
        if kind == "warning":
            if lines[line - 1].startswith(WARNING_LINE):
                ranges[kind].append((line, line))
            continue
        first = line
        if kind == "syntax-error":
            while first > 1 and not lines[first - 1].startswith(BANNER) and Continues(lines[first - 1]):
                first -= 1
        ranges[kind].append((first, CommandEnd(lines, first)))
    return ranges


def SortErrors(lines, rows, messages, own=()):
    """Sorts the PSPP messages of one finished file (its `lines`, its
    worklist `rows`; `own`: the errors of its setup's own cards)."""
    result = Sorted()
    ranges = Ranges(lines, rows)
    result.blocks = sum(lines[a - 1].startswith(BANNER) for a, _ in ranges["syntax-error"])
    syntax_errors = any(r["kind"] == "syntax-error" for r in rows)
    for message in messages:
        m = MESSAGE.match(message)
        if not m:
            result.faults.append("unreadable message: " + message)
            continue
        if m["sev"] != "error":
            result.warnings += 1
            continue
        line = int(m["line"]) if m["line"] else 0
        kind = next((k for k, spans in ranges.items() if any(a <= line <= b for a, b in spans)), None)
        named = next((d for d in [*DIFFERENCES, *own] if re.match(d.pattern, m["text"])
                      and (syntax_errors or not d.with_syntax_errors)), None)
        if kind or named:
            result.Add(kind or named.name)
            if named and named.name == "cascade-stop":
                result.stopped_at = line
        else:
            result.faults.append(message)
    return result


def ReadLines(path):
    """The lines of a finished file, without their ends."""
    with open(path, encoding="latin-1", newline="") as f:
        text = f.read()
    return [line.removesuffix("\r") for line in text.split("\n")[:-1 if text.endswith("\n") else None]]


def ReadRows(path, output=None):
    """The worklist's rows (of `output` alone, if given)."""
    with open(path, encoding="utf-8", newline="") as f:
        return [r for r in csv.DictReader(f) if output is None or r["output"] == output]


def ReadMessages(path):
    """PSPP's messages in an error file; the lines of source it quotes
    below a message (they begin with a blank) are passed over."""
    if not os.path.exists(path):
        return []
    # Split at LF alone: a CR inside a quoted token stays in its message.
    with open(path, encoding="utf-8", errors="replace", newline="") as f:
        lines = f.read().split("\n")
    return [line for line in lines if line.strip() and line[:1] != " "]


def RunPspp(work, output, lines, rows):
    """Runs a finished file in PSPP, in `work`: its messages.

    PSPP reads a line of a syntax error block that begins with blanks and
    `*` as a comment that runs on over the next command, so that command's
    errors would go unseen. So PSPP runs a copy (of the same lines, beside
    the file) in which the banner of each block the worklist lists is a
    COMMENT command: the block is then one comment, ended where it ends."""
    banners = {a for a, _ in Ranges(lines, rows)["syntax-error"] if lines[a - 1].startswith(BANNER)}
    copy, errors = output + ".run", output + ".errors"
    with open(os.path.join(work, output), "rb") as f:
        text = f.read().split(b"\n")
    for line in banners:
        text[line - 1] = b"comment" + text[line - 1][len("%$#@!&?"):]
    with open(os.path.join(work, copy), "wb") as f:
        f.write(b"\n".join(text))
    if os.path.exists(os.path.join(work, errors)):
        os.remove(os.path.join(work, errors))
    subprocess.run(["pspp", "-b", "--no-output", "-e", errors, copy], cwd=work, capture_output=True,
                   env=dict(os.environ, LC_ALL="C"), timeout=300)
    return [m.replace(copy + ":", output + ":", 1) for m in ReadMessages(os.path.join(work, errors))]


def Answers(source, case):
    """The batch options of a case: its own, and those of its answers
    file, if any (lines style=, blanks= and missing=)."""
    path = os.path.join(source, os.path.dirname(case.setup), "answers")
    options = list(case.options)
    if os.path.exists(path):
        flags = {"style": "--style=", "blanks": "--blanks=", "missing": "--missing="}
        with open(path, encoding="utf-8") as f:
            for line in f.read().splitlines():
                key, _, value = line.partition("=")
                if key in flags:
                    options.append(flags[key] + value)
    return options


def Handles(text):
    """The handles of a converted text, each with what it is for:
    {name: "get" | "data" | "save"}. A handle that a GET FILE reads needs
    a system file; one that only a DATA LIST reads, lines of data."""
    uses = {}
    for line in text.splitlines():
        m = re.match(r"(get file|data list file|save outfile)=(\S+)", line)
        if m:
            use = {"get file": "get", "data list file": "data", "save outfile": "save"}[m[1]]
            old = uses.get(m[2])
            if old is None or use == "get" or (use == "data" and old == "save"):
                uses[m[2]] = use
    return uses


# Fixed-column data: lines of digits wide enough for any DATA LIST; a
# case of several records takes several of them.
DATA_LINES = ["1234567890" * 8] * 6


def SystemFile(work, path, variables):
    """Has PSPP write a system file of three cases of `variables`."""
    specs, values = [], []
    for name, string in re.findall(r"(\w+)\s*(\(A\d+\))?", variables):
        specs.append(f"{name} {'(A8)' if string else '(F8.0)'}")
        values.append("x" if string else None)
    rows = [" ".join(v or str(i + k) for k, v in enumerate(values)) for i in (1, 2, 3)]
    syntax = path + ".make.sps"
    with open(os.path.join(work, syntax), "w", encoding="utf-8") as f:
        f.write(f"data list list / {' '.join(specs)}.\nbegin data\n" + "\n".join(rows)
                + f"\nend data.\nsave outfile='{path}'.\n")
    run = subprocess.run(["pspp", "-b", "--no-output", "-o", "/dev/null", syntax], cwd=work,
                         capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"), timeout=300)
    if run.returncode != 0 or not os.path.exists(os.path.join(work, path)):
        raise RuntimeError(f"PSPP could not write the system file {path}: {run.stdout}{run.stderr}")


def MakeHandles(work, case, uses):
    """Writes the handles mapping of a case and the files it names: its path."""
    mapping = case.name + ".handles"
    with open(os.path.join(work, mapping), "w", encoding="utf-8") as f:
        for handle, use in uses.items():
            name = f"{case.name}.{handle}." + {"get": "sav", "data": "dat", "save": "saved.sav"}[use]
            if use == "get":
                SystemFile(work, name, case.variables)
            elif use == "data":
                with open(os.path.join(work, name), "w", encoding="ascii") as d:
                    d.write("\n".join(DATA_LINES) + "\n")
            f.write(f"{handle},{name}\n")
    return mapping


def Convert(program, work, case, setup, options):
    """Converts a case with the finish step: its output path and worklist
    rows; raises with what went wrong. The handles are found in a plain
    conversion first."""
    def Run(*args):
        run = subprocess.run([program, *options, *args, setup], cwd=work, capture_output=True, timeout=300)
        if run.returncode > 1:
            raise RuntimeError(f"{' '.join(args)}: the conversion failed ({run.returncode}): "
                               + run.stderr.decode(errors="replace").strip())
        return run.stdout
    mapping = MakeHandles(work, case, Handles(Run("-o", "-").decode("latin-1")))
    worklist, report = case.name + ".csv", case.name + ".json"
    Run("--finish", "--handles=" + mapping, "-O", "out", "--worklist=" + worklist, "--report=" + report)
    with open(os.path.join(work, report), encoding="utf-8") as f:
        setups = json.load(f)["setups"]
    if len(setups) != 1 or setups[0]["status"] != "converted":
        raise RuntimeError(f"the report tells no converted setup: {setups}")
    output = setups[0]["output"]
    if not os.path.isfile(os.path.join(work, output)):
        raise RuntimeError(f"the finished file {output} is missing")
    return output, ReadRows(os.path.join(work, worklist), output)


def RunAll(program, source, work, cases):
    """Converts and runs `cases`: 0 when none fails, else 1."""
    os.makedirs(os.path.join(work, "tree"), exist_ok=True)
    totals, failures, files, clean, blocks = {}, 0, 0, 0, 0
    for case in cases:
        setup = os.path.join("tree", case.name + ".SPS")
        with open(os.path.join(source, case.setup), "rb") as f:
            text = f.read()
        with open(os.path.join(work, setup), "wb") as f:
            f.write((FIRST_GET + "\n").encode() * case.get_first + text)
        try:
            output, rows = Convert(program, work, case, setup, Answers(source, case))
        except (RuntimeError, OSError, ValueError, KeyError) as e:
            print(f"{case.name}: FAILED: {e}")
            failures += 1
            continue
        files += 1
        lines = ReadLines(os.path.join(work, output))
        result = SortErrors(lines, rows, RunPspp(work, output, lines, rows), case.own)
        print(f"{output}: {result.Describe(len(lines))}")
        if result.classes.get("own card"):
            for d in case.own:
                print(f"  own card: {d.reason}")
        for fault in result.faults:
            print(f"  FAULT: {fault}")
        for k, n in list(result.classes.items()) + [("FAULTS", len(result.faults))]:
            totals[k] = totals.get(k, 0) + n
        blocks += result.blocks
        clean += not result.classes and not result.faults
        failures += bool(result.faults)
    kinds = ", ".join(f"{k} {n}" for k, n in sorted(totals.items()))
    print(f"=== {files} finished files run in PSPP, {clean} with no error, {len(cases) - files} "
          f"failed before; errors by kind: {kinds}; syntax error blocks run as comments: {blocks}")
    for d in DIFFERENCES:
        if totals.get(d.name):
            print(f"  {d.name}: {d.reason}")
    return 1 if failures else 0


# The hand-made finished file and its worklist: a syntax error block, two
# copied commands PSPP refuses, a warning line, in a setup with syntax
# errors (so the header stays).
HAND_FILE, HAND_WORKLIST = "hand_finished.spx", "hand_finished.csv"
HAND_SORTED = {"header": 2, "copied": 2, "warning": 1}
# Each fault: what it is, lines of the file replaced, the worklist row
# (by its output_line) dropped or moved, and what the fault told names.
HAND_FAULTS = [
    ("a line PSPP refuses outside any item", {18: "compute OLD = NOSUCH + 1"}, None, None, "NOSUCH"),
    ("a copied command the worklist lacks", {}, 16, None, "Unknown command `STATISTICS'"),
    ("a copied row above its command", {}, 15, 14, "GENERAL is not a variable name"),
    ("the syntax error the worklist lacks", {}, 10, None, "EDIT is not yet implemented"),
    ("a syntax error row below its block", {}, 10, 15, "Syntax error at `%'"),
    ("a warning row beside its line", {}, 17, 18, "Syntax error at `%'"),
    ("a file that is not there (no line told)", {18: "get file='nosuch.sav'"}, None, None, "`nosuch.sav'"),
]
# Stand-ins for the program, for the faults of a run: a conversion that
# fails, and one whose report names a finished file that is not there.
STAND_INS = [
    ("a conversion that fails", "import sys; sys.exit(2)", "the conversion failed"),
    ("a finished file that is missing",
     "import json, sys\n"
     "for a in sys.argv:\n"
     "    if a.startswith('--report='):\n"
     "        json.dump({'setups': [{'status': 'converted', 'output': 'out/GONE.SPX'}]}, open(a[9:], 'w'))\n"
     "    if a.startswith('--worklist='):\n"
     "        open(a[11:], 'w').write('setup,output,input_line,output_line,kind,code,text\\r\\n')\n",
     "is missing"),
]


def SortHand(source, work, name, replaced, row, moved_to):
    """Runs the hand-made file with a fault put in (none when `replaced`
    and `row` are empty) in its own directory: how it sorts."""
    directory = os.path.join(work, name)
    os.makedirs(directory)
    lines = ReadLines(os.path.join(source, "tests/finished", HAND_FILE))
    for line, text in replaced.items():
        lines[line - 1] = text
    with open(os.path.join(directory, HAND_FILE), "w", encoding="latin-1", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))
    rows = []
    for r in ReadRows(os.path.join(source, "tests/finished", HAND_WORKLIST)):
        if row is not None and int(r["output_line"]) == row:
            if moved_to is None:
                continue
            r = dict(r, output_line=str(moved_to))
        rows.append(r)
    return SortErrors(lines, rows, RunPspp(directory, HAND_FILE, lines, rows))


def CheckFixture(source, work):
    """The hand-made file sorts as it must, and every fault put into it or
    into a run is told: 0, else 1 with what went wrong."""
    wrong = []
    good = SortHand(source, work, "good", {}, None, None)
    if good.classes != HAND_SORTED or good.faults or good.blocks != 1:
        wrong.append(f"the hand-made file sorts as {good.classes}, {good.blocks} blocks, "
                     f"faults {good.faults}; expected {HAND_SORTED}, 1 block, no fault")
    for n, (what, replaced, row, moved_to, names) in enumerate(HAND_FAULTS):
        result = SortHand(source, work, f"fault{n}", replaced, row, moved_to)
        if not any(names in fault for fault in result.faults):
            wrong.append(f"{what}: no fault names {names!r} (sorted as {result.classes}, "
                         f"faults {result.faults})")
    for n, (what, code, says) in enumerate(STAND_INS):
        directory = os.path.join(work, f"run{n}")
        os.makedirs(directory)
        program = os.path.join(directory, "stand-in")
        with open(program, "w", encoding="utf-8") as f:
            f.write(f"#!{sys.executable}\n{code}\n")
        os.chmod(program, 0o755)
        run = subprocess.run([sys.executable, __file__, "--program", program, "--source", source,
                              "--work", directory], capture_output=True, text=True, timeout=300)
        if run.returncode != 1 or says not in run.stdout:
            wrong.append(f"{what}: the run ends {run.returncode} and says {run.stdout!r}, "
                         f"not 1 and {says!r}")
    for w in wrong:
        print("FAILED:", w)
    hand_lines = len(ReadLines(os.path.join(source, "tests/finished", HAND_FILE)))
    print(f"the hand-made finished file: {good.Describe(hand_lines)}; "
          f"faults put in: {len(HAND_FAULTS) + len(STAND_INS)}, not told: {len(wrong)}")
    return 1 if wrong else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--fixture", action="store_true")
    args = parser.parse_args()
    source = os.path.realpath(args.source)
    if args.fixture:
        return CheckFixture(source, args.work)
    return RunAll(os.path.realpath(args.program), source, args.work, CASES)


if __name__ == "__main__":
    sys.exit(main())
