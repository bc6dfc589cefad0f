#!/usr/bin/env python3
"""Fails on a source file over 800 lines or a function over 150 lines.

Unit tests, test helpers and the test fixtures under tests/ are left out, and
so are data tables: an initialised array or object (its braces end in "};")
is not a function. A function is a brace block at namespace level whose head
holds a parameter list; it is counted from the first line of its head to its
closing brace. Functions defined inside a class body are counted as well.

  check_lengths.py [--root DIR] [--list N]   --list prints every function
                                             over N lines instead
"""

import argparse
import os
import re
import sys

MAX_FILE_LINES = 800
MAX_FUNCTION_LINES = 150
SOURCE_SUFFIXES = (".cc", ".cpp", ".c", ".h")
SKIPPED_DIRS = {".git", "build", "third_party"}
TEST_FILE = re.compile(r"(_unittest|_test_util|_testhelper)\.(cc|h)$")
TEST_TOPS = ("tests/",)
TYPE_HEAD = re.compile(r"\b(class|struct|union|enum)\b[^(]*$")
TRANSPARENT_HEAD = re.compile(r'^\s*(namespace\b[^{]*|extern\s+"C"\s*)$')


def blank_out(text):
    """The text with comments, string and character literals replaced by
    spaces (newlines kept), so braces inside them do not count."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (
                i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            j = n if end < 0 else end + len(delimiter) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            # Preprocessor lines, continuations included.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] != "\\":
                    break
                j = k + 1
            out.append(re.sub(r"[^\n]", " ", text[i:k]))
            i = k
        else:
            out.append(c)
            i += 1
    return "".join(out)


def classify(head, stack):
    """What a block opened after |head| is: a function body, a namespace
    (transparent), a type body, data, or a block inside a function."""
    if any(kind == "function" for kind, _ in stack):
        return "inner"
    stripped = head.strip()
    if TRANSPARENT_HEAD.match(stripped):
        return "namespace"
    if "(" not in stripped:
        return "type" if TYPE_HEAD.search(stripped) else "data"
    if stripped.endswith("=") or stripped.endswith("return"):
        return "data"
    return "function"


def function_record(code, start, end):
    """(name, first line, line count) of the function whose head starts at
    |start| and whose body closes at |end|."""
    while start < end and code[start].isspace():
        start += 1
    first = code.count("\n", 0, start) + 1
    last = code.count("\n", 0, end) + 1
    words = code[start:code.find("(", start)].split()
    return (words[-1] if words else "?"), first, last - first + 1


def functions(text):
    """(name, first line, line count) of each function defined in the text."""
    code = blank_out(text)
    found = []
    # Each open block: (kind, head start offset).
    stack = []
    head_start = 0
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c in ";":
            head_start = i + 1
        elif c == "{":
            head = code[head_start:i]
            kind = classify(head, stack)
            stack.append((kind, head_start))
            head_start = i + 1
        elif c == "}":
            if stack:
                kind, start = stack.pop()
                rest = code[i + 1:i + 80].lstrip()
                if kind == "function" and rest[:1] in ("{", ","):
                    # A member initialiser in braces: the body comes next
                    # and keeps the whole head.
                    head_start = start
                    i += 1
                    continue
                if kind == "function" and rest[:1] not in (";", ")"):
                    found.append(function_record(code, start, i))
            head_start = i + 1
        i += 1
    return found


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIPPED_DIRS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                if TEST_FILE.search(name) or rel.startswith(TEST_TOPS):
                    continue
                yield full, rel


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--list", type=int)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    faults = []
    for full, rel in source_files(root):
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        lines = text.count("\n")
        if args.list is None and lines > MAX_FILE_LINES:
            faults.append("%s: %d lines (at most %d)" %
                          (rel, lines, MAX_FILE_LINES))
        limit = MAX_FUNCTION_LINES if args.list is None else args.list
        for name, first, count in functions(text):
            if count > limit:
                faults.append("%s:%d: %s is %d lines (at most %d)" %
                              (rel, first, name, count, limit))
    for fault in faults:
        print(fault, file=sys.stderr if args.list is None else sys.stdout)
    return 1 if faults and args.list is None else 0


if __name__ == "__main__":
    sys.exit(main())
