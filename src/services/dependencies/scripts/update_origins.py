# Tells for each outdated package whether a requirement file names it (manifestDirect), a package
# named there requires it (manifestTransitive) or it is only in the environment (venvOnly). The
# files are read with the files they include; constraints name nothing that is required.
# Argument 1: {"inputFile": path}; the file holds {"packages": [name], "requirementFiles": [path]}.
# Prints {normalised name: origin}.
import json
import subprocess
import sys

def applicable_requirement(text):
    requirement = parsed_requirement(text)
    return requirement if requirement is not None and marker_holds(requirement) else None


def main():
    with open(json.loads(sys.argv[1])["inputFile"], encoding="utf-8") as handle:
        arguments = json.load(handle)
    packages = arguments.get("packages") or []
    requirement_files = arguments.get("requirementFiles") or []

    direct = set()
    for line, constraint in requirement_entries(requirement_files):
        requirement = None if constraint else applicable_requirement(line)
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
                requirement = applicable_requirement(entry)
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
