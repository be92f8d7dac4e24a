#!/usr/bin/python3
"""The T-SQL lint: every batch of schema/sqlserver/*.sql and every statement the program builds
for SQL Server must parse as T-SQL (Debian's sqlfluff, its "tsql" dialect).

The statements are captured by running the ledger, import and session tests once more with the
server's dialect rehearsed on the embedded database (QUIREL_TEST_STATEMENTS): whatever those
tests reach is linted, so new code is covered as soon as its tests run. The rehearsal makes
some of those tests fail (the embedded engine cannot run every server batch); their results
are not what this checks.

    lint.py --source <repository> --build <build folder>
    lint.py --text "<statement>"      (one text, nothing captured)
"""
import argparse
import hashlib
import json
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile

# The test programs and the tests whose statements are captured.
CAPTURE = [
    ("tests_ledger", "*"),
    ("tests_service", "ImportacaoTest.*:TwoImporters.*:TicketTest.*:Tickets/*:"
                      "ComposicoesTest.*:ServicoTest.*:PermanenciaPedidosAntigos.*"),
    ("tests_lib", "*"),
]

# What the tests write themselves for the embedded engine (fixtures, refusing triggers) and
# is never built by the program for the server.
TEST_FIXTURES = re.compile(
    r"^\s*(PRAGMA|CREATE\s+TRIGGER|DROP\s+TRIGGER|CREATE\s+TABLE|DROP\s+TABLE|DROP\s+INDEX|"
    r"ATTACH)\b", re.IGNORECASE)

# The program's ":Name" parameter markers: the driver sends them as the server's @P1, @P2...
MARKERS = re.compile(r"(?<![\w\]\):]):(?=[^\W\d])\w+")

# Constructs the linter does not know, each valid T-SQL on the server, and what the linter is
# given in their place (the text is changed for the parse only):
UNKNOWN = [
    # DBCC CHECKIDENT (...) [WITH NO_INFOMSGS]
    (re.compile(r"\bDBCC\s+\w+\s*\([^;]*?\)(\s*WITH\s+NO_INFOMSGS)?", re.IGNORECASE),
     "PRINT 1"),
    # ALTER TABLE [t] ENABLE TRIGGER [tr] / ALL (also inside sp_MSForEachTable's text)
    (re.compile(r"\bALTER\s+TABLE\s+(\?|\[[^\]]+\]|\w+)\s+(ENABLE|DISABLE)\s+TRIGGER\s+"
                r"(\[[^\]]+\]|\w+)", re.IGNORECASE), "PRINT 1"),
    # money literals: $12.50
    (re.compile(r"\$(?=\d)"), ""),
    # SYSTEM_USER, a function called without parentheses
    (re.compile(r"\bSYSTEM_USER\b", re.IGNORECASE), "SUSER_SNAME()"),
    # a computed column, "[Nome] AS ([Outra])": the linter wants a type first
    (re.compile(r"^(\s*\[[^\]]+\])\s+AS\s+\(", re.MULTILINE), r"\1 MONEY CHECK ("),
    # AFTER triggers (the linter knows FOR and INSTEAD OF)
    (re.compile(r"^(CREATE\s+TRIGGER\s+.*?\s)AFTER(\s)", re.IGNORECASE | re.MULTILINE),
     r"\1FOR\2"),
]
# ...and bare names with accented letters (Lançamentos, Código), given in brackets: the
# linter's lexer takes only ASCII letters in a bare name.


def bracket_accented_names(text):
    """Bare names with accented letters (Lançamentos, Código) in brackets: the linter's
    lexer takes only ASCII letters in a bare name. Quoted texts and names stay as they are."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in "'\"[":
            close = "]" if c == "[" else c
            j = i + 1
            while j < n:
                if text[j] == close:
                    if j + 1 < n and text[j + 1] == close and close != "]":
                        j += 2
                        continue
                    break
                j += 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("--", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(text[i:j])
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(text[i:j])
            i = j
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] in "_@#$"):
                j += 1
            word = text[i:j]
            accented = any(ord(ch) > 127 for ch in word)
            follows_at = out and out[-1].endswith("@")
            out.append("[" + word + "]" if accented and not follows_at else word)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def for_the_linter(statement):
    """The statement as the linter is given it."""
    counter = iter(range(1, 100000))
    text = MARKERS.sub(lambda m: f"@P{next(counter)}", statement)
    text = bracket_accented_names(text)
    for pattern, replacement in UNKNOWN:
        text = pattern.sub(replacement, text)
    return text


def capture(build, folder):
    path = os.path.join(folder, "statements.bin")
    env = dict(os.environ, QUIREL_TEST_STATEMENTS=path, QT_QPA_PLATFORM="offscreen")
    for program, tests in CAPTURE:
        binary = os.path.join(os.path.abspath(build), program)
        try:
            subprocess.run([binary, "--gtest_filter=" + tests], env=env, cwd=folder, timeout=240,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        except subprocess.TimeoutExpired:
            print(f"{program}: a captura passou de 240 s", file=sys.stderr)
            sys.exit(2)
    if not os.path.exists(path):
        print("nenhuma instrução capturada", file=sys.stderr)
        sys.exit(2)
    with open(path, "rb") as f:
        texts = f.read().decode("utf-8").split("\0")
    seen = []
    for t in texts:
        t = t.strip()
        if t and t not in seen and not TEST_FIXTURES.search(t):
            seen.append(t)
    return seen


def schema_batches(source):
    folder = os.path.join(source, "schema", "sqlserver")
    batches = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".sql"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        line = 1
        for batch in re.split(r"^\s*GO\s*$", text, flags=re.MULTILINE | re.IGNORECASE):
            if batch.strip():
                batches.append((f"{name}:{line}", batch))
            line += batch.count("\n") + 1
    return batches


_linter = None


def problems(text):
    """The linter's complaints about one text as the linter is given it: empty when it parses."""
    global _linter
    if _linter is None:
        from sqlfluff.core import FluffConfig, Linter
        _linter = Linter(config=FluffConfig(overrides={"dialect": "tsql"}))
    parsed = _linter.parse_string(text)
    found = [v.desc() for v in parsed.violations]
    if parsed.tree is not None:
        found += ["trecho não reconhecido: " + s.raw[:80]
                  for s in parsed.tree.recursive_crawl("unparsable")]
    return found


def lint(items, cache_path):
    """(where, text, complaints) of every item that does not parse. Texts parsed before are
    answered from the cache (kept in the build folder, by linter version and text)."""
    import sqlfluff
    cache = {}
    if cache_path and os.path.exists(cache_path):
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
    given = [for_the_linter(text) for _, text in items]
    keys = [hashlib.sha1((sqlfluff.__version__ + "\0" + t).encode()).hexdigest() for t in given]
    todo = sorted({k: t for k, t in zip(keys, given) if k not in cache}.items())
    if todo:
        with multiprocessing.Pool(max(2, min(4, os.cpu_count() or 2))) as pool:
            for (key, _), found in zip(todo, pool.map(problems, [t for _, t in todo], chunksize=4)):
                cache[key] = found
    if cache_path:
        with open(cache_path, "w", encoding="utf-8") as f:
            json.dump(cache, f)
    return [(w, t, cache[k]) for (w, t), k in zip(items, keys) if cache[k]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source")
    parser.add_argument("--build")
    parser.add_argument("--text", help="lints this one text only")
    args = parser.parse_args()
    if args.text is not None:
        items, schema_count, statements = [("texto", args.text)], 0, [args.text]
        cache_path = None
    else:
        with tempfile.TemporaryDirectory() as folder:
            statements = capture(args.build, folder)
        items = schema_batches(args.source)
        schema_count = len(items)
        items += [(f"instrução {i + 1}", s) for i, s in enumerate(statements)]
        cache_path = os.path.join(args.build, "tsql-lint-cache.json")
    failed = lint(items, cache_path)
    for where, original, found in failed:
        print(f"--- {where}\n{original.strip()}\n" + "\n".join("  >> " + p for p in found))
    print(f"{schema_count} lotes do esquema e {len(statements)} instruções do programa; "
          f"{len(failed)} com erros")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
