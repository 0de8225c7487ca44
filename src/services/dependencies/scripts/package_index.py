# Asks the package index's JSON API for the newest version of each installed package.
# Argument 1: {"inputFile": path, "indexURL": base address}; the file holds pip's installed list
# [{"name", "version"}]. Prints [{"name", "version", "latest_version"}] for the packages whose
# newest version differs, in the order of the list. Exits with status 3, printing nothing, when
# the list is not empty and not one lookup succeeded, so that an unreachable index never reads
# as "up to date".
import json
import sys
import urllib.parse
import urllib.request
from concurrent.futures import ThreadPoolExecutor

UNREACHABLE = 3


def lookup(base, package):
    name = package.get("name") if isinstance(package, dict) else None
    version = package.get("version") if isinstance(package, dict) else None
    if not isinstance(name, str) or not isinstance(version, str) or not name:
        return False, None
    url = base + "/pypi/" + urllib.parse.quote(name, safe="") + "/json"
    request = urllib.request.Request(url, headers={"Accept": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            latest = json.loads(response.read().decode("utf-8"))["info"]["version"]
    except Exception:
        return False, None
    if not isinstance(latest, str):
        return False, None
    if latest == version:
        return True, None
    return True, {"name": name, "version": version, "latest_version": latest}


def main():
    arguments = json.loads(sys.argv[1])
    with open(arguments["inputFile"], encoding="utf-8") as handle:
        installed = json.load(handle)
    if not isinstance(installed, list):
        return 1
    base = str(arguments.get("indexURL") or "https://pypi.org").rstrip("/")
    with ThreadPoolExecutor(max_workers=10) as pool:
        answers = list(pool.map(lambda package: lookup(base, package), installed))
    if installed and not any(reached for reached, _ in answers):
        return UNREACHABLE
    sys.stdout.write(json.dumps([found for _, found in answers if found is not None]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
