# Lists what the requirement files ask for (where their markers hold) that no distribution of this
# interpreter's environment provides. Argument 1: {"inputFile": path}; the file holds
# {"requirementFiles": [path]}. Prints [name as written], each package once, in reading order.
import json
import re
import sys
from importlib import metadata


def distribution_key(name):
    # Installed names and requirement names match with runs of "-", "_" and "." as one "-".
    return re.sub(r"[-_.]+", "-", name).lower()


def main():
    with open(json.loads(sys.argv[1])["inputFile"], encoding="utf-8") as handle:
        arguments = json.load(handle)
    requirement_files = arguments.get("requirementFiles") or []

    # Not the working directory that -c puts first: only what the environment itself holds.
    installed = set()
    for distribution in metadata.distributions(path=[entry for entry in sys.path if entry]):
        name = distribution.metadata["Name"]
        if isinstance(name, str) and name:
            installed.add(distribution_key(name))

    missing = []
    seen = set()
    for path in requirement_files:
        for line in requirement_lines(path):
            requirement = parsed_requirement(line)
            if requirement is None or not marker_holds(requirement):
                continue
            key = distribution_key(requirement.name)
            if key in installed or key in seen:
                continue
            seen.add(key)
            missing.append(requirement.name)
    print(json.dumps(missing))
    return 0


if __name__ == "__main__":
    sys.exit(main())
