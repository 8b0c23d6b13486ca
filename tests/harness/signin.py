"""The desktop sign-in's other side, shared by the X11 and Wayland tests: the person's browser
on the demo dashboard, and what the dashboard says of sign-ins."""

import http.client
import re
import urllib.parse

from harness.linux import tls_context

USER = "سارة العتيبي"


def play_browser(address):
    """What the person's browser does with the sign-in address: it shows the page, the person
    presses "sign in", and the dashboard sends the browser on to our scheme. Answers that last
    address, the one the browser hands to the system."""
    parts = urllib.parse.urlsplit(address)
    conn = http.client.HTTPSConnection(parts.hostname, parts.port, context=tls_context(), timeout=10)
    try:
        conn.request("GET", f"{parts.path}?{parts.query}")
        page = conn.getresponse()
        body = page.read().decode()
        assert page.status == 200 and 'id="desktop-signin"' in body, body
        form = dict(re.findall(r'<input type="hidden" name="([^"]+)" value="([^"]*)">', body))
        conn.request("POST", "/desktop/signin", body=urllib.parse.urlencode(form),
                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        answer = conn.getresponse()
        answer.read()
        assert answer.status == 303
        return answer.getheader("Location")
    finally:
        conn.close()



def exchanges(dashboard):
    return dashboard.get_json("/__signins")["exchanges"]


def signed_in_pages(dashboard):
    return dashboard.get_json("/__signins")["pages"]
