"""Signing in to the demo dashboard, the way the hosted dashboard does it.

In a browser: the Google button goes to the accounts host (here a local stand-in on its own
origin), which comes back to /api/auth/callback/google with a code; that signs the browser in.

From the desktop application (it runs the Google sign-in in the system browser):
  GET  /desktop/signin?challenge=C   a page where the person signs in; C is the S256 challenge
                                     (43 base64url characters) of a verifier only the app knows;
  POST /desktop/signin               the "sign in" button: issues a one-time code bound to C and
                                     sends the browser to orvantastudio://auth?code=CODE;
  GET  /api/auth/desktop/exchange?code=CODE&verifier=V
                                     in the app's own window: signs it in (a session cookie) only
                                     when base64url(SHA-256(V)) equals the C stored for CODE.
                                     A code works once: any use, right or wrong, spends it.

Test endpoint:
  GET /__signins   {"exchanges": [{"code", "outcome"}], "pages": [[path, user], ...]}: every
                   exchange tried, and every dashboard page served to a signed-in session.
                   Emptied by /__reset.

server.py hands these paths to handle_request() / handle_post(), asks signed_in() for the
name shown on pages, and calls reset() from /__reset.
"""

import base64
import hashlib
import hmac
import html
import re
import secrets
import threading
from http.cookies import SimpleCookie
from urllib.parse import parse_qs, quote, urlsplit

import orvanta_dashboard_responses as responses  # loaded by the server

USER = "سارة العتيبي"
EMAIL = "sara@alwaha.example"
COOKIE = "orvanta_session"
CALLBACK_SCHEME = "orvantastudio"
CHALLENGE = re.compile(r"[A-Za-z0-9_-]{43}")
MAX_FORM_BYTES = 4096


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.desktop_codes = {}   # code -> challenge, until used once
        self.web_codes = set()    # codes the accounts stand-in issued, until used once
        self.sessions = {}        # session id -> user name
        self.exchanges = []
        self.pages = []


STATE = State()


def reset():
    with STATE.lock:
        STATE.exchanges.clear()
        STATE.pages.clear()


# --- Responses -----------------------------------------------------------------------------

def send(handler, status, body=b"", content_type="text/html; charset=utf-8", headers=None):
    responses.send(handler, status, body, content_type, headers)


def sheet(title, inner):
    """A single-purpose page in the dashboard's look."""
    return f"""<!doctype html>
<html lang="ar" dir="rtl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{html.escape(title)} — أورفانتا</title>
<link rel="icon" href="/static/mark.svg">
<link rel="stylesheet" href="/static/app.css">
</head>
<body>
<div class="centre">
  <div class="panel sheet">
    <span class="brand"><img src="/static/mark.svg" alt=""><span>أورفانتا</span></span>
{inner}
  </div>
</div>
</body>
</html>
""".encode("utf-8")


def refused(handler, reason):
    inner = f"""    <h1>تعذّر تسجيل الدخول</h1>
    <p class="muted" id="refusal">{html.escape(reason)}</p>
    <a class="btn" href="/login">العودة إلى تسجيل الدخول</a>"""
    send(handler, 400, sheet("تعذّر تسجيل الدخول", inner))


def signed_in_redirect(handler, user):
    session = secrets.token_urlsafe(24)
    with STATE.lock:
        STATE.sessions[session] = user
    send(handler, 303, headers={
        "Location": "/",
        "Set-Cookie": f"{COOKIE}={session}; Path=/; HttpOnly; Secure; SameSite=Lax",
    })


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii", "replace")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


# --- Who is signed in ----------------------------------------------------------------------

def signed_in(handler):
    """The user of the request's session, or None; a page served to someone is noted."""
    cookie = SimpleCookie()
    try:
        cookie.load(handler.headers.get("Cookie", ""))
    except Exception:  # noqa: BLE001 - a malformed cookie header is just no session
        return None
    morsel = cookie.get(COOKIE)
    with STATE.lock:
        user = STATE.sessions.get(morsel.value) if morsel else None
        if user:
            STATE.pages.append([handler.path, user])
    return user


def session_badge(handler):
    """The top bar's account area: who is signed in, or the Google button."""
    user = signed_in(handler)
    if user:
        return (f'<span class="chip chip-user" id="signed-in" data-user="{html.escape(user)}">'
                f'{html.escape(user)}</span>')
    return google_button(handler.server.peers, "btn accent", "google-signin")


def google_button(peers, css, element_id):
    redirect = quote(peers["main"] + "/api/auth/callback/google", safe="")
    href = (f'{peers["accounts"]}/o/oauth2/v2/auth?client_id=orvanta-demo&response_type=code'
            f'&scope=openid%20email&redirect_uri={redirect}')
    return (f'<a class="{css}" id="{element_id}" href="{html.escape(href)}">'
            f'المتابعة عبر Google</a>')


# --- The desktop sign-in -------------------------------------------------------------------

def desktop_signin_page(handler):
    challenge = parse_qs(urlsplit(handler.path).query).get("challenge", [""])[0]
    if not CHALLENGE.fullmatch(challenge):
        return refused(handler, "طلب تسجيل الدخول من التطبيق غير صالح.")
    inner = f"""    <h1>تسجيل الدخول إلى تطبيق سطح المكتب</h1>
    <p class="muted">سيعود بك المتصفح إلى تطبيق أورفانتا بعد تسجيل الدخول.</p>
    <form method="post" action="/desktop/signin" id="desktop-signin-form" style="display: contents">
      <input type="hidden" name="challenge" value="{challenge}">
      <p>{html.escape(USER)} <span class="muted">({EMAIL})</span></p>
      <button class="btn accent" id="desktop-signin" type="submit">تسجيل الدخول</button>
    </form>"""
    send(handler, 200, sheet("تسجيل الدخول", inner))


def desktop_signin_post(handler):
    length = int(handler.headers.get("Content-Length") or 0)
    if length > MAX_FORM_BYTES:
        return refused(handler, "الطلب أكبر من اللازم.")
    form = parse_qs(handler.rfile.read(length).decode("utf-8", "replace"))
    challenge = form.get("challenge", [""])[0]
    if not CHALLENGE.fullmatch(challenge):
        return refused(handler, "طلب تسجيل الدخول من التطبيق غير صالح.")
    code = secrets.token_urlsafe(24)
    with STATE.lock:
        STATE.desktop_codes[code] = challenge
    send(handler, 303, headers={"Location": f"{CALLBACK_SCHEME}://auth?code={code}"})


def desktop_exchange(handler):
    query = parse_qs(urlsplit(handler.path).query, keep_blank_values=True)
    code = query.get("code", [""])[0]
    verifier = query.get("verifier", [""])[0]
    with STATE.lock:
        challenge = STATE.desktop_codes.pop(code, None)  # spent by any attempt
        if challenge is None:
            outcome = "unknown-or-used"
        elif hmac.compare_digest(s256(verifier), challenge):
            outcome = "signed-in"
        else:
            outcome = "wrong-verifier"
        STATE.exchanges.append({"code": code, "outcome": outcome})
    if outcome != "signed-in":
        return refused(handler, "رمز الدخول غير صالح أو مستعمل.")
    signed_in_redirect(handler, USER)


# --- The browser's Google sign-in (through the accounts stand-in) --------------------------

def accounts_page(handler):
    """The accounts stand-in: pick the one account, go back to the redirect address."""
    redirect = parse_qs(urlsplit(handler.path).query).get("redirect_uri", [""])[0]
    main = handler.server.peers["main"]
    if redirect != main + "/api/auth/callback/google":
        return refused(handler, "عنوان العودة غير معروف.")
    code = secrets.token_urlsafe(24)
    with STATE.lock:
        STATE.web_codes.add(code)
    target = html.escape(f"{redirect}?code={code}")
    inner = f"""    <h1>اختر حساباً</h1>
    <p class="muted">صفحة بديلة لحسابات Google في بيئة التجربة.</p>
    <a class="btn accent" id="choose-account" href="{target}">{html.escape(USER)}</a>"""
    send(handler, 200, sheet("حسابات Google", inner))


def google_callback(handler):
    code = parse_qs(urlsplit(handler.path).query).get("code", [""])[0]
    with STATE.lock:
        known = code in STATE.web_codes
        STATE.web_codes.discard(code)
    if not known:
        return refused(handler, "رمز الدخول غير صالح أو مستعمل.")
    signed_in_redirect(handler, USER)


def show_signins(handler):
    with STATE.lock:
        value = {"exchanges": list(STATE.exchanges), "pages": list(STATE.pages)}
    responses.send_json(handler, value)


MAIN_ROUTES = {
    "/desktop/signin": desktop_signin_page,
    "/api/auth/desktop/exchange": desktop_exchange,
    "/api/auth/callback/google": google_callback,
    "/__signins": show_signins,
}
ACCOUNTS_ROUTES = {"/o/oauth2/v2/auth": accounts_page}
POST_ROUTES = {"/desktop/signin": desktop_signin_post}
