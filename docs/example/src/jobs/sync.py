from requests import get as fetch_page

fetch_page("https://example.org/feed")
