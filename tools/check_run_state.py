#!/usr/bin/env python3
"""Refuses mutable static state in the game folders that is not declared through RunState<T>
(src/base/RunState.h): such a value would live in the process instead of the game context
(src/platform/context/Context.h), so it would be shared by every context (the player's run and
"show me", two runs on threads), survive ResetRunState() and leak from one test into the next.

Checked: static data members, namespace-scope variables (named or anonymous namespaces, inline
or not) and function-local statics. Constants (const, constexpr) pass. A value that really is
not run state (a cache of constant data, the run-state registry) says so on its line with a
comment "not run state: <why>". Exit 1 names every offending declaration.

Usage: check_run_state.py [SRC_DIR]   (default: the src/ folder beside tools/)
       check_run_state.py --cases FILE   (its own test: exactly the lines marked "// refused"
                                          must be reported)
"""
import os
import re
import sys

MARKER = "not run state:"


def strip(text):
    """Comments, string and character literals and preprocessor lines become spaces; newlines
    stay, so offsets keep their line numbers."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            out.append(c)
            i += 1
            line_start = True
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(', text[i:i + 40])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out)


def without_templates(s):
    prev = None
    while prev != s:
        prev = s
        s = re.sub(r"<[^<>;{}]*>", " ", s)
    return s


def is_function(decl):
    """decl is a statement's text up to its first '=' or '{' (template arguments removed)."""
    return "(" in decl or re.search(r"\boperator\b", decl) is not None


def declares_variable(stmt):
    """The variable part of a declaration statement, or None when it declares none."""
    s = re.sub(r"\[\[.*?\]\]", " ", stmt)
    s = re.sub(r"^\s*((public|private|protected)\s*:\s*)+", "", s).strip()
    if not s:
        return None
    if re.match(r"(using|typedef|friend|static_assert|namespace|extern|concept|requires)\b", s):
        return None
    t = without_templates(s)
    t = re.sub(r"^\s*template\b\s*", "", t).strip()
    head = re.split(r"[={]", t, maxsplit=1)[0]
    if re.match(r"(class|struct|union|enum)\b", head.strip()) and "(" not in head:
        return None  # a type, declared or forward-declared
    if is_function(head):
        return None
    if not re.search(r"[A-Za-z_]\w*\s*(\[[^\]]*\]\s*)*$", head.strip()):
        return None  # no name at the end: not a declaration (a stray token of a statement)
    return s


def acceptable(stmt, scope):
    """True when the variable declaration needs no RunState."""
    if "RunState<" in stmt:
        return True
    head = re.split(r"[={]", without_templates(stmt), maxsplit=1)[0]
    if re.search(r"\bconstexpr\b", head):
        return True
    # The object itself is const: "const T x", "T* const x", not "const T* x".
    last_indirection = max(head.rfind("*"), head.rfind("&"))
    if re.search(r"\bconst\b", head[last_indirection + 1:] if last_indirection >= 0 else head):
        return True
    if scope == "class" and not re.search(r"\b(static|thread_local)\b", head):
        return True  # an instance member
    return False


def check_file(path, rel):
    with open(path, encoding="utf-8", errors="replace") as f:
        original = f.read()
    code = strip(original)
    lines = original.split("\n")
    problems = []
    scopes = ["ns"]
    stmt = []
    stmt_start = 1
    line = 1
    paren = 0

    def marked(first, last):
        return any(MARKER in lines[k - 1] for k in range(first, min(last, len(lines)) + 1))

    def examine(text, first, last, scope):
        decl = declares_variable(text)
        if decl is None:
            return
        if scope == "func" and not re.match(r"(static|thread_local)\b", decl):
            return
        lead = re.match(r"\s*((public|private|protected)\s*:\s*)*", text).end()
        first += text[:lead].count("\n")
        if acceptable(decl, scope) or marked(first, last):
            return
        shown = re.sub(r"\s+", " ", decl).strip()
        problems.append(f"{rel}:{first}: mutable static state not declared through RunState<T>: {shown}")

    for ch in code:
        if ch == "\n":
            line += 1
            stmt.append("\n")
            continue
        if paren > 0 and ch in "{}":
            # A braced default argument or a lambda inside a call: part of the statement.
            stmt.append(ch)
            continue
        if ch == "(":
            paren += 1
        elif ch == ")":
            paren = max(0, paren - 1)
        scope = scopes[-1]
        if ch == "{":
            text = "".join(stmt)
            head = without_templates(text)
            if scope in ("ns", "class"):
                if re.search(r"\bnamespace\b", head) or re.match(r'\s*extern\s*""\s*$', head):
                    scopes.append("ns")
                elif re.match(r"\s*(template\s+)?(typedef\s+)?(class|struct|union)\b", head) and "=" not in head.split("(")[0]:
                    scopes.append("class")
                elif re.search(r"\benum\b", head):
                    scopes.append("block")
                elif is_function(re.split(r"=", re.sub(r"^\s*((public|private|protected)\s*:\s*)+", "", head), 1)[0]):
                    scopes.append("func")
                else:
                    examine(text, stmt_start, line, scope)
                    scopes.append("block")
            else:
                if paren == 0 and scope == "func":
                    examine(text, stmt_start, line, "func")
                scopes.append("func" if scope == "func" else "block")
            stmt = []
            stmt_start = line
            continue
        if ch == "}":
            if len(scopes) > 1:
                scopes.pop()
            stmt = []
            stmt_start = line
            continue
        if ch == ";" and paren == 0:
            if scope in ("ns", "class", "func"):
                examine("".join(stmt), stmt_start, line, scope)
            stmt = []
            stmt_start = line
            continue
        stmt.append(ch)
    return problems


def check_cases(path):
    with open(path, encoding="utf-8") as f:
        want = {i + 1 for i, l in enumerate(f.read().split("\n")) if re.search(r"//\s*refused\s*$", l)}
    got = {int(p.split(":")[1]) for p in check_file(path, path)}
    for n in sorted(want - got):
        print(f"{path}:{n}: not reported")
    for n in sorted(got - want):
        print(f"{path}:{n}: reported, yet it is allowed")
    if want != got:
        return 1
    print(f"run state check: all {len(want)} cases reported, nothing else")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--cases":
        return check_cases(sys.argv[2])
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    src = os.path.normpath(src)
    problems = []
    # Every folder of src/ but the engine layer is the game's, so a new folder is checked too.
    game_folders = sorted(d for d in os.listdir(src) if d != "platform" and os.path.isdir(os.path.join(src, d)))
    for folder in game_folders:
        base = os.path.join(src, folder)
        for root, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(root, name)
                    problems += check_file(path, os.path.relpath(path, os.path.dirname(src)))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} game statics would be shared by every game context: declare them as RunState<T> "
              f"(src/base/RunState.h) or mark a constant cache with \"// {MARKER} <why>\"")
        return 1
    print("run state: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
