# Lists what the project asks for (where the markers hold) that no distribution of this
# interpreter's environment provides, or provides in a version the requirement does not allow.
# Argument 1: {"inputFile": path}; the file holds {"requirementFiles": [path], "pyprojectFile":
# path or absent, "pipfile": path or absent}. The requirement files are read with the files they
# include; constraints name nothing that is required. pyproject.toml counts with its [project]
# dependencies, else Poetry's [tool.poetry.dependencies], else, when its dependencies are dynamic,
# with those the installed project lists; a Pipfile with its [packages]. Prints {"missing": [name
# as written], "required": [name as written], "unmet": [{"name", "installed", "wants", "file"}],
# "unreadable": [problem], "read": [path]}: each package once, in reading order (every requirement
# whose markers hold, those of them not installed, and the first requirement or constraint of
# each installed one that its version does not meet), what "pip install" would stop at (see
# requirement_entries_by_file; a Pipfile entry has no "line"), and every requirement file looked
# at, included ones too.
# A check that cannot be made exits with status 2 and its reason as the last line of stderr.
import json
import sys

try:
    from packaging.version import InvalidVersion, Version
except ImportError:
    from pip._vendor.packaging.version import InvalidVersion, Version

CANNOT_CHECK = 2


class CannotCheck(Exception):
    pass


def environment_entries():
    # Not the working directory that -c puts first: only what the environment itself holds.
    return [entry for entry in sys.path if entry]


def metadata_module():
    try:
        from importlib import metadata
        return metadata
    except ImportError:
        try:
            import importlib_metadata
            return importlib_metadata
        except ImportError:
            return None


def installed_versions():
    # Normalised name -> version of each distribution; the first on the path is the one imported.
    entries = environment_entries()
    metadata = metadata_module()
    installed = {}
    if metadata is not None:
        for distribution in metadata.distributions(path=entries):
            name = distribution.metadata["Name"]
            if isinstance(name, str) and name and normalized(name) not in installed:
                installed[normalized(name)] = text_of(distribution.metadata["Version"])
        return installed
    # Interpreters before 3.8 have no importlib.metadata; their setuptools still knows.
    try:
        import pkg_resources
    except ImportError:
        raise CannotCheck("Python %d.%d has neither importlib.metadata nor pkg_resources"
                          % sys.version_info[:2])
    for distribution in pkg_resources.WorkingSet(entries):
        if distribution.project_name and normalized(distribution.project_name) not in installed:
            installed[normalized(distribution.project_name)] = text_of(distribution.version)
    return installed


def meets(requirement, version):
    # A version that cannot be read is not taken for one the requirement rejects. Like pip, an
    # installed pre-release counts.
    try:
        return requirement.specifier.contains(Version(version), prereleases=True)
    except InvalidVersion:
        return True


def toml_module():
    try:
        import tomllib
        return tomllib
    except ImportError:
        try:
            import tomli
            return tomli
        except ImportError:
            return None


def pyproject_dependencies(path):
    try:
        data = file_bytes(path)
    except OSError as error:
        raise CannotCheck("pyproject.toml could not be read (%s)" % read_failure(error))
    try:
        text = data.decode("utf-8")
    except UnicodeError:
        raise CannotCheck("pyproject.toml is not UTF-8")
    toml = toml_module()
    if toml is None:
        dependencies = project_dependencies_without_toml(text)
    else:
        try:
            document = toml.loads(text)
        except Exception as error:
            raise CannotCheck("pyproject.toml: %s" % error)
        dependencies = declared_dependencies(document)
    if dependencies is None:
        return []
    if not isinstance(dependencies, list) or not all(isinstance(entry, str) for entry in dependencies):
        raise CannotCheck("pyproject.toml: [project] dependencies is not a list of strings")
    return dependencies


def declared_dependencies(document):
    project = document.get("project")
    project = project if isinstance(project, dict) else {}
    if "dependencies" in project:
        return project.get("dependencies")
    tool = document.get("tool")
    poetry = tool.get("poetry") if isinstance(tool, dict) else None
    if isinstance(poetry, dict) and "dependencies" in poetry:
        return poetry_dependencies(poetry.get("dependencies"))
    dynamic = project.get("dynamic")
    if isinstance(dynamic, list) and "dependencies" in dynamic:
        return installed_project_requirements(project.get("name"))
    return None


def poetry_dependencies(table):
    # Poetry's table maps names to a version, a table of details or a list of such tables; the
    # "python" key is the interpreter, no package. Optional packages come only with an extra.
    if not isinstance(table, dict):
        raise CannotCheck("pyproject.toml: [tool.poetry.dependencies] is not a table")
    texts = []
    for name, value in table.items():
        if normalized(name) == "python":
            continue
        choices = value if isinstance(value, list) else [value]
        markers = []
        for choice in choices:
            if not isinstance(choice, dict):
                markers.append("")
                continue
            if choice.get("optional") is True or not poetry_python_holds(choice.get("python")):
                continue
            markers.append(text_of(choice.get("markers")).strip())
        if not markers:
            continue
        # With several choices, the package is required where any of them holds.
        if "" in markers:
            texts.append(name)
        else:
            texts.append("%s; %s" % (name, " or ".join("(%s)" % marker for marker in markers)))
    return texts


POETRY_BOUND = re.compile(r"(\^|~=|~|>=|<=|!=|==|>|<|=)?\s*([0-9][0-9A-Za-z.*+!-]*|\*)")


def poetry_python_holds(constraint):
    # Poetry's version syntax: "||" between alternatives, "," or blanks between bounds, and "^" or
    # "~" for a compatible version, of which only the lower bound is weighed here. A constraint
    # that cannot be read holds, so that nothing is left out on a guess.
    if not isinstance(constraint, str) or not constraint.strip():
        return True
    current = "%d.%d.%d" % sys.version_info[:3]
    for alternative in constraint.split("||"):
        specifiers = []
        for operator, version in POETRY_BOUND.findall(alternative):
            if version == "*":
                continue
            if operator in ("^", "~"):
                specifiers.append(">=" + version)
            elif operator in ("", "="):
                specifiers.append("==" + version + ("" if "*" in version else ".*"))
            else:
                specifiers.append(operator + version)
        requirement = parsed_requirement("python" + ",".join(specifiers))
        if requirement is None or requirement.specifier.contains(current, prereleases=True):
            return True
    return False


def installed_project_requirements(name):
    # Dependencies that the build backend works out are known only from a built project: the
    # installed project lists them in its metadata.
    if not isinstance(name, str) or not name.strip():
        raise CannotCheck("pyproject.toml: the dependencies are dynamic and [project] has no name")
    metadata = metadata_module()
    if metadata is not None:
        for distribution in metadata.distributions(path=environment_entries()):
            installed = distribution.metadata["Name"]
            if isinstance(installed, str) and normalized(installed) == normalized(name):
                return list(distribution.requires or [])
    raise CannotCheck("pyproject.toml: the dependencies are dynamic and %s is not installed in the "
                      "environment to read them from; install the project to check them" % name.strip())


PIPFILE_MARKERS = ("os_name", "sys_platform", "platform_machine", "platform_python_implementation",
                   "platform_release", "platform_system", "platform_version", "python_version",
                   "python_full_version", "implementation_name", "implementation_version")
PIPFILE_SOURCES = ("git", "hg", "svn", "bzr", "path", "file", "url")


def pipfile_requirements(path, problems):
    # The [packages] of a Pipfile as requirement texts, as pipenv turns them into pip's lines:
    # "*" is any version, a bare version is that one, and a table may add extras and markers. A
    # package from a repository or a path only needs to be there.
    toml = toml_module()
    if toml is None:
        raise CannotCheck("Pipfile: this Python has no TOML reader (tomllib, from Python 3.11 on, or "
                          "tomli), so its packages cannot be checked")
    try:
        data = file_bytes(path)
    except OSError as error:
        raise CannotCheck("Pipfile could not be read (%s)" % read_failure(error))
    try:
        document = toml.loads(data.decode("utf-8"))
    except UnicodeError:
        raise CannotCheck("Pipfile is not UTF-8")
    except Exception as error:
        raise CannotCheck("Pipfile: %s" % error)
    packages = document.get("packages")
    if packages is None:
        return []
    if not isinstance(packages, dict):
        raise CannotCheck("Pipfile: [packages] is not a table")
    texts = []
    for name, value in packages.items():
        details = value if isinstance(value, dict) else {}
        version = details.get("version", "*") if isinstance(value, dict) else value
        if any(source in details for source in PIPFILE_SOURCES):
            version = "*"
        if not isinstance(version, str):
            raise CannotCheck("Pipfile: the version of %s in [packages] is not a string" % name)
        version = version.strip()
        if version == "*":
            version = ""
        elif version[:1].isdigit():
            version = "==" + version
        extras = details.get("extras")
        extras = "[%s]" % ",".join(extras) if isinstance(extras, list) and extras else ""
        markers = ["(%s %s)" % (key, details[key]) for key in PIPFILE_MARKERS
                   if isinstance(details.get(key), str)]
        if isinstance(details.get("markers"), str):
            markers.insert(0, "(%s)" % details["markers"])
        text = name + extras + version + ("; " + " and ".join(markers) if markers else "")
        if parsed_requirement(text) is None:
            problems.append({"file": path, "text": text})
        texts.append(text)
    return texts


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
    # Poetry's table and dynamic dependencies count only without [project] dependencies, and are
    # not read without a TOML reader.
    elsewhere = False
    for index, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("["):
            header = TABLE_HEADER.match(stripped)
            # A line that starts with "[" but is no plain header (a nested array, a quoted
            # name) could hide where the [project] table ends.
            if header is None or len(header.group(1)) != len(header.group(3)):
                raise unreadable
            table = re.sub(r"\s+", "", header.group(2))
            elsewhere = elsewhere or table.startswith("tool.poetry.dependencies")
            continue
        if table is None and re.match(r"^[\"']?project[\"']?\s*[.=]", stripped):
            raise unreadable
        if table is None and re.match(r"^[\"']?tool[\"']?\s*[.=]", stripped):
            elsewhere = True
        if table in ("tool", "tool.poetry") and re.search(r"\bdependencies\b", stripped):
            elsewhere = True
        dynamic = re.match(r"^[\"']?dynamic[\"']?\s*=\s*", stripped)
        if table == "project" and dynamic:
            rest = "\n".join([stripped[dynamic.end():]] + lines[index + 1:])
            fields = string_array(rest)
            elsewhere = elsewhere or fields is None or "dependencies" in fields
        if table == "project" and re.match(r"^[\"']dependencies[\"']\s*=", stripped):
            raise unreadable
        if table != "project" or not DEPENDENCIES_KEY.match(stripped):
            continue
        rest = "\n".join([stripped[DEPENDENCIES_KEY.match(stripped).end():]] + lines[index + 1:])
        dependencies = string_array(rest)
        if dependencies is None:
            raise unreadable
        return dependencies
    if elsewhere:
        raise CannotCheck("pyproject.toml: this Python has no TOML reader, and the dependencies are "
                          "not in [project] dependencies, the only form read without one")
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


def requested(arguments, read, problems):
    # [(requirement text, whether it only constrains, file that asks for it)]
    entries = requirement_entries_by_file(arguments.get("requirementFiles") or [], read, problems)
    pyproject = arguments.get("pyprojectFile")
    if isinstance(pyproject, str) and pyproject:
        entries.extend((text, False, pyproject) for text in pyproject_dependencies(pyproject))
    pipfile = arguments.get("pipfile")
    if isinstance(pipfile, str) and pipfile:
        entries.extend((text, False, pipfile) for text in pipfile_requirements(pipfile, problems))
    return entries


def main():
    with open(json.loads(sys.argv[1])["inputFile"], encoding="utf-8") as handle:
        arguments = json.load(handle)
    read = []
    problems = []
    try:
        installed = installed_versions()
        entries = requested(arguments, read, problems)
    except CannotCheck as error:
        sys.stderr.write("%s\n" % error)
        return CANNOT_CHECK

    # Includes are read after the file that names them; what pip would stop at goes by file.
    order = dict((path, index) for index, path in reversed(list(enumerate(read))))
    problems.sort(key=lambda problem: (order.get(problem["file"], len(read)), problem.get("line") or 0))

    missing = []
    required = []
    seen = set()
    applicable = []
    for text, constraint, path in entries:
        requirement = parsed_requirement(text)
        if requirement is None or not marker_holds(requirement):
            continue
        applicable.append((requirement, path))
        key = normalized(requirement.name)
        if constraint or key in seen:
            continue
        seen.add(key)
        required.append(requirement.name)
        if key not in installed:
            missing.append(requirement.name)

    # "pip install" holds what it installs to the constraints too, so they count for what is
    # required.
    unmet = []
    unmet_seen = set()
    for requirement, path in applicable:
        key = normalized(requirement.name)
        if key in seen and key in installed and key not in unmet_seen \
                and not meets(requirement, installed[key]):
            unmet_seen.add(key)
            unmet.append({"name": requirement.name, "installed": installed[key],
                          "wants": str(requirement.specifier), "file": path})
    print(json.dumps({"missing": missing, "required": required, "unmet": unmet, "unreadable": problems,
                      "read": read}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
