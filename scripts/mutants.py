#!/usr/bin/env python3
"""Mutants: small one-line changes to the code of src/, to see which ones no test notices.

It picks lines of src/ at random with a seed, changes each in one small way (a statement line
deleted, a comparison flipped, && and || swapped, a leading ! dropped, a whole number moved by
one, true and false swapped), builds the clang preset with the change and runs the unit tests,
then, if they all pass, the end-to-end tests. A change that does not build is set aside and
another line is drawn in its place, so that COUNT changes that build are tried. At the end it
lists the changes that every test let through, by file, the file with the most of them first:
the weakest files are read first.

It is something to read, not a gate: there is no score and no threshold, nothing calls it from
`make test` or CI, and a surviving change is a question for a person (is it a real fault that
no test can see, or does it change nothing?), not a failure.

The working tree is never touched. Each parallel slot is a copy of the tracked and untracked,
not ignored files (without build/) under /tmp/coffee-mutants/<slot>/, with its own clang build
directory that is kept from mutant to mutant (and from one run to the next), so a change to a
.cpp file rebuilds one object and relinks. The tests that fail on the unchanged tree are named
and left out; a test that fails is tried once more, and a mutant is caught when it fails twice.
The output of each mutant's build and tests is kept in /tmp/coffee-mutants/logs/.
"""
import argparse, os, random, re, shutil, signal, subprocess, sys, threading, time

ROOT = "/tmp/coffee-mutants"
FLIP = {"==": "!=", "!=": "==", "<": ">=", ">=": "<", ">": "<=", "<=": ">"}


def mask(text):
    """The text with comments blanked and string and character literals turned into NULs, of the
    same length and line breaks, so that the changes are looked for in code only."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
        elif c == '"' and text[i - 1 : i] == "R" and not re.match(r"[\w]", text[i - 2 : i - 1]):
            delim = re.match(r'"([^(\s]*)\(', text[i:]).group(1)
            j = text.find(")" + delim + '"', i)
            j = n if j < 0 else j + len(delim) + 2
            out.append(re.sub(r"[^\n]", "\0", text[i:j]))
        elif c == '"' or (c == "'" and not text[i - 1 : i].isalnum()):
            j = i + 1
            while j < n and text[j] not in (c, "\n"):
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append("\0" * (j - i))
        else:
            out.append(c)
            j = i + 1
        i = j
    return "".join(out)


def line_changes(code, line, starts_statement):
    """Every one-line change of a line, found in its masked code, as the changed line. A deleted
    line is left empty, so that the line numbers stay; only a line that begins a statement and
    holds all of it (its brackets balance) is deleted."""
    found = []

    def add(start, end, new):
        if not code[:start].rstrip().endswith("operator"):
            found.append(line[:start] + new + line[end:])

    for m in re.finditer(r"(?<![<>=!])(==|!=|<=|>=)(?![=>])|(?<= )(<|>)(?= |$)", code):
        add(m.start(), m.end(), FLIP[m.group()])
    for m in re.finditer(r"(?<= )(&&|\|\|)(?= |$)", code):
        add(m.start(), m.end(), "||" if m.group() == "&&" else "&&")
    for m in re.finditer(r"(?<![\w)\]!])!(?=[\w(*])", code):
        add(m.start(), m.end(), "")
    for m in re.finditer(r"\btrue\b|\bfalse\b", code):
        add(m.start(), m.end(), "false" if m.group() == "true" else "true")
    for m in re.finditer(r"(?<![\w.'])(\d+)(?=[uUlL]*(?![\w.']))", code):
        if len(m.group()) > 1 and m.group().startswith("0"):
            continue  # an octal number
        for n in (int(m.group()) + 1, int(m.group()) - 1):
            add(m.start(), m.end(), str(n))
    stripped = code.strip()
    balanced = all(stripped.count(a) == stripped.count(b) for a, b in ("()", "{}", "[]"))
    if starts_statement and stripped.endswith(";") and re.search(r"\w", stripped) and balanced:
        found.append("")
    return [f for f in found if f != line]


def mutable_lines(src="src"):
    """(path, line number, line, its changes) for every line of src/ that has a change: not a
    comment, a blank, a preprocessor line, a string literal alone or braces alone."""
    lines = []
    for dirpath, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            text = read(path)
            prev, in_macro = "", False
            for number, (line, code) in enumerate(zip(text.split("\n"), mask(text).split("\n")), 1):
                if in_macro or code.lstrip().startswith("#"):
                    in_macro = line.rstrip().endswith("\\")
                    prev = ";"
                    continue
                if not re.search(r"\w", code):
                    if code.strip():
                        prev = code.strip()
                    continue
                changes = line_changes(code, line, prev == "" or prev[-1] in ";{}:")
                if changes:
                    lines.append((path, number, line, changes))
                prev = code.strip()
    return lines


def draw(lines, rng):
    """Changes in the seed's order: a line drawn evenly from the mutable lines, then one of its
    changes; never the same change twice."""
    seen, total = set(), sum(len(c) for *_, c in lines)
    while len(seen) < total:
        path, number, line, changes = rng.choice(lines)
        new = rng.choice(changes)
        if (path, number, new) not in seen:
            seen.add((path, number, new))
            yield len(seen), path, number, line, new


def read(path, how="r"):
    with open(path, how) as f:
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.utime(path)  # newer than the objects built from the file before, so they are built again


def sync_clone(dest):
    """Brings a slot's copy to the working tree's files; a file whose bytes changed gets a new
    time stamp, so the kept build directory rebuilds what depends on it."""
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"],
                            check=True, capture_output=True, text=True).stdout.split("\0")
    files = {f for f in listed if f and not f.startswith("build/") and os.path.lexists(f)}
    for f in files:
        target = os.path.join(dest, f)
        if os.path.islink(f) or not os.path.isfile(target) or read(f, "rb") != read(target, "rb"):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.lexists(target):
                os.remove(target)
            shutil.copy(f, target, follow_symlinks=False)
    for dirpath, dirnames, names in os.walk(dest):
        if dirpath == dest and "build" in dirnames:
            dirnames.remove("build")
        for name in names:
            if os.path.relpath(os.path.join(dirpath, name), dest) not in files:
                os.remove(os.path.join(dirpath, name))


def kill_leftovers(dest):
    """Ends the processes of the slot's own programs that a test left running, by their ids."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe").startswith(dest + "/"):
                os.kill(int(pid), signal.SIGKILL)
        except OSError:
            pass


def ctest(dest, label, jobs, log, skip=(), stop=True):
    """Runs one label's tests, less those named in `skip`, each that fails tried once more (so
    that a test that fails under load only now and then does not count); the tests that failed
    twice, the first to fail first, as (name, why): none when they all pass."""
    cmd = ["ctest", "--test-dir", "build/clang", "-L", label, "-j", str(jobs), "--timeout", "60",
           "--repeat", "until-pass:2", "--no-tests=error"] + ["--stop-on-failure"] * stop
    if skip:  # each name's own characters, not a pattern's, and a name ends at a blank
        cmd += ["-E", "|".join("^" + re.sub(r"(\W)", r"[\1]", name) + "( |$)" for name in skip)]
    run = subprocess.run(cmd, cwd=dest, capture_output=True, text=True, errors="replace")
    kill_leftovers(dest)
    log.write(run.stdout + run.stderr)
    log.flush()
    last = {}  # a test's last try: where its line is, its name, why it failed (None: it passed)
    for where, m in enumerate(re.finditer(
            r"Test +#(\d+): (\S+) .*?(?:Passed|\*\*\*(.+?)) +[\d.]+ sec$", run.stdout, re.M)):
        last[m[1]] = (where, m[2], m[3] and ("timed out" if m[3] == "Timeout" else m[3].lower()))
    failed = [(name, why) for _, name, why in sorted(last.values()) if why]
    return failed or ([("ctest", f"exited with {run.returncode}")] if run.returncode else [])


def survivors_by_file(survivors):
    """The survivors, (path, line number, shown) each, as (path, their shown lines) by file: the
    files with the most survivors first, files with as many in the order of their paths, and a
    file's survivors in the order of its lines."""
    files = {}
    for path, number, shown in survivors:
        files.setdefault(path, []).append((number, shown))
    ranked = sorted(files.items(), key=lambda item: (-len(item[1]), item[0]))
    return [(path, [shown for _, shown in sorted(found)]) for path, found in ranked]


def survivors_report(survivors):
    """The lines that end a run: the survivors by file, each file under a line of its own with its
    count."""
    lines = [f"survivors ({len(survivors)}), by file, the files with the most first:"]
    for path, shown in survivors_by_file(survivors):
        lines.append(f"  {path}: {len(shown)}")
        lines += [f"    {line}" for line in shown]
    return lines


def verdict(label, failed):
    return failed and f"{label} {failed[0][0]} ({failed[0][1]})"


class Run:
    def __init__(self, args):
        self.args, self.lock = args, threading.Lock()
        self.mutants = draw(mutable_lines(), random.Random(args.seed))
        self.built = self.in_flight = self.unbuilt = self.timed_out = 0
        self.caught, self.survivors = {"unit": 0, "e2e": 0}, []
        self.baseline_done, self.failed, self.skip = threading.Event(), None, []

    def say(self, text):
        with self.lock:
            print(text, flush=True)

    def step(self, dest, cmd, log):
        log.flush()
        run = subprocess.run(cmd, cwd=dest, stdout=log, stderr=subprocess.STDOUT)
        return run.returncode == 0

    def build(self, dest, log):
        jobs = max(2, (os.cpu_count() or 2) // self.args.jobs)
        # The whole clang tree, the end-to-end tests with it: the preset builds the unit tests only.
        return self.step(dest, ["cmake", "--build", "build/clang", "-j", str(jobs)], log)

    def slot(self, k):
        dest = os.path.join(ROOT, str(k))
        try:
            sync_clone(dest)
            with open(os.path.join(ROOT, "logs", f"slot{k}.log"), "w") as log:
                configured = self.step(dest, ["cmake", "--preset", "clang"], log)
                if not (configured and self.build(dest, log)):
                    raise RuntimeError(f"the unchanged tree does not build: see {log.name}")
                if k == 0:  # the tests that fail without a change are left out of the run
                    jobs = min(os.cpu_count() or 2, self.args.jobs * self.args.e2e_jobs)
                    for label in ("unit", "e2e"):
                        failed = ctest(dest, label, jobs, log, stop=False)
                        if any(name == "ctest" for name, _ in failed):
                            raise RuntimeError(f"ctest failed in {dest}: see {log.name}")
                        self.skip += [name for name, _ in failed]
                        for name, why in failed:
                            self.say(f"left out: {label} {name}, failing ({why}) unchanged")
                    self.say("the unchanged tree builds and passes its "
                             + ("other tests" if self.skip else "unit and e2e tests"))
                    self.baseline_done.set()
            self.baseline_done.wait()
            while self.failed is None:
                with self.lock:
                    if self.built + self.in_flight >= self.args.count:
                        return
                    mutant = next(self.mutants, None)
                    if mutant is None:
                        return
                    self.in_flight += 1
                self.try_mutant(dest, *mutant)
        except Exception as error:  # the first slot to fail ends the run
            self.failed = self.failed or str(error)
            self.baseline_done.set()

    def try_mutant(self, dest, index, path, number, line, new):
        target = os.path.join(dest, path)
        original = read(target)
        lines = original.split("\n")
        lines[number - 1] = new
        shown = f"{path}:{number}: {line.strip()} => {new.strip() or '(line deleted)'}"
        logname = os.path.join(ROOT, "logs", f"{index:04}-{path.replace('/', '_')}-{number}.log")
        jobs = self.args.e2e_jobs
        with open(logname, "w") as log:
            log.write(shown + "\n")
            try:
                write(target, "\n".join(lines))
                built = self.build(dest, log)
                caught = built and (verdict("unit", ctest(dest, "unit", jobs, log, self.skip))
                                    or verdict("e2e", ctest(dest, "e2e", jobs, log, self.skip)))
            finally:
                write(target, original)  # the slot's next build puts the original object back
        with self.lock:
            self.in_flight -= 1
            if not built:
                self.unbuilt += 1
                print(f"{shown}\n    does not build: another is drawn in its place", flush=True)
                return
            self.built += 1
            if caught:
                self.caught[caught.split()[0]] += 1
                self.timed_out += caught.endswith("(timed out)")
            else:
                self.survivors.append((path, number, shown))
            print(f"[{self.built}/{self.args.count}] {shown}\n    "
                  + (f"caught by {caught}" if caught else "SURVIVED"), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--count", type=int, default=200, help="mutants that build, to try")
    parser.add_argument("--seed", type=int, default=random.SystemRandom().randrange(2**32))
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                        help="slots, each a copy of the tree building and testing one mutant")
    parser.add_argument("--e2e-jobs", type=int, default=3, help="e2e tests at once in a slot")
    args = parser.parse_args()
    os.chdir(subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True,
                            capture_output=True, text=True).stdout.strip())
    shutil.rmtree(os.path.join(ROOT, "logs"), ignore_errors=True)
    os.makedirs(os.path.join(ROOT, "logs"))
    print(f"seed {args.seed}: {args.count} mutants in {args.jobs} slots under {ROOT}; "
          f"replay with make mutants MUTANT_SEED={args.seed} MUTANTS={args.count}", flush=True)
    start, run = time.monotonic(), Run(args)
    threads = [threading.Thread(target=run.slot, args=(k,), daemon=True) for k in range(args.jobs)]
    for t in threads:
        t.start()
    try:
        for t in threads:
            while t.is_alive():
                t.join(1)
    except KeyboardInterrupt:
        print("\ninterrupted: what was tried so far follows")
    if run.failed:
        print(f"mutants: {run.failed}", file=sys.stderr)
        return 1
    minutes = (time.monotonic() - start) / 60
    caught = run.caught["unit"] + run.caught["e2e"]
    print(f"\nseed {args.seed}: {run.built} mutants built and tried in {minutes:.1f} min; caught "
          f"{caught} (by unit {run.caught['unit']}, by e2e {run.caught['e2e']}; {run.timed_out} "
          f"of them by a time-out), survived {len(run.survivors)}; {run.unbuilt} more did not "
          f"build and were drawn again")
    print("\n".join(survivors_report(run.survivors)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
