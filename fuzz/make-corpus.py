#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target (fuzz/corpus/TARGET/) from the tests' fixtures:
replies, Set-Cookie values, addresses and form lines, digest pages and single-byte text. Run it
again after changing a seed; inputs that once crashed a target live in the same folders under
names starting with "crash-" and are left alone."""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# Reply reader: [buffer choice] [piece count] [piece sizes] then the peer's bytes.
WHOLE = b"\x03\x00"
BYTE_BY_BYTE = b"\x00\x01\x01"
ODD_PIECES = b"\x01\x03\x07\x00\x02"

REPLIES = {
    "length": WHOLE + b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nSet-Cookie: a=b\r\n\r\nhello",
    "chunked": BYTE_BY_BYTE
    + b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
    b"5;a=b\r\nhello\r\n1 \r\n!\r\n0\r\nX-T: 1\r\n\r\n",
    "continue-then-two-replies": ODD_PIECES
    + b"HTTP/1.1 100 Continue\r\nX: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
    b"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope",
    "redirect": WHOLE
    + b"HTTP/1.0 302 Found\r\nLocation: /x\r\n folded\r\nProxy-Connection: keep-alive\r\n\r\nbody",
    "until-close": BYTE_BY_BYTE
    + b"HTTP/1.1 200 OK\r\n\r\na\x00\xcf\xf0\xff\nrest",
    "lf-only": WHOLE + b"HTTP/1.1 403 Forbidden\n\n",
    "status-not-a-number": WHOLE + b"ICY 2OO OK\r\nContent-Length: 1\r\n\r\nx",
    "cut-short": ODD_PIECES + b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n",
    "length-and-chunked": WHOLE
    + b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\nab",
    "huge-sizes": WHOLE
    + b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\nabc",
    "huge-length": WHOLE + b"HTTP/1.1 200 OK\r\nContent-Length: 9999999999999999\r\n\r\nabc",
    "long-line": ODD_PIECES + b"HTTP/1.1 200 " + b"x" * 16372 + b"\n\n",
    "empty-lines-before-status": ODD_PIECES
    + b"\r\n\nHTTP/1.1 100 Continue\r\n\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
    "too-many-empty-lines": WHOLE + b"\r\n" * 17 + b"HTTP/1.1 200 OK\r\n\r\n",
    # A first byte of 7 chooses the whole-reply buffer and the 100-byte body limit.
    "over-the-limit": b"\x07\x00"
    + b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n"
    + b"a" * 64
    + b"\r\n40\r\n"
    + b"b" * 64
    + b"\r\n0\r\n\r\n",
    "failing-body-over-the-limit": b"\x04\x02\x05\x00"
    + b"HTTP/1.1 404 Not Found\r\n\r\n"
    + b"x" * 300,
}

COOKIES = {
    "domain-and-path": b"www.example.com\n/a/b/c?x=1/y\na=1; Domain=example.com\n"
    b"b=2; Path=/a/\nc=3; domain=.Example.com; Secure\n=1\nnovalue\n",
    "expiry": b"h.test\n/\na=1; Max-Age=100\nb=2; Expires=Fri, 01 Mar 2024 12:01:00 GMT\n"
    b"c=3; Max-Age=99999999999999999999999\nd=4; Expires=Fri, 31 Dec 9999 23:59:59 GMT\n"
    b"a=x; Max-Age=0\ne=5; expires=Sun, 06 Nov 1994 08:49:37 GMT\n",
    "public-suffix": b"www.example.co.uk\n/\na=1; Domain=co.uk\nb=2; Domain=example.co.uk\n"
    b"c=3; Domain=com\n",
    "trailing-dot": b"attacker.co.uk.\n/\na=1; Domain=co.uk.\nb=2; Domain=.github.io.\n"
    b"c=3; Domain=attacker.co.uk..\nd=4; Domain=.\n",
    "ip-address": b"127.0.0.1\n/index.php\na=1; Domain=0.0.1\nb=2\n",
    "control-characters": b"h.test\n/\na=1\rX: y\n a = b c ; Path=/\nd=\t4\n",
    # More new cookies for one domain than it keeps, some of them names it held and has pushed
    # out by the time they come.
    "more-new-than-a-domain-keeps": b"h.test\n/\n"
    + b"".join(b"c%d=v; Path=/\n" % i for i in range(50))
    + b"".join(b"c%d=w\n" % i for i in [*range(50, 60), *range(10), *range(100, 180)]),
}

REQUESTS = {
    "digest-post": b"http://127.0.0.1:8080/\nmd5-calculate-hash-plaintext=abc\n"
    b"md5-calculate-hash=Calculate md5 hash\n",
    "escapes": b"HTTP://Example.COM:8080/x#top\nmd5-calculate-hash-plaintext=a-b_c.d=e&f+g%h*\n"
    b"md5-calculate-hash=Calculate md5 hash\n",
    "cyrillic": b"http://h/a b&c=\xcf\xf0?x=%41 y\nmd5-calculate-hash-plaintext=\xcf\xf0\xe8\xe2"
    b"\xe5\xf2 \xec\xe8\xf0\n",
    "empty-value": b"http://h:80/x\nmd5-calculate-hash-plaintext=\nmd5-calculate-hash=x\n",
    "other-scheme": b"ftp://x:21/f\n  a=1\n",
    "https": b"https://h/\n",
    "bad-port": b"http://h:65536/\n",
    "feed": b"http://www.kvilon.ru/agent.php?cf=main&blogin=user&bpass="
    b"0123456789abcdef0123456789abcdef&rnd=121\n",
}

DIGEST_PAGES = {
    "page": b"<html>\r\n<body>\r\n<textarea name=\"md5-hash\" rows=\"1\">"
    b"900150983cd24fb0d6963f7d28e17f72</textarea>\r\n<textarea>second</textarea>\r\n",
    "no-text-area": b"<p>no digest</p>",
    "upper-case": b"<p>x</p><TEXTAREA>abc</TEXTAREA>",
    "line-ends": b"<textarea>\nab\rcd\r\r\n\n\r</textarea>",
    "zero-byte": b"<p>cut</p>\x00<textarea>abc</textarea>",
    "no-closing": b"<textarea name=x abc</textarea",
}

SINGLE_BYTE_TEXT = {
    "cyrillic": "Привет мир".encode("cp1251"),
    "every-byte": bytes(range(256)),
    "utf16-pairs": "a\U0001F600бв".encode("utf-16-le") + b"\x00\xd8",
}

# Memo: [length of the memo's text] [the memo's text] [the reply].
def memo(text, reply):
    return bytes([len(text)]) + text + reply


MEMO_TEXTS = {
    "empty-memo": memo(b"", b"abc"),
    "after-line-end": memo(b"one\r\n", b"two"),
    "typed-text": memo(b"typed", b"a\r\r\n\nb\r"),
    "lone-line-ends": memo(b"a\n", b"a\nb\n"),
    "zero-byte": memo(b"typed", b"ab\x00cd\r\n"),
    "cyrillic": memo("Привет\r\n".encode("cp1251"), b"\xcf\xf0\xe8\xe2\xe5\xf2 \x98\xff"),
}


# Block cuts: [line width] [choices: 1 long words fill lines, 2 Latin-1 text, 4 and 8 longer
# blocks] [cut count] [cut steps] then the text.
def line_cuts(width, choices, text, steps=b""):
    return bytes([width, choices, len(steps)]) + steps + text


WORDS = b" ".join(
    b"word"[: 1 + i % 4] + b"abcdefghijklmnopqrstuvwxyz"[i % 7 : i % 7 + 1 + i % 11]
    for i in range(120)
)
LINE_CUTS = {
    "words": line_cuts(16, 2, WORDS),
    "words-long-words-fill-lines": line_cuts(16, 3, WORDS),
    "words-cut-every-40": line_cuts(16, 2, WORDS, bytes([40] * 12)),
    "words-longer-blocks": line_cuts(30, 6, WORDS * 2),
    "repeated-text": line_cuts(20, 2, b"ab " * 200, bytes([33] * 10)),
    "one-letter": line_cuts(20, 2, b"x" * 500),
    "long-and-short-words": line_cuts(20, 3, b"ab abcdefghijklmnopqrstu " * 20),
    "tabs": line_cuts(16, 2, WORDS.replace(b" ", b"\t")),
    "alphabet": line_cuts(12, 0, bytes(range(256)) * 2, bytes([7, 50, 50, 0, 90])),
}


SETTINGS_FILES = {
    "example": (HERE.parent / "resources" / "kvilon-agent.conf").read_bytes(),
    "all-keys": b"[General]\r\nservice_url = http://127.0.0.1:8080\r\nlogin = \"a,b;c\"\r\n"
    b"digest_url = http://d.example/?x=1#y ; note\r\n[Other]\r\nlogin = x\r\n",
    "escapes": b'login = "\\x41\\101\\n\\t\\\\\\"" tail\n;login = old\n# c\n',
    "stored-types": b"a = @Variant(@Variant(\\0))\nlogin = @ByteArray(me)\nb = x,y\n",
    "bom-and-cr": "\ufefflogin = иван\rx\r= y\r[".encode("utf-8"),
}


def write(target, seeds):
    folder = HERE / "corpus" / target
    if folder.exists():
        for old in folder.iterdir():
            if not old.name.startswith("crash-"):
                old.unlink()
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


write("reply_reader", REPLIES)
write("cookies", COOKIES)
write("request", REQUESTS)
write("digest_text", DIGEST_PAGES)
write("cp1251", SINGLE_BYTE_TEXT)
write("memo_text", MEMO_TEXTS)
write("line_cuts", LINE_CUTS)
write("settings_file", SETTINGS_FILES)
