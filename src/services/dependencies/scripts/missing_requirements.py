# Lists what the project asks for (where the markers hold) that no distribution of this
# interpreter's environment provides. Argument 1: {"inputFile": path}; the file holds
# {"requirementFiles": [path], "pyprojectFile": path or absent}. The requirement files are read
# with the files they include; constraints name nothing that is required. pyproject.toml counts
# with its [project] dependencies. Prints {"missing": [name as written], "read": [path]}: each
# package once, in reading order, and every requirement file looked at, included ones too.
# A check that cannot be made exits with status 2 and its reason as the last line of stderr.
import json
import sys

CANNOT_CHECK = 2


class CannotCheck(Exception):
    pass


def distribution_key(name):
    # Installed names and requirement names match with runs of "-", "_" and "." as one "-".
    return re.sub(r"[-_.]+", "-", name).lower()


def installed_keys():
    # Not the working directory that -c puts first: only what the environment itself holds.
    entries = [entry for entry in sys.path if entry]
    metadata = None
    try:
        from importlib import metadata
    except ImportError:
        try:
            import importlib_metadata as metadata
        except ImportError:
            pass
    if metadata is not None:
        installed = set()
        for distribution in metadata.distributions(path=entries):
            name = distribution.metadata["Name"]
            if isinstance(name, str) and name:
                installed.add(distribution_key(name))
        return installed
    # Interpreters before 3.8 have no importlib.metadata; their setuptools still knows.
    try:
        import pkg_resources
    except ImportError:
        raise CannotCheck("Python %d.%d has neither importlib.metadata nor pkg_resources"
                          % sys.version_info[:2])
    return set(distribution_key(distribution.project_name)
               for distribution in pkg_resources.WorkingSet(entries) if distribution.project_name)


def pyproject_dependencies(path):
    with open(path, "rb") as handle:
        data = handle.read()
    try:
        text = data.decode("utf-8")
    except UnicodeError:
        raise CannotCheck("pyproject.toml is not UTF-8")
    toml = None
    try:
        import tomllib as toml
    except ImportError:
        try:
            import tomli as toml
        except ImportError:
            pass
    if toml is None:
        dependencies = project_dependencies_without_toml(text)
    else:
        try:
            document = toml.loads(text)
        except Exception as error:
            raise CannotCheck("pyproject.toml: %s" % error)
        project = document.get("project")
        dependencies = project.get("dependencies") if isinstance(project, dict) else None
    if dependencies is None:
        return []
    if not isinstance(dependencies, list) or not all(isinstance(entry, str) for entry in dependencies):
        raise CannotCheck("pyproject.toml: [project] dependencies is not a list of strings")
    return dependencies


TABLE_HEADER = re.compile(
    r"^(\[\[?)\s*([A-Za-z0-9_\-]+(?:\s*\.\s*[A-Za-z0-9_\-]+)*)\s*(\]\]?)\s*(#.*)?$")
DEPENDENCIES_KEY = re.compile(r"^dependencies\s*=\s*")
ESCAPES = {"b": "\b", "t": "\t", "n": "\n", "f": "\f", "r": "\r", '"': '"', "\\": "\\"}


def project_dependencies_without_toml(text):
    # Without a TOML library, only the plain form: a [project] table whose dependencies key holds
    # an array of one-line strings. Anything else it cannot read for sure is an error, never an
    # empty list.
    unreadable = CannotCheck("pyproject.toml: this Python has no TOML reader, and the [project] "
                             "dependencies are not in a form read without one")
    lines = text.splitlines()
    table = None
    for index, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("["):
            header = TABLE_HEADER.match(stripped)
            # A line that starts with "[" but is no plain header (a nested array, a quoted
            # name) could hide where the [project] table ends.
            if header is None or len(header.group(1)) != len(header.group(3)):
                raise unreadable
            table = re.sub(r"\s+", "", header.group(2))
            continue
        if table is None and re.match(r"^[\"']?project[\"']?\s*[.=]", stripped):
            raise unreadable
        if table == "project" and re.match(r"^[\"']dependencies[\"']\s*=", stripped):
            raise unreadable
        if table != "project" or not DEPENDENCIES_KEY.match(stripped):
            continue
        rest = "\n".join([stripped[DEPENDENCIES_KEY.match(stripped).end():]] + lines[index + 1:])
        dependencies = string_array(rest)
        if dependencies is None:
            raise unreadable
        return dependencies
    return None


def string_array(text):
    # The array of strings at the start of `text`, or None.
    position = skip_blank(text, 0)
    if not text.startswith("[", position):
        return None
    values = []
    position = skip_blank(text, position + 1)
    while not text.startswith("]", position):
        if text.startswith('"""', position) or text.startswith("'''", position):
            return None
        quote = text[position:position + 1]
        if quote == "'":
            end = text.find("'", position + 1)
            if end < 0 or "\n" in text[position:end]:
                return None
            values.append(text[position + 1:end])
            position = end + 1
        elif quote == '"':
            value = []
            position += 1
            while True:
                if position >= len(text) or text[position] == "\n":
                    return None
                character = text[position]
                if character == '"':
                    position += 1
                    break
                if character != "\\":
                    value.append(character)
                    position += 1
                    continue
                escape = text[position + 1:position + 2]
                if escape in ESCAPES:
                    value.append(ESCAPES[escape])
                    position += 2
                elif escape in ("u", "U"):
                    width = 4 if escape == "u" else 8
                    digits = text[position + 2:position + 2 + width]
                    if len(digits) != width or not re.match(r"^[0-9A-Fa-f]+$", digits):
                        return None
                    value.append(chr(int(digits, 16)))
                    position += 2 + width
                else:
                    return None
            values.append("".join(value))
        else:
            return None
        position = skip_blank(text, position)
        if text.startswith(",", position):
            position = skip_blank(text, position + 1)
        elif not text.startswith("]", position):
            return None
    return values


def skip_blank(text, position):
    while position < len(text):
        if text[position] in " \t\r\n":
            position += 1
        elif text[position] == "#":
            end = text.find("\n", position)
            position = len(text) if end < 0 else end
        else:
            break
    return position


def requested(arguments, read):
    texts = [text for text, constraint in requirement_entries(arguments.get("requirementFiles") or [], read)
             if not constraint]
    pyproject = arguments.get("pyprojectFile")
    if isinstance(pyproject, str) and pyproject:
        texts.extend(pyproject_dependencies(pyproject))
    return texts


def main():
    with open(json.loads(sys.argv[1])["inputFile"], encoding="utf-8") as handle:
        arguments = json.load(handle)
    read = []
    try:
        installed = installed_keys()
        texts = requested(arguments, read)
    except CannotCheck as error:
        sys.stderr.write("%s\n" % error)
        return CANNOT_CHECK

    missing = []
    seen = set()
    for text in texts:
        requirement = parsed_requirement(text)
        if requirement is None or not marker_holds(requirement):
            continue
        key = distribution_key(requirement.name)
        if key in installed or key in seen:
            continue
        seen.add(key)
        missing.append(requirement.name)
    print(json.dumps({"missing": missing, "read": read}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
