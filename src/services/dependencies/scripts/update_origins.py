# Tells for each outdated package whether a requirement file names it (manifestDirect), a package
# named there requires it (manifestTransitive) or it is only in the environment (venvOnly).
# Argument 1: {"inputFile": path}; the file holds {"packages": [name], "requirementFiles": [path]}.
# Prints {normalised name: origin}.
import json
import subprocess
import sys

try:
    from packaging.requirements import InvalidRequirement, Requirement
except ImportError:
    from pip._vendor.packaging.requirements import InvalidRequirement, Requirement


def normalized(name):
    return name.strip().lower().replace("_", "-")


def parsed_requirement(text):
    try:
        requirement = Requirement(text)
    except (InvalidRequirement, ValueError, TypeError):
        return None
    if requirement.marker is not None:
        try:
            if not requirement.marker.evaluate({"extra": ""}):
                return None
        except Exception:
            return None
    return requirement


def requirement_lines(path):
    try:
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
    except (OSError, UnicodeDecodeError):
        return []
    lines = []
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            lines.append(line)
    return lines


def text_of(value):
    return value if isinstance(value, str) else ""


def main():
    with open(json.loads(sys.argv[1])["inputFile"], encoding="utf-8") as handle:
        arguments = json.load(handle)
    packages = arguments.get("packages") or []
    requirement_files = arguments.get("requirementFiles") or []

    direct = set()
    for path in requirement_files:
        for line in requirement_lines(path):
            requirement = parsed_requirement(line)
            if requirement is not None:
                direct.add(normalized(requirement.name))

    transitive = set()
    if direct:
        inspected = subprocess.run([sys.executable, "-m", "pip", "inspect", "--local"], capture_output=True,
                                   check=True)
        for distribution in json.loads(inspected.stdout.decode("utf-8")).get("installed") or []:
            metadata = distribution.get("metadata") or {}
            name = text_of(metadata.get("name")) or text_of(distribution.get("name"))
            if normalized(name) not in direct:
                continue
            for entry in metadata.get("requires_dist") or []:
                requirement = parsed_requirement(entry)
                if requirement is not None:
                    transitive.add(normalized(requirement.name))

    origins = {}
    for package in packages:
        if not isinstance(package, str):
            continue
        key = normalized(package)
        if key in direct:
            origins[key] = "manifestDirect"
        elif key in transitive:
            origins[key] = "manifestTransitive"
        else:
            origins[key] = "venvOnly"
    print(json.dumps(origins))
    return 0


if __name__ == "__main__":
    sys.exit(main())
