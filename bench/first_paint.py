#!/usr/bin/env python3
"""From exec to the page's first paint, cold and warm: the app, the bare web view
(bench/bare_web_view.cpp) and Debian's chromium in app mode (tools/bench-packages.txt,
which only tools/dev.sh bench installs), each showing the same single-page frontend
(bench/pages/frontend) from a local server on a private X display.

A launch is cold when the program's data and cache directories are new, and warm when
it is the next launch on the same directories: what a user sees every morning. The
frontend is served as such an app is: the HTML at /desktop with "no-cache" and an ETag,
so that a warm launch asks again and is answered 304, and its content-hashed assets (a
script bundle of about 1 MiB that draws the page, a stylesheet, a font and an image)
as immutable for a year, so that a warm launch takes them from its cache without
asking. The page reports the wall-clock time of its first contentful paint and of its
load event; the server counts the requests of each launch, how many it answered 304,
and which of the resources the page used it never saw.

Each round takes the programs in turn, in an order rotated from round to round; for
each a new directory, a cold launch, its end, a warm launch and its end. Every figure
is the median of the rounds with its spread (lowest to highest).
"""

import gzip
import hashlib
import json
import os
import random
import shutil
import statistics
import string
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler
from pathlib import Path

from session import (Display, argument_parser, build, end_session, end_tree, load_average,
                     serve_locally, spread, wait_until)

FRONTEND = Path(__file__).resolve().parent / "pages" / "frontend"
# A font the page's text is set in: any Debian desktop has it (fontconfig depends on it).
FONT = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
BUNDLE_BYTES = 1024 * 1024
TIMEOUT = 120.0
PROGRAMS = ("app", "bare", "chromium")
IMMUTABLE = "public, max-age=31536000, immutable"


# --- The frontend -------------------------------------------------------------------------------

class Asset:
    """A file of the frontend as the server sends it: its body, the same gzipped when it
    is text, and the headers that go with it."""

    def __init__(self, body, content_type, cache_control):
        self.body = body
        self.content_type = content_type
        self.cache_control = cache_control
        self.etag = '"' + hashlib.sha256(body).hexdigest()[:16] + '"'
        text = content_type.startswith(("text/", "application/javascript", "image/svg"))
        self.gzipped = gzip.compress(body, 9, mtime=0) if text else None


WORDS = """account accrual adjustment allocation amortisation approval asset audit balance bank
batch billing budget capital carryover cash category ceiling charge claim clearing closing code
commission cost credit currency customer deadline debit deduction deferral deposit depreciation
discount dividend draft due entry equity estimate exchange expense export filing fiscal freight
fund goodwill grant gross import income instalment insurance interest inventory invoice journal
lease ledger liability limit loan margin memo mileage net notice opening overdue payable payee
payment payroll penalty pension period posting prepayment principal profit provision purchase
quarter rate receipt receivable reconciliation refund reminder rent report reserve retainer return
revenue salary sale schedule settlement share statement subsidy supplier surcharge tax term
threshold transfer travel turnover unit utility valuation vendor voucher wage warranty
withholding yield""".split()
VAT_CODES = ("S1", "S2", "R1", "Z0", "E0")


class BundleWriter:
    """Writes the feature modules of the frontend's script bundle: number and date formats,
    posting rules, stores, dashboard cards and rate tables, as a bundler would have packed
    an app's sources, the same on every run (a fixed seed)."""

    def __init__(self, seed=1):
        self.random = random.Random(seed)

    def words(self, count):
        return self.random.sample(WORDS, count)

    def camel(self, count=2):
        first, *rest = self.words(count)
        return first + "".join(word.capitalize() for word in rest)

    def title(self, count=2):
        return " ".join(self.words(count)).capitalize()

    def sentence(self, count=9):
        return self.title(count) + "."

    def date(self):
        return f"20{self.random.randint(19, 25)}-{self.random.randint(1, 12):02d}-" \
               f"{self.random.randint(1, 28):02d}"

    def colour(self):
        return f"#{self.random.randrange(0x1000000):06x}"

    def module(self):
        """A module's kind, name and text."""
        kind = self.random.choice(("format", "rules", "rules", "reducer", "view", "view", "table"))
        name = self.camel(3)
        return kind, name, getattr(self, kind)(name)

    def format(self, name):
        group, decimal = self.random.choice(((",", "."), (".", ","), ("\u202f", ","), ("'", ".")))
        months = ", ".join(json.dumps(self.title(1)[:6]) for _ in range(12))
        symbols = (("EUR", "\u20ac"), ("USD", "$"), ("GBP", "\u00a3"), ("SEK", "kr"),
                   ("CHF", "Fr."), ("JPY", "\u00a5"), ("NOK", "kr"), ("PLN", "z\u0142"))
        currencies = ", ".join(f"{code}: {json.dumps(symbol)}"
                               for code, symbol in self.random.sample(symbols, 5))
        text = self.random.choice(("symbol + ' ' + whole + decimal + fraction",
                                   "whole + decimal + fraction + '\u00a0' + symbol"))
        negative = self.random.choice((("'-'", "''"), ("'('", "')'"), ("'\u2212'", "''")))
        day = self.random.choice(("day + '.' + (date.getUTCMonth() + 1) + '.' + year",
                                  "months[date.getUTCMonth()] + ' ' + day + ', ' + year",
                                  "year + '-' + String(date.getUTCMonth() + 1).padStart(2, '0')"
                                  " + '-' + String(day).padStart(2, '0')"))
        return string.Template("""\
  // Amounts and dates as the $region ledgers write them.
  const separators = { group: $group, decimal: $decimal };
  const months = [$months];
  const currencies = { $currencies };
  function groupDigits(digits) {
    const groups = [];
    for (let end = digits.length; end > 0; end -= 3) {
      groups.unshift(digits.slice(Math.max(0, end - 3), end));
    }
    return groups.join(separators.group);
  }
  exports.kind = 'format';
  exports.name = '$name';
  exports.format = (amount, currency) => {
    const cents = Math.round(Math.abs(amount) * 100);
    const whole = groupDigits(String(Math.floor(cents / 100)));
    const fraction = String(cents % 100).padStart(2, '0');
    const decimal = separators.decimal;
    const symbol = currencies[currency] || currency;
    const text = $text;
    return amount < 0 ? $open + text + $close : text;
  };
  exports.formatDate = (value) => {
    const date = new Date(value);
    const day = date.getUTCDate();
    const year = date.getUTCFullYear();
    return $day;
  };
""").substitute(region=self.title(1).lower(), group=json.dumps(group),
                decimal=json.dumps(decimal), months=months, currencies=currencies, name=name,
                text=text, open=negative[0], close=negative[1], day=day)

    def rule(self):
        word = self.random.choice(WORDS)
        limit = self.random.randint(500, 50000)
        checks = (
            f"Math.abs(entry.amount) <= {limit}",
            f"!accounts.has(entry.account) || entry.vat !== '{self.random.choice(VAT_CODES)}'",
            f"entry.memo.length < {self.random.randint(20, 60)} && !/{word}/i.test(entry.memo)",
            f"entry.date >= '{self.date()}' || entry.amount > -{limit}",
            f"entry.counterparty.toLowerCase().indexOf('{word[:5]}') === -1 || "
            f"entry.amount < {limit}",
            f"['EUR', 'USD', 'GBP'].indexOf(entry.currency) !== -1 || "
            f"Math.abs(entry.amount) < {limit}",
            f"Number(entry.date.slice(8, 10)) <= {self.random.randint(10, 28)} || "
            f"entry.account !== '{self.random.choice(('1200', '4400', '6300', '6815'))}'",
        )
        initials = "".join(word[0] for word in self.words(2)).upper()
        code = f"{initials}{self.random.randint(100, 999)}"
        return (f"    {{\n      code: '{code}',\n      field: '{word}',\n"
                f"      message: {json.dumps(self.sentence())},\n"
                f"      test: (entry) => {self.random.choice(checks)},\n    }},\n")

    def rules(self, name):
        accounts = ", ".join(f"'{self.random.randint(1000, 9999)}'" for _ in range(6))
        rules = "".join(self.rule() for _ in range(self.random.randint(4, 8)))
        return string.Template("""\
  // Checks on $topic entries before they are posted.
  const accounts = new Set([$accounts]);
  exports.kind = 'rules';
  exports.name = '$name';
  exports.rules = [
$rules  ];
""").substitute(topic=self.title(1).lower(), accounts=accounts, name=name, rules=rules)

    def reducer(self, name):
        value, total, recent, flag = (self.camel() for _ in range(4))
        types = [f"{name}/{self.camel()}" for _ in range(5)]
        keep = self.random.randint(5, 20)
        return string.Template("""\
  // What the $topic panel keeps between screens.
  const initial = { $value: null, $total: 0, $recent: [], $flag: false };
  exports.kind = 'reducer';
  exports.name = '$name';
  exports.actions = [$types];
  exports.initial = initial;
  exports.reduce = (state, action) => {
    switch (action.type) {
      case '$t0':
        return { ...state, $value: action.value };
      case '$t1':
        return { ...state, $total: state.$total + (Number(action.value) || 0) };
      case '$t2':
        return { ...state, $recent: state.$recent.concat([action.value]).slice(-$keep) };
      case '$t3':
        return { ...state, $flag: !state.$flag };
      case '$t4':
        return initial;
      default:
        return state;
    }
  };
""").substitute(topic=self.title(1).lower(), value=value, total=total, recent=recent, flag=flag,
                name=name, types=", ".join(f"'{t}'" for t in types), keep=keep,
                **{f"t{index}": t for index, t in enumerate(types)})

    def view(self, name):
        condition = self.random.choice((
            f"entry.amount {self.random.choice('<>')} {self.random.randint(-2000, 2000)}",
            f"entry.vat === '{self.random.choice(VAT_CODES)}'",
            f"entry.currency !== '{self.random.choice(('EUR', 'USD', 'GBP'))}'",
            f"entry.date.slice(5, 7) === '{self.random.randint(1, 12):02d}'",
        ))
        return string.Template("""\
  // The $title card of the dashboard.
  exports.kind = 'view';
  exports.name = '$name';
  exports.title = '$title';
  exports.render = (h, model) => {
    const rows = model.entries.filter((entry) => $condition).slice(0, $count);
    const total = rows.reduce((sum, entry) => sum + entry.amount, 0);
    return h('section', { className: 'card view-$name' }, [
      h('h2', null, '$title'),
      h('p', { className: 'card-lede' }, $lede),
      h('ul', { className: 'card-list' }, rows.map((entry) => h('li', null, [
        h('span', null, entry.counterparty),
        h('span', { className: 'amount' }, model.format(entry.amount, entry.currency)),
      ]))),
      h('p', { className: 'card-total' }, [$total + ' ', model.format(total, 'EUR')]),
    ]);
  };
""").substitute(title=self.title(2), name=name, condition=condition,
                count=self.random.randint(3, 8), lede=json.dumps(self.sentence(12)),
                total=json.dumps(self.title(2)))

    def table(self, name):
        rows = "".join(
            f"    {{ code: '{self.random.choice(VAT_CODES)}', "
            f"label: {json.dumps(self.title(3))}, rate: {self.random.randint(0, 25) / 100}, "
            f"from: '{self.date()}', to: '{self.date()}' }},\n"
            for _ in range(self.random.randint(8, 20)))
        return string.Template("""\
  // $topic rates by code and period.
  const rows = [
$rows  ];
  exports.kind = 'table';
  exports.name = '$name';
  exports.rows = rows;
  exports.lookup = (code, date) => {
    for (const row of rows) {
      if (row.code === code && row.from <= date && date <= row.to) {
        return row;
      }
    }
    return null;
  };
""").substitute(topic=self.title(1), rows=rows, name=name)

    def bundle(self, entry):
        """The whole bundle: a small module loader, the entry (the app's own start-up
        code) and feature modules up to BUNDLE_BYTES, and the CSS of their cards."""
        ids = self.random.sample(range(100, 99999), 2000)
        modules, css, size = [], [], 0
        while size < BUNDLE_BYTES - len(entry) - 1024:
            kind, name, text = self.module()
            module = f"{ids[len(modules)]}: (module, exports, require) => {{\n{text}}},\n"
            modules.append(module)
            size += len(module)
            if kind == "view":
                css.append(f".view-{name} h2 {{ color: {self.colour()}; }}\n"
                           f".view-{name} {{ border-top: 3px solid {self.colour()}; }}\n")
        used = ids[:len(modules)]
        script = ("(() => {\n'use strict';\nconst modules = {\n0: (module, exports, require) => {\n"
                  + entry + "},\n" + "".join(modules) + "};\nconst cache = {};\n"
                  "const require = (id) => {\n  if (!(id in cache)) {\n"
                  "    const module = { exports: {} };\n    cache[id] = module;\n"
                  "    modules[id](module, module.exports, require);\n  }\n"
                  "  return cache[id].exports;\n};\n"
                  f"require.ids = {json.dumps(used)};\nrequire(0);\n}})();\n")
        return script, "".join(css)


def build_frontend():
    """The frontend's files by path, as a bundler leaves them: assets under names that
    carry a hash of their content, and the page that names them."""
    assets = {}
    names = {}

    def add(stem, suffix, body, content_type):
        path = f"/assets/{stem}.{hashlib.sha256(body).hexdigest()[:10]}{suffix}"
        assets[path] = Asset(body, content_type, IMMUTABLE)
        names[stem + suffix] = path

    def fill(text):
        for name, path in names.items():
            text = text.replace("{{" + name + "}}", path)
        return text

    add("logo", ".svg", (FRONTEND / "logo.svg").read_bytes(), "image/svg+xml")
    add("font", ".ttf", FONT.read_bytes(), "font/ttf")
    script, card_css = BundleWriter().bundle((FRONTEND / "app.js").read_text())
    add("app", ".css", (fill((FRONTEND / "style.css").read_text()) + card_css).encode(), "text/css")
    add("app", ".js", script.encode(), "application/javascript")
    assets["/desktop"] = Asset(fill((FRONTEND / "index.html").read_text()).encode(),
                               "text/html; charset=utf-8", "no-cache")
    return assets


# --- The server ---------------------------------------------------------------------------------

class FrontendServer:
    """Serves the frontend over HTTP/1.1 on 127.0.0.1: gzip where the client takes it, 304
    to a request that names the current ETag. It keeps, for the current launch, every
    request it saw with its status and time, and the figures the page posts to /__result."""

    def __init__(self, assets):
        self.assets = assets
        self.condition = threading.Condition()
        self.requests = []
        self.figures = None
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                asked = time.time()
                path = urllib.parse.urlsplit(self.path).path
                asset = server.assets.get(path)
                if asset is None:
                    status = self._send(404, {"Content-Type": "text/plain"}, b"not found\n")
                elif self.headers.get("If-None-Match") == asset.etag:
                    status = self._send(304, {"ETag": asset.etag,
                                              "Cache-Control": asset.cache_control}, None)
                else:
                    headers = {"Content-Type": asset.content_type, "ETag": asset.etag,
                               "Cache-Control": asset.cache_control}
                    body = asset.body
                    if asset.gzipped is not None:
                        headers["Vary"] = "Accept-Encoding"
                        if "gzip" in self.headers.get("Accept-Encoding", ""):
                            headers["Content-Encoding"] = "gzip"
                            body = asset.gzipped
                    status = self._send(200, headers, body)
                with server.condition:
                    server.requests.append((path, status, asked))

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                if urllib.parse.urlsplit(self.path).path == "/__result":
                    with server.condition:
                        server.figures = json.loads(body)
                        server.condition.notify_all()
                self._send(204, {}, None)

            def _send(self, status, headers, body):
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                if status not in (204, 304):
                    self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if body is not None:
                    self.wfile.write(body)
                return status

        self.httpd, self.origin = serve_locally(Handler)

    def reset(self):
        with self.condition:
            self.requests = []
            self.figures = None

    def wait_for_figures(self):
        return wait_until(lambda: self.figures, TIMEOUT, "the page's figures", self.condition)

    def seen(self):
        with self.condition:
            return list(self.requests)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- The programs -------------------------------------------------------------------------------

def chromium_command(url, profile):
    """Debian's chromium (its launcher, as a user starts it) showing url in an app window,
    with a profile of its own."""
    command = [
        "chromium", f"--app={url}", f"--user-data-dir={profile}",
        # A new profile would otherwise open the first-run tab and ask to become the
        # default browser.
        "--no-first-run", "--no-default-browser-check",
        # No fetches of its own to the network at start-up (component updates, field
        # trials, safe browsing lists, translation models, hints, sync), which would
        # compete with the page for the machine or wait for a network that is not there.
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-default-apps", "--disable-domain-reliability", "--no-pings",
        "--disable-features=Translate,OptimizationHints,MediaRouter",
        # Passwords in its profile rather than the desktop's keyring, which a bare session
        # bus does not have: chromium would wait for it.
        "--password-store=basic",
        # Ended by SIGTERM, it may still offer to restore pages on the next launch.
        "--hide-crash-restore-bubble",
        # The size of the app's and the bare web view's windows.
        "--window-size=1100,780",
    ]
    if os.geteuid() == 0:
        # Its sandbox refuses to run as root; the engines' sandboxes do not. It then shows
        # a bar about the flag above the page, which asks nothing.
        command.append("--no-sandbox")
    return command


def program_commands(build_dir, origin, names):
    """For each program, a function from its directory to its command line."""
    built = build(build_dir, origin) if {"app", "bare"} & set(names) else {}
    url = origin + "/desktop"
    commands = {
        "app": lambda directory: built["app"],
        "bare": lambda directory: built["bare"],
        "chromium": lambda directory: chromium_command(url, directory / "chromium"),
    }
    return {name: commands[name] for name in names}


def environment(base, directory):
    """The display's environment with data, cache, configuration and home in directory:
    what a new user account would give the program."""
    env = dict(base)
    for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        path = directory / name.lower()
        path.mkdir(mode=0o700, exist_ok=True)
        env[name] = str(path)
    env["HOME"] = str(directory)
    return env


def launch(command, env, server, linger):
    """One run of a program, ended once the page has reported and linger seconds have
    passed: a user does not quit the moment the page shows, and the engines finish
    writing what they cache meanwhile."""
    server.reset()
    started = time.time()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        figures = server.wait_for_figures()
        time.sleep(linger)
    finally:
        end_tree(process)
    seen = server.seen()
    asked = {path for path, _, _ in seen}
    origin = figures["timeOrigin"] - started * 1000
    page = [at for path, _, at in seen if path == "/desktop"]
    return {
        "first paint": origin + figures["firstContentfulPaint"],
        "load event": origin + figures["loadEvent"],
        "page asked": (page[0] - started) * 1000 if page else None,
        "requests": len(seen),
        "304": sum(1 for _, status, _ in seen if status == 304),
        "not asked": len(set(figures["used"]) - asked),
        "used": len(set(figures["used"])),
    }


def measure(commands, base_env, server, rounds, linger, workdir):
    samples = {(name, kind): [] for name in commands for kind in ("cold", "warm")}
    # One launch of each that is not counted: the programs' files are read from disk the
    # first time, which is no part of what is measured.
    for name, command in commands.items():
        directory = Path(tempfile.mkdtemp(prefix=f"{name}-", dir=workdir))
        launch(command(directory), environment(base_env, directory), server, linger)
        shutil.rmtree(directory, ignore_errors=True)
    names = list(commands)
    for round_index in range(rounds):
        shift = round_index % len(names)
        for name in names[shift:] + names[:shift]:
            directory = Path(tempfile.mkdtemp(prefix=f"{name}-", dir=workdir))
            env = environment(base_env, directory)
            for kind in ("cold", "warm"):
                sample = launch(commands[name](directory), env, server, linger)
                samples[name, kind].append(sample)
                print(f"  round {round_index + 1} {name:<8} {kind}  first paint "
                      f"{sample['first paint']:7.1f} ms  load {sample['load event']:7.1f} ms  "
                      f"requests {sample['requests']} (304: {sample['304']}), "
                      f"{sample['not asked']} of {sample['used']} not asked", flush=True)
            shutil.rmtree(directory, ignore_errors=True)
    return samples


# --- Reporting ----------------------------------------------------------------------------------

def count(values):
    low, high = min(values), max(values)
    return str(low) if low == high else f"{low}\u2013{high}"


def print_table(samples, rounds):
    print(f"\nmedians of {rounds} interleaved rounds, ms after exec (spread: lowest\u2013highest); "
          "requests per launch: all, answered 304, and the page's resources not asked for "
          "(taken from the cache) of those it used")
    columns = ("first paint", "load event", "page asked")
    print(f"{'program':<10}{'launch':<7}" + "".join(f"{c:>12}{'spread':>12}" for c in columns)
          + f"{'requests':>10}{'304':>5}{'not asked':>11}")
    for (name, kind), runs in samples.items():
        line = f"{name:<10}{kind:<7}"
        for column in columns:
            values = [run[column] for run in runs if run[column] is not None]
            line += (f"{statistics.median(values):>12.0f}{spread(values, 0):>12}"
                     if values else f"{'':>24}")
        not_asked = (f"{count([run['not asked'] for run in runs])} of "
                     f"{count([run['used'] for run in runs])}")
        line += (f"{count([run['requests'] for run in runs]):>10}"
                 f"{count([run['304'] for run in runs]):>5}{not_asked:>11}")
        print(line)
    names = sorted({name for name, _ in samples})
    if "app" in names and "bare" in names:
        # Within a round the two ran on the same machine minutes apart: their difference
        # is less noisy than the difference of the medians.
        print("\napp \u2212 bare, paired by round, median (spread), ms")
        for kind in ("cold", "warm"):
            parts = []
            for column in columns:
                differences = [ours[column] - theirs[column] for ours, theirs
                               in zip(samples["app", kind], samples["bare", kind])
                               if ours[column] is not None and theirs[column] is not None]
                if differences:
                    parts.append(f"{column} {statistics.median(differences):+.0f} "
                                 f"({spread(differences, 0)})")
            print(f"  {kind}: " + ",  ".join(parts))


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("build_dir", type=Path, help="a release build tree, such as build/release")
    parser.add_argument("--rounds", type=int, default=7,
                        help="rounds of a cold and a warm launch per program")
    parser.add_argument("--linger", type=float, default=1.0,
                        help="seconds each launch runs on after the page reported")
    parser.add_argument("--programs", default=",".join(PROGRAMS),
                        help="which of app, bare and chromium to launch, comma separated")
    args = parser.parse_args()
    names = [name for name in args.programs.split(",") if name]
    unknown = set(names) - set(PROGRAMS)
    if unknown:
        parser.error(f"unknown programs: {', '.join(sorted(unknown))}")
    if "chromium" in names and shutil.which("chromium") is None:
        print("chromium is not installed (tools/bench-packages.txt): measuring without it")
        names.remove("chromium")

    workdir = tempfile.mkdtemp(prefix="halvardine-first-paint-")
    display = server = None
    try:
        assets = build_frontend()
        server = FrontendServer(assets)
        commands = program_commands(args.build_dir.resolve(), server.origin, names)
        display = Display(workdir)
        bundle = next(asset for path, asset in assets.items() if path.endswith(".js"))
        print(f"frontend: {len(assets)} files, script bundle {len(bundle.body) / 1024:.0f} KiB "
              f"({len(bundle.gzipped) / 1024:.0f} KiB gzipped)")
        print(f"load average before: {load_average()}, {os.cpu_count()} CPUs", flush=True)
        samples = measure(commands, display.env, server, args.rounds, args.linger,
                          Path(workdir))
        load = load_average()
        print_table(samples, args.rounds)
        print(f"\nload average after: {load}")
    finally:
        end_session(server, display, workdir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
