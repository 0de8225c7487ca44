# Asks the package index's JSON API for the newest version of each installed package.
# Argument 1: {"inputFile": path, "indexURL": base address}; the file holds pip's installed list
# [{"name", "version"}]. Prints {"updates": [{"name", "version", "latest_version"}], "notFound":
# [name]}: the packages whose newest version differs, in the order of the list, and those the
# index answered 404 or 410 for. So that such an index never reads as "up to date": when the list
# is not empty and not one lookup succeeded, exits with status 4 and prints {"url", "status"} of
# the first lookup that the index answered with an HTTP error status, else with status 3,
# printing nothing, as the index could not be reached; and a lookup answered with a server error
# (5xx) exits with status 4 and prints that answer, as the lookups it failed were skipped.
import http
import json
import sys
import urllib.error
import urllib.parse
import urllib.request
from concurrent.futures import ThreadPoolExecutor

UNREACHABLE = 3
REFUSED = 4


def shown_url(url):
    # The address without any user name or password it carries.
    parts = urllib.parse.urlsplit(url)
    host = parts.netloc.rpartition("@")[2]
    return urllib.parse.urlunsplit((parts.scheme, host, parts.path, parts.query, parts.fragment))


def status_text(code):
    try:
        return "%d %s" % (code, http.HTTPStatus(code).phrase)
    except ValueError:
        return str(code)


# Each lookup gives (reached, update or None, HTTP error answer or None), the answer with the
# status code and the package's name beside what is printed.
def lookup(base, package):
    name = package.get("name") if isinstance(package, dict) else None
    version = package.get("version") if isinstance(package, dict) else None
    if not isinstance(name, str) or not isinstance(version, str) or not name:
        return False, None, None
    url = base + "/pypi/" + urllib.parse.quote(name, safe="") + "/json"
    request = urllib.request.Request(url, headers={"Accept": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            latest = json.loads(response.read().decode("utf-8"))["info"]["version"]
    except urllib.error.HTTPError as error:
        return False, None, {"url": shown_url(url), "status": status_text(error.code),
                             "code": error.code, "name": name}
    except Exception:
        return False, None, None
    if not isinstance(latest, str):
        return False, None, None
    if latest == version:
        return True, None, None
    return True, {"name": name, "version": version, "latest_version": latest}, None


def main():
    arguments = json.loads(sys.argv[1])
    with open(arguments["inputFile"], encoding="utf-8") as handle:
        installed = json.load(handle)
    if not isinstance(installed, list):
        return 1
    base = str(arguments.get("indexURL") or "https://pypi.org").rstrip("/")
    with ThreadPoolExecutor(max_workers=10) as pool:
        answers = list(pool.map(lambda package: lookup(base, package), installed))
    refused = [answer for _, _, answer in answers if answer is not None]
    server_errors = [answer for answer in refused if answer["code"] >= 500]
    if installed and not any(reached for reached, _, _ in answers) or server_errors:
        if not refused:
            return UNREACHABLE
        first = (server_errors or refused)[0]
        sys.stdout.write(json.dumps({"url": first["url"], "status": first["status"]}))
        return REFUSED
    sys.stdout.write(json.dumps({
        "updates": [found for _, found, _ in answers if found is not None],
        "notFound": [answer["name"] for answer in refused if answer["code"] in (404, 410)],
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
