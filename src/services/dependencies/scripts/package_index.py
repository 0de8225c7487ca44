# Asks the package index's JSON API for the newest version of each installed package.
# Argument 1: {"inputFile": path, "indexURL": base address}; the file holds pip's installed list
# [{"name", "version"}]. Prints {"updates": [{"name", "version", "latest_version"}], "notFound":
# [name]}: the packages whose newest version differs, in the order of the list, and those the
# index answered 404 or 410 for. So that such an index never reads as "up to date": when the list
# is not empty and not one lookup succeeded, exits with status 4 and prints {"url", "status"} of
# the first lookup that the index answered with an HTTP error status, else with status 5 and
# {"url", "reason"} of the first one answered with something that is no package's JSON (a login
# page, an error in JSON), else with status 3, printing nothing, as the index could not be
# reached; and a lookup answered with a server error (5xx) exits with status 4 and prints that
# answer, as the lookups it failed were skipped.
import http
import json
import sys
import urllib.error
import urllib.parse
import urllib.request
from concurrent.futures import ThreadPoolExecutor

UNREACHABLE = 3
REFUSED = 4
UNUSABLE = 5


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


def latest_version(body, content_type):
    # The newest version in a JSON API answer, or why the answer has none.
    try:
        answer = json.loads(body.decode("utf-8"))
    except ValueError:
        if "json" in content_type:
            return None, "text that is not JSON"
        return None, "%s, not JSON" % (content_type or "no Content-Type")
    info = answer.get("info") if isinstance(answer, dict) else None
    latest = info.get("version") if isinstance(info, dict) else None
    if not isinstance(latest, str) or not latest:
        return None, "JSON without a version"
    return latest, None


# Each lookup gives (reached, update or None, HTTP error answer or None, unusable answer or None),
# the error answer with the status code and the package's name beside what is printed.
def lookup(base, package):
    name = package.get("name") if isinstance(package, dict) else None
    version = package.get("version") if isinstance(package, dict) else None
    if not isinstance(name, str) or not isinstance(version, str) or not name:
        return False, None, None, None
    url = base + "/pypi/" + urllib.parse.quote(name, safe="") + "/json"
    request = urllib.request.Request(url, headers={"Accept": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            has_type = response.headers.get("Content-Type")
            content_type = response.headers.get_content_type() if has_type else ""
            body = response.read()
    except urllib.error.HTTPError as error:
        return False, None, {"url": shown_url(url), "status": status_text(error.code),
                             "code": error.code, "name": name}, None
    except Exception:
        return False, None, None, None
    # A server that is no index answers 200 all the same.
    latest, reason = latest_version(body, content_type)
    if latest is None:
        return False, None, None, {"url": shown_url(url), "reason": reason}
    if latest == version:
        return True, None, None, None
    return True, {"name": name, "version": version, "latest_version": latest}, None, None


def main():
    arguments = json.loads(sys.argv[1])
    with open(arguments["inputFile"], encoding="utf-8") as handle:
        installed = json.load(handle)
    if not isinstance(installed, list):
        return 1
    base = str(arguments.get("indexURL") or "https://pypi.org").rstrip("/")
    with ThreadPoolExecutor(max_workers=10) as pool:
        answers = list(pool.map(lambda package: lookup(base, package), installed))
    refused = [answer for _, _, answer, _ in answers if answer is not None]
    unusable = [answer for _, _, _, answer in answers if answer is not None]
    server_errors = [answer for answer in refused if answer["code"] >= 500]
    if installed and not any(reached for reached, _, _, _ in answers) or server_errors:
        if not refused and unusable:
            sys.stdout.write(json.dumps(unusable[0]))
            return UNUSABLE
        if not refused:
            return UNREACHABLE
        first = (server_errors or refused)[0]
        sys.stdout.write(json.dumps({"url": first["url"], "status": first["status"]}))
        return REFUSED
    sys.stdout.write(json.dumps({
        "updates": [found for _, found, _, _ in answers if found is not None],
        "notFound": [answer["name"] for answer in refused if answer["code"] in (404, 410)],
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
