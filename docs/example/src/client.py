import requests


def fetch(url):
    print(url)
    return requests.get(url)


def fetch_home():
    return requests.get("https://example.org", timeout=5)
