"""Test certificates and a private view of the machine for HTTPS cases.

The frontend is served over HTTPS under a host name, as in production. Its
certificate comes from a test authority that only the test runs trust: each case
runs in a private mount namespace (see run.py) in which /etc/hosts names the test
hosts and the system's CA bundle, which the web engine's network process reads,
includes the test authority. The shipped program and the machine stay untouched.
"""

import shutil
import subprocess
import sys
from pathlib import Path

# The app's host; another host, which the app tells from its own origin and which shares
# its registrable domain (halvardine.test), so that its cookies may be set for the whole
# of it; and a host of a registrable domain of its own: another site in every respect. All
# resolve to the loopback address.
APP_HOST = "app.halvardine.test"
OTHER_HOST = "other.halvardine.test"
FOREIGN_HOST = "tamsel-partner.test"
HOSTS = (APP_HOST, OTHER_HOST, FOREIGN_HOST)

SYSTEM_BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")
SYSTEM_HOSTS = Path("/etc/hosts")


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def _authority(directory, name):
    _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
             "-subj", f"/CN={name}", "-keyout", f"{name}.key", "-out", f"{name}.crt",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)


def _server_certificate(directory, authority, name):
    names = ",".join(f"DNS:{host}" for host in HOSTS)
    (directory / f"{name}.ext").write_text(
        f"subjectAltName={names}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={APP_HOST}",
             "-keyout", f"{name}.key", "-out", f"{name}.csr", cwd=directory)
    _openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{authority}.crt",
             "-CAkey", f"{authority}.key", "-CAcreateserial", "-days", "3650",
             "-extfile", f"{name}.ext", "-out", f"{name}.crt", cwd=directory)


def make_material(directory):
    """The test authority, a server certificate it signed, and one signed by an
    authority nobody trusts. The build makes them once per build tree (see
    CMakeLists.txt); the file "complete" is written last."""
    directory = Path(directory)
    shutil.rmtree(directory, ignore_errors=True)
    directory.mkdir(parents=True)
    _authority(directory, "test-authority")
    _server_certificate(directory, "test-authority", "server")
    _authority(directory, "untrusted-authority")
    _server_certificate(directory, "untrusted-authority", "untrusted-server")
    (directory / "complete").touch()


def certificate(directory, trusted=True):
    """(certificate file, key file) of the test server."""
    name = "server" if trusted else "untrusted-server"
    return directory / f"{name}.crt", directory / f"{name}.key"


def enter_private_view(material, scratch):
    """Bind-mounts a hosts file naming the test hosts and a CA bundle that trusts the
    test authority over the system's, for this process and its children only. Must run
    inside a private mount namespace."""
    scratch = Path(scratch)
    scratch.mkdir(parents=True, exist_ok=True)
    hosts = scratch / "hosts"
    hosts.write_text(SYSTEM_HOSTS.read_text() + "".join(
        f"127.0.0.1 {host}\n" for host in HOSTS))
    bundle = scratch / "ca-certificates.crt"
    bundle.write_text(SYSTEM_BUNDLE.read_text() + (Path(material) / "test-authority.crt").read_text())
    for source, target in ((hosts, SYSTEM_HOSTS), (bundle, SYSTEM_BUNDLE)):
        subprocess.run(["mount", "--bind", str(source), str(target)], check=True)


if __name__ == "__main__":
    make_material(sys.argv[1])
