import requests
from requests import get as fetch


def main():
    requests.get("https://example.org", timeout=5)
    fetch(url)
    requests.get(url, key=10, verify=False)


requests.get(f"{base}/feed")
