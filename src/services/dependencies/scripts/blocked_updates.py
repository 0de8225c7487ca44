# Finds outdated packages whose newest version a constraint of the project or another installed
# distribution does not allow. The requirement files are read with the files they include.
# Argument 1: {"inputFile": path}; the file holds {"candidates": [{"package", "latest"}],
# "requirementFiles": [path]}. Prints {"blocked": [{"package", "latest", "reason"}]}.
import json
import os
import subprocess
import sys

try:
    from packaging.version import InvalidVersion, Version
except ImportError:
    from pip._vendor.packaging.version import InvalidVersion, Version


def allows(requirement, version):
    # An unreadable version is never taken as blocked.
    try:
        return requirement.specifier.contains(Version(version), prereleases=True)
    except InvalidVersion:
        return True


def main():
    with open(json.loads(sys.argv[1])["inputFile"], encoding="utf-8") as handle:
        arguments = json.load(handle)
    candidates = arguments.get("candidates") or []
    requirement_files = arguments.get("requirementFiles") or []

    targets = {}
    for candidate in candidates:
        package = text_of(candidate.get("package"))
        latest = text_of(candidate.get("latest"))
        if package and latest:
            targets[normalized(package)] = {"package": package, "latest": latest}
    if not targets:
        print(json.dumps({"blocked": []}))
        return 0

    pins = {}
    reasons = {}
    for line, constraint, path in requirement_entries_by_file(requirement_files):
        requirement = parsed_requirement(line)
        if requirement is None or not str(requirement.specifier):
            continue
        key = normalized(requirement.name)
        source = path.rsplit("/", 1)[-1]
        # What a constraints file allows is all that "pip install -r" will install.
        if constraint and key in targets and key not in reasons and marker_holds(requirement) \
                and not allows(requirement, targets[key]["latest"]):
            reasons[key] = "constraint %s%s in %s" % (requirement.name, requirement.specifier, source)
        exact = [spec.version for spec in requirement.specifier if spec.operator == "=="]
        if exact and key not in pins:
            pins[key] = (exact[0], source)

    inspected = subprocess.run([sys.executable, "-m", "pip", "inspect", "--local"], capture_output=True,
                               check=True)
    installed = json.loads(inspected.stdout.decode("utf-8")).get("installed") or []

    for distribution in installed:
        metadata = distribution.get("metadata") or {}
        name = text_of(metadata.get("name")) or text_of(distribution.get("name")) or "unknown"
        version = text_of(metadata.get("version")) or text_of(distribution.get("version"))
        key = normalized(name)
        if key in targets:
            continue
        pin = pins.get(key)
        if pin is not None and version != pin[0]:
            continue
        label = "pinned in " + pin[1] if pin is not None else "installed"
        for entry in metadata.get("requires_dist") or []:
            requirement = parsed_requirement(entry)
            if requirement is None:
                continue
            target_key = normalized(requirement.name)
            if target_key not in targets or not marker_holds(requirement):
                continue
            if not str(requirement.specifier):
                continue
            if allows(requirement, targets[target_key]["latest"]):
                continue
            if target_key not in reasons:
                reasons[target_key] = "%s %s (%s) requires %s%s" % (name, version, label, requirement.name,
                                                                     requirement.specifier)

    blocked = [{"package": targets[key]["package"], "latest": targets[key]["latest"], "reason": reason}
               for key, reason in reasons.items()]
    print(json.dumps({"blocked": blocked}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
