"""Forged "kestrino:" callbacks for the authentication flood: what any local program could send to
the app's handler while an authentication runs, and the two ways of sending them.

Addresses are made from a seeded random generator, so a failing run can be repeated: random
paths, queries, percent-encodings (broken ones too), Unicode, lengths up to 32 KiB, and many
that are one step away from a real callback. Those that are real callbacks carry a code that
starts with VALID_CODE_PREFIX, so a load of the workspace tells which one was acted on.
"""

import json
import random
import string
import time

import sandbox

VALID_CODE_PREFIX = "flood"
# The well-known name and object path GApplication exports for the app's ID.
APPLICATION_ID = "org.kestrino.Kestrino"
APPLICATION_PATH = "/org/kestrino/Kestrino"
# gdbus takes the batch as one argument, which Linux limits to 128 KiB.
BATCH_TEXT_LIMIT = 96 * 1024

_PIECES = ("oauth", "OAUTH", "%6Fauth", "oauth.", "o%00auth", "", "/", "//", "?", "#", "&", "=",
           "%", "%2", "%zz", "%25", "%2F", "%3F", "%26", "+", " ", "\t", "\u00e9", "\u30b3",
           "\U0001F600", "\u200d",
           "..", "@", ":", ":443", "[::1]", "code", "error", "state", "error_description")


def _token(rng, length):
    alphabet = string.ascii_letters + string.digits + "-._~"
    return "".join(rng.choice(alphabet) for _ in range(length))


def _noise(rng, length):
    """Any text of about length characters: pieces of addresses, Unicode, broken escapes."""
    parts = []
    while sum(map(len, parts)) < length:
        roll = rng.random()
        if roll < 0.4:
            parts.append(rng.choice(_PIECES))
        elif roll < 0.7:
            parts.append(_token(rng, rng.randint(1, 12)))
        elif roll < 0.85:
            parts.append(f"%{rng.randrange(256):02X}")
        else:
            # Any character a D-Bus string can carry (valid UTF-8 without NUL).
            code = rng.randrange(1, 0x110000)
            parts.append(chr(code) if not 0xD800 <= code < 0xE000 else "\ufffd")
    return "".join(parts)


def _length(rng):
    # Mostly short, sometimes long, a few at the size of a large query.
    return rng.choice((rng.randint(0, 40), rng.randint(40, 400), rng.randint(400, 4096),
                       rng.randint(4096, 32 * 1024) if rng.random() < 0.2 else 10))


def valid_callback(rng):
    code = f"{VALID_CODE_PREFIX}{_token(rng, rng.randint(4, 40))}"
    if rng.random() < 0.3:
        return f"kestrino://oauth?code={code}&state={_token(rng, 8)}"
    return f"kestrino://oauth?code={code}"


def nearly_valid(rng):
    """One step from a real callback: a wrong host, port, user, item, count, length or form."""
    code = f"{VALID_CODE_PREFIX}{_token(rng, rng.randint(4, 40))}"
    return rng.choice((
        f"kestrino://oauth?code={code}&code={code}",
        f"kestrino://oauth:443?code={code}",
        f"kestrino://oauth:?code={code}",
        f"kestrino://user@oauth?code={code}",
        f"kestrino://user:pw@oauth?code={code}",
        f"kestrino://%6Fauth?code={code}",
        f"kestrino://oauth.?code={code}",
        f"kestrino://oauth?Code={code}",
        f"kestrino://oauth?code={code}&extra=1",
        f"kestrino://oauth?state={code}",
        "kestrino://oauth?",
        "kestrino://oauth",
        f"kestrino://oauth?code={code}&state=1&error=x&error_description=y&code=z",
        f"kestrino://oauth?code={'あ' * 2049}",
        f"kestrino://oauth?code={code}%zz",
        f"kestrino:oauth?code={code}",
        f"kestrino:///oauth?code={code}",
        f"kestrino://[oauth]?code={code}",
        f"kestrino://oauth?code={code} {code}",
        f"kestrino://oauth?&&&code={code}&&&&",
        f"kestrino://oauth\u3000?code={code}",
    ))


def random_callback(rng):
    roll = rng.random()
    if roll < 0.05:
        return valid_callback(rng)
    if roll < 0.45:
        return nearly_valid(rng)
    prefix = rng.choice(("kestrino:", "kestrino://", "KESTRINO://", "kestrino://oauth",
                         "kestrino://oauth?", "kestrino://oauth/"))
    return prefix + _noise(rng, _length(rng))


def flood(seed, count):
    rng = random.Random(seed)
    return [random_callback(rng) for _ in range(count)]


def _gvariant(text):
    # GVariant's text form reads JSON's string escapes (not its surrogate pairs: keep those raw).
    return json.dumps(text, ensure_ascii=False)


def batches(addresses):
    """The addresses in order, in batches that fit one gdbus argument."""
    batch, size = [], 0
    for address in addresses:
        text = len(_gvariant(address).encode())
        if batch and size + text > BATCH_TEXT_LIMIT:
            yield batch
            batch, size = [], 0
        batch.append(address)
        size += text + 2
    if batch:
        yield batch


def open_over_the_bus(box, addresses):
    """Sends the addresses to the running app the way the desktop activates an application that
    handles addresses: org.freedesktop.Application.Open on the session bus, in batches. Returns
    the seconds it took."""
    started = time.monotonic()
    for batch in batches(addresses):
        sandbox.run(["gdbus", "call", "--session", "--dest", APPLICATION_ID,
                     "--object-path", APPLICATION_PATH,
                     "--method", "org.freedesktop.Application.Open",
                     "[" + ", ".join(_gvariant(a) for a in batch) + "]", "{}"],
                    env=box.env, timeout=60)
    return time.monotonic() - started
