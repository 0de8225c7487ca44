# Shared by the requirement checks: prepended to each of them before it runs, as every script
# runs on its own with -c. Kept to the syntax of old interpreters, which a project's virtualenv
# may still hold.
import codecs
import os
import re
import shlex

try:
    from packaging.requirements import InvalidRequirement, Requirement
except ImportError:
    from pip._vendor.packaging.requirements import InvalidRequirement, Requirement

# Read as pip reads a requirement file: "#" starts a comment only at the start of a line or after
# white space, and a line that ends in a backslash goes on in the next one.
COMMENT = re.compile(r"(^|\s+)#.*$")
URL_SCHEME = re.compile(r"^(http|https|file):", re.I)
BYTE_ORDER_MARKS = ((codecs.BOM_UTF8, "utf-8"), (codecs.BOM_UTF32_LE, "utf-32-le"),
                    (codecs.BOM_UTF32_BE, "utf-32-be"), (codecs.BOM_UTF16_LE, "utf-16-le"),
                    (codecs.BOM_UTF16_BE, "utf-16-be"))
INCLUDE_OPTIONS = (("-r", "--requirement", False), ("-c", "--constraint", True))
NAME_SEPARATORS = re.compile(r"[-_.]+")


def normalized(name):
    # As pip matches names: runs of "-", "_" and "." are one "-", and case does not count.
    return NAME_SEPARATORS.sub("-", name.strip()).lower()


def parsed_requirement(text):
    try:
        return Requirement(text)
    except (InvalidRequirement, ValueError, TypeError):
        return None


def marker_holds(requirement):
    if requirement.marker is None:
        return True
    try:
        return bool(requirement.marker.evaluate({"extra": ""}))
    except Exception:
        return False


def file_text(path):
    # A byte-order mark names the encoding and is no part of the first line.
    with open(path, "rb") as handle:
        data = handle.read()
    for mark, encoding in BYTE_ORDER_MARKS:
        if data.startswith(mark):
            return data[len(mark):].decode(encoding)
    return data.decode("utf-8")


def logical_lines(text):
    joined = []
    pending = []
    for line in text.splitlines():
        if not line.endswith("\\") or COMMENT.match(line):
            if COMMENT.match(line):
                line = " " + line
            if pending:
                pending.append(line)
                joined.append("".join(pending))
                pending = []
            else:
                joined.append(line)
        else:
            pending.append(line.strip("\\"))
    if pending:
        joined.append("".join(pending))
    lines = []
    for line in joined:
        line = COMMENT.sub("", line).strip()
        if line:
            lines.append(line)
    return lines


def split_options(line):
    # The requirement is what comes before the first word that starts with "-"; the rest are
    # options (of the line, or of that one requirement such as --hash).
    words = line.split(" ")
    for index, word in enumerate(words):
        if word.startswith("-"):
            return " ".join(words[:index]).strip(), " ".join(words[index:])
    return line.strip(), ""


def included_file(options):
    # (path as written, whether it only constrains) of a -r/--requirement or -c/--constraint line.
    try:
        words = shlex.split(options)
    except ValueError:
        return None
    for index, word in enumerate(words):
        for short, long, constraint in INCLUDE_OPTIONS:
            if word in (short, long):
                return (words[index + 1], constraint) if index + 1 < len(words) else None
            if word.startswith(long + "="):
                return word[len(long) + 1:], constraint
            if word.startswith(short) and not word.startswith("--"):
                return word[len(short):], constraint
    return None


def split_file_lines(path):
    # (requirement text, options) of each line of the file, either may be empty; none when the
    # file cannot be read.
    try:
        text = file_text(path)
    except (OSError, UnicodeError):
        return []
    return [split_options(line) for line in logical_lines(text)]


def requirement_entries(paths, read=None):
    # [(requirement text, whether it only constrains)] of the files and of the files they include.
    return [(text, constraint) for text, constraint, _ in requirement_entries_by_file(paths, read)]


def requirement_entries_by_file(paths, read=None):
    # [(requirement text, whether it only constrains, file that holds it)] of the files and of the
    # files they include, as "pip install -r" reads them: an include is relative to the file that
    # names it, each file is read once for each role (so cycles end), and a file that cannot be
    # read is passed over. Every file looked at, readable or not, is appended to `read` when one
    # is given.
    entries = []
    seen = set()
    queue = [(path, False) for path in paths]
    while queue:
        path, constraint = queue.pop(0)
        key = (os.path.realpath(path), constraint)
        if key in seen:
            continue
        seen.add(key)
        if read is not None:
            read.append(path)
        for requirement, options in split_file_lines(path):
            if requirement:
                entries.append((requirement, constraint, path))
                continue
            included = included_file(options)
            if included is None or not included[0] or URL_SCHEME.search(included[0]):
                continue
            # As in pip, a -r inside a constraints file still names requirements.
            queue.append((os.path.join(os.path.dirname(path), included[0]), included[1]))
    return entries


def text_of(value):
    return value if isinstance(value, str) else ""
