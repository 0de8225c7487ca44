# Shared by the requirement checks: prepended to each of them before it runs, as every script
# runs on its own with -c. Kept to the syntax of old interpreters, which a project's virtualenv
# may still hold.
import codecs
import errno
import os
import re
import shlex
import stat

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
ENCODING_DECLARATION = re.compile(br"coding[:=]\s*([-\w.]+)")
# What pip takes for an address or a path of its own rather than for a requirement.
ADDRESS_OR_PATH = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*://|[/\\]|^\.|\.(whl|zip|tar|tgz|tbz|txz|tlz)\b", re.I)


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


# As the application reads a project's files: only a regular file (a link is followed) of at most
# 16 MiB, opened without blocking, so that a FIFO or a device in a file's place can neither hold
# the check nor feed it without end.
FILE_LIMIT = 16 * 1024 * 1024
FILE_KINDS = ((stat.S_ISFIFO, "a FIFO"), (stat.S_ISCHR, "a character device"), (stat.S_ISBLK, "a block device"),
              (stat.S_ISSOCK, "a socket"), (stat.S_ISDIR, "a directory"))


def unusable_file(path, mode):
    # OSError with the reason as its strerror: "a FIFO, not a regular file".
    kind = next((name for test, name in FILE_KINDS if test(mode)), "an unknown kind of file")
    return OSError(errno.EINVAL, "%s, not a regular file" % kind, path)


def file_bytes(path):
    # The file's bytes; raises OSError for a file that is missing, unreadable, not a regular file or
    # larger than the cap. Judged before the open, as opening some devices does something of its own.
    info = os.stat(path)
    if not stat.S_ISREG(info.st_mode):
        raise unusable_file(path, info.st_mode)
    descriptor = os.open(path, os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_NOCTTY", 0))
    try:
        info = os.fstat(descriptor)
        if not stat.S_ISREG(info.st_mode):
            raise unusable_file(path, info.st_mode)
        chunks = []
        size = 0
        while size <= FILE_LIMIT:
            chunk = os.read(descriptor, min(1024 * 1024, FILE_LIMIT + 1 - size))
            if not chunk:
                break
            chunks.append(chunk)
            size += len(chunk)
    finally:
        os.close(descriptor)
    if size > FILE_LIMIT:
        raise OSError(errno.EFBIG, "larger than 16 MiB", path)
    return b"".join(chunks)


def file_text(path):
    # A byte-order mark names the encoding and is no part of the first line; as pip reads it, a
    # comment on one of the first two lines may declare another encoding.
    data = file_bytes(path)
    for mark, encoding in BYTE_ORDER_MARKS:
        if data.startswith(mark):
            return data[len(mark):].decode(encoding)
    for line in data.split(b"\n")[:2]:
        declared = ENCODING_DECLARATION.search(line) if line.startswith(b"#") else None
        if declared:
            return data.decode(declared.group(1).decode("ascii"))
    return data.decode("utf-8")


def logical_lines(text):
    # (number of its first line, text) of each logical line that is not blank.
    joined = []
    pending = []
    start = 0
    for number, line in enumerate(text.splitlines(), 1):
        if not line.endswith("\\") or COMMENT.match(line):
            if COMMENT.match(line):
                line = " " + line
            if pending:
                pending.append(line)
                joined.append((start, "".join(pending)))
                pending = []
            else:
                joined.append((number, line))
        else:
            if not pending:
                start = number
            pending.append(line.strip("\\"))
    if pending:
        joined.append((start, "".join(pending)))
    lines = []
    for number, line in joined:
        line = COMMENT.sub("", line).strip()
        if line:
            lines.append((number, line))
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


def file_lines(path):
    # (line number, requirement text, options) of each line of the file, either text may be
    # empty. Raises OSError, UnicodeError or LookupError when the file cannot be read.
    return [(number,) + split_options(line) for number, line in logical_lines(file_text(path))]


def rejected_requirement(text):
    # Whether "pip install -r" stops at this requirement text. Addresses and paths are pip's to
    # read, and so is a line with an environment variable, which pip fills in from an environment
    # not known here.
    return parsed_requirement(text) is None and not ADDRESS_OR_PATH.search(text) and "${" not in text


def read_failure(error):
    if isinstance(error, UnicodeError):
        return "not UTF-8 text"
    if isinstance(error, LookupError):
        return "unknown encoding"
    return error.strerror or str(error)


def requirement_entries(paths, read=None, problems=None):
    # [(requirement text, whether it only constrains)] of the files and of the files they include.
    return [(text, constraint) for text, constraint, _ in requirement_entries_by_file(paths, read, problems)]


def requirement_entries_by_file(paths, read=None, problems=None):
    # [(requirement text, whether it only constrains, file that holds it)] of the files and of the
    # files they include, as "pip install -r" reads them: an include is relative to the file that
    # names it, each file is read once for each role (so cycles end), and a file that cannot be
    # read is passed over. Every file looked at, readable or not, is appended to `read` when one
    # is given. What would stop pip is appended to `problems` when one is given: {"file", "line",
    # "text"} for a line that is no requirement, {"file", "reason"} for a file that cannot be
    # read, with "line" and "included" (the file as the line names it) when a line includes it.
    entries = []
    seen = set()
    queue = [(path, False, None) for path in paths]
    while queue:
        path, constraint, origin = queue.pop(0)
        key = (os.path.realpath(path), constraint)
        if key in seen:
            continue
        seen.add(key)
        if read is not None:
            read.append(path)
        try:
            lines = file_lines(path)
        except (OSError, UnicodeError, LookupError) as error:
            if problems is not None:
                problem = {"file": path, "reason": read_failure(error)}
                if origin is not None:
                    problem = {"file": origin[0], "line": origin[1], "included": origin[2],
                               "reason": problem["reason"]}
                problems.append(problem)
            continue
        for number, requirement, options in lines:
            if requirement:
                if problems is not None and rejected_requirement(requirement):
                    problems.append({"file": path, "line": number, "text": requirement})
                entries.append((requirement, constraint, path))
                continue
            included = included_file(options)
            if included is None or not included[0] or URL_SCHEME.search(included[0]):
                continue
            # As in pip, a -r inside a constraints file still names requirements.
            queue.append((os.path.join(os.path.dirname(path), included[0]), included[1],
                          (path, number, included[0])))
    return entries


def text_of(value):
    return value if isinstance(value, str) else ""
