# Shared by the requirement checks: prepended to each of them before it runs, as every script
# runs on its own with -c.
try:
    from packaging.requirements import InvalidRequirement, Requirement
except ImportError:
    from pip._vendor.packaging.requirements import InvalidRequirement, Requirement


def normalized(name):
    return name.strip().lower().replace("_", "-")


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
